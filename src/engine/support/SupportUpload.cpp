/*
 * Queues files and sends them over FTP on a worker thread, pass after pass, until each entry is
 * ok. Adding a file starts the thread when it is idle; run calls pass, which connects, enters the
 * remote folder and hands the unfinished entries to sendEntry, which sends a scrubbed copy. The
 * queue, running_ and client_ are shared between threads under lock_. The line and changed
 * callbacks are called with lock_ released, so they may ask for entries() or running().
 */
#include "engine/support/SupportUpload.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/crash/CrashReport.h"
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"
#include "model/xml/XmlText.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

// A file that cannot be opened gives the same empty array as an empty file; no error is reported.
QByteArray readSupportFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the bytes read for sending and hands on the percentage when it changes.
class SupportProgressStage final : public ByteStage {
 public:
  SupportProgressStage(qint64 size, std::function<void(int)> percent) : size_(size), percent_(std::move(percent)) {}
  bool write(QByteArrayView bytes) override {
    done_ += bytes.size();
    // For a copy of 200,000 bytes, 3,000 bytes read give 1 percent and 3,900 still 1, which is not
    // reported again. An empty copy counts as 100 instead of dividing by zero.
    const int now = size_ > 0 ? int(done_ * 100 / size_) : 100;
    if (now != shown_) percent_(shown_ = now);
    return true;
  }
  bool finish() override { return true; }

 private:
  qint64 size_;
  qint64 done_ = 0;
  int shown_ = -1;
  std::function<void(int)> percent_;
};

// The settings and the profile are small and read whole; the rest is streamed.
constexpr qint64 supportWholeFileLimit = qint64(64) << 20;

}  // namespace

SupportUpload::SupportUpload(SupportFtpAccount account, QString remoteFolder, const QString& programFolder,
                             Reports reports, RetryDelays delays)
    : account_(std::move(account)), remoteFolder_(std::move(remoteFolder)), reports_(std::move(reports)),
      delays_(delays) {
  // The scrubber learns its secrets here, before addFile can start the thread, which then uses it
  // without a lock. The password comes from account_, since the parameter has been moved from, and
  // is learned even when neither file holds it.
  scrubber_.learnSettings(readSupportFile(QDir(programFolder).filePath(QStringLiteral("Vandrel.XML"))));
  scrubber_.learnProfile(readSupportFile(QDir(programFolder).filePath(QStringLiteral("Vandrel.ini"))));
  scrubber_.learnSecret(account_.password);
}

// The thread uses the members, so it must be joined before they are destroyed; destroying a
// joinable std::thread would also end the program.
SupportUpload::~SupportUpload() { stop(); }

// On 3 May at 14:05:09 the time gives 0503_1405_09, which goes below the server folder with
// exactly one slash added if none ends it. An empty server folder becomes "/", the root.
QString SupportUpload::uploadFolder(const QString& serverFolder, const QDateTime& now) {
  const QString name = makeValidFileName(now.toString(QStringLiteral("MMdd_HHmm_ss")), false, true);
  QString folder = serverFolder.trimmed();
  if (!folder.endsWith(u'/')) folder += u'/';
  return folder + name;
}

void SupportUpload::line(const QString& text) {
  if (reports_.line) reports_.line(text.left(4000));
}

// The absolute path is stored because the thread opens the file later, when the working directory
// may have changed. The size is the one at queueing time; progress is measured on the scrubbed
// copy instead. Adding a path twice makes two entries.
void SupportUpload::addFile(const QString& path, const QString& subFolder) {
  const QFileInfo info(path);
  if (!info.isFile()) {
    line(platform::formatText("Could not find %s", path));
    return;
  }
  {
    std::lock_guard hold(lock_);
    entries_.push_back({info.absoluteFilePath(), subFolder, info.size(), EntryState::waiting, 0});
    startIfIdle();
  }
  if (reports_.changed) reports_.changed();
}

// Goes depth first, sub folders before files: a.txt in "old" below a dropped "logs" is queued with
// the sub folder "logs/old". Empty folders add no entry and so are not created on the server.
void SupportUpload::addFolder(const QString& path, const QString& subFolder) {
  const QDir folder(path);
  // Links to folders are not followed, so a loop of links ends.
  for (const QFileInfo& sub : folder.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks,
                                                   QDir::Name)) {
    addFolder(sub.filePath(), subFolder + u'/' + sub.fileName());
  }
  for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) addFile(file.filePath(), subFolder);
}

void SupportUpload::drop(const QStringList& paths) {
  for (const QString& path : paths) {
    const QFileInfo info(path);
    // isDir follows links, so a dropped link to a folder is walked; addFolder skips links only
    // below it.
    if (info.isDir()) {
      addFolder(info.absoluteFilePath(), info.fileName());
    } else {
      addFile(path);
    }
  }
}

// A copy, so the caller can go through it while the thread changes states and percentages.
std::vector<SupportUpload::Entry> SupportUpload::entries() const {
  std::lock_guard hold(lock_);
  return entries_;
}

bool SupportUpload::running() const {
  std::lock_guard hold(lock_);
  return running_;
}

void SupportUpload::startIfIdle() {
  if (running_ || abort_) return;
  // A thread that ended by itself is joined before the next one starts.
  if (thread_.joinable()) thread_.join();
  running_ = true;
  thread_ = std::thread([this] { run(); });
}

// abort_ must be set before lock_ is taken. If a pass has registered its client by then, the
// client gets the abort; if it registers later, it sees abort_ right afterwards and returns
// without connecting. The join is outside lock_, because the thread needs that lock to finish.
// abort_ is not cleared again, so files added later are queued but not sent.
void SupportUpload::stop() {
  abort_ = true;
  wake_.set();
  {
    std::lock_guard hold(lock_);
    if (client_) client_->abort();
  }
  if (thread_.joinable()) thread_.join();
}

// The index stays valid without a check, since entries are appended and never removed.
void SupportUpload::setState(std::size_t index, EntryState state, int percent) {
  {
    std::lock_guard hold(lock_);
    entries_[index].state = state;
    entries_[index].percent = percent;
  }
  if (reports_.changed) reports_.changed();
}

void SupportUpload::run() {
  debugLog("Thread id %lu SupportUpload thread", static_cast<unsigned long>(::gettid()));
  retryDelay_ = delays_.firstMs;
  for (;;) {
    QString failure;
    const bool passed = pass(failure);
    // Must come before the test of passed: an aborted pass also returns true.
    if (abort_) break;
    if (passed) {
      // Files queued during the pass's last steps get a pass of their own.
      std::lock_guard hold(lock_);
      // The check and the clearing of running_ share one hold of lock_, so no file can be queued
      // between them and be forgotten.
      const bool missing = std::any_of(entries_.begin(), entries_.end(),
                                       [](const Entry& entry) { return entry.state != EntryState::ok; });
      if (!missing) {
        running_ = false;
        break;
      }
      continue;
    }
    line(failure);
    // The step is added before the wait: with the defaults the first failure waits 7,000 ms, the
    // next 12,000, and so on up to 62,000, as 57,000 is still below the limit of 60,000. A file
    // sent sets the delay back, so the next failure waits 7,000 again.
    if (retryDelay_ < delays_.growBelowMs) retryDelay_ += delays_.stepMs;
    debugLog("Support upload failed (%s), next pass in %i ms", failure, retryDelay_);
    if (wake_.wait(std::uint32_t(retryDelay_)) || abort_) break;
  }
  {
    std::lock_guard hold(lock_);
    running_ = false;
  }
  // The dialog's button follows the end of the upload.
  if (reports_.changed) reports_.changed();
}

bool SupportUpload::pass(QString& failure) {
  ftp::FtpClient client;
  if (reports_.protocol) client.setLogCallback(reports_.protocol);
  account_.prepare(client);
  {
    std::lock_guard hold(lock_);
    client_ = &client;
  }
  // Declared after client and so destroyed before it: on each way out client_ is cleared under
  // lock_ while the client still exists, and stop() cannot reach a dead one.
  struct ForgetClient {
    SupportUpload& upload;
    ~ForgetClient() {
      std::lock_guard hold(upload.lock_);
      upload.client_ = nullptr;
    }
  } forget{*this};
  if (abort_) return true;
  if (const ftp::FtpResult result = client.connect(); result != ftp::FtpResult::Ok) {
    failure = platform::formatText("Could not connect %lu %s", static_cast<unsigned long>(result), client.lastError());
    return false;
  }
  // The client sends every file uncompressed: a server with MODE Z gets normal mode too.
  if (client.changeDirectory(remoteFolder_) != ftp::FtpResult::Ok) {
    if (const ftp::FtpResult made = client.makeDirectory(remoteFolder_); made != ftp::FtpResult::Ok) {
      failure = platform::formatText("Could not create folder %s on ftp %lu %s", remoteFolder_,
                                     static_cast<unsigned long>(made), client.lastError());
      return false;
    }
    line(platform::formatText("Uploading to %s on ftp", remoteFolder_));
    if (const ftp::FtpResult entered = client.changeDirectory(remoteFolder_); entered != ftp::FtpResult::Ok) {
      failure = platform::formatText("Could not access folder %s on ftp %lu %s", remoteFolder_,
                                     static_cast<unsigned long>(entered), client.lastError());
      return false;
    }
  }
  int errors = 0;
  // lock_ is taken for one look at a time, so files appended during the pass are still reached by
  // this loop. Entries in state error are sent again, those in state ok are skipped.
  for (std::size_t index = 0; !abort_; ++index) {
    {
      std::lock_guard hold(lock_);
      if (index >= entries_.size()) break;
      if (entries_[index].state == EntryState::ok) continue;
    }
    sendEntry(index, errors);
  }
  client.disconnect();
  if (abort_) return true;
  if (errors > 0) {
    failure = platform::formatText("%i files could not be uploaded, trying again", errors);
    return false;
  }
  line(QStringLiteral("All files have been uploaded"));
  return true;
}

// Makes one level after the other: "logs/old" creates "logs", then "logs/old". client_ is read
// without lock_ because only this thread writes it.
void SupportUpload::ensureSubFolder(const QString& subFolder) {
  ftp::FtpClient* client = client_;
  QString level;
  for (const QString& part : subFolder.split(u'/', Qt::SkipEmptyParts)) {
    level += (level.isEmpty() ? QString() : QStringLiteral("/")) + part;
    if (createdFolders_.contains(level)) continue;
    client->makeDirectory(level);
    createdFolders_ << level;
  }
}

void SupportUpload::sendEntry(std::size_t index, int& errors) {
  Entry entry;
  {
    std::lock_guard hold(lock_);
    // Copied, because a file added meanwhile may move the vector's elements.
    entry = entries_[index];
  }
  ftp::FtpClient& client = *client_;
  ensureSubFolder(entry.subFolder);
  const QString name = QFileInfo(entry.path).fileName();
  const QString remote = entry.subFolder.isEmpty() ? name : entry.subFolder + u'/' + name;
  setState(index, EntryState::uploading);
  // Stays the result when no copy can be made or an exception ends the upload, so both count as
  // errors.
  ftp::FtpResult result = ftp::FtpResult::LocalFileError;
  QString error;
  if (const QString copy = scrubbedCopy(entry.path); !copy.isEmpty()) {
    try {
      SupportProgressStage progress(QFileInfo(copy).size(), [&](int percent) { setState(index, EntryState::uploading, percent); });
      ftp::FileSource source(copy, &progress);
      result = client.uploadStream(source, remote);
      error = client.lastError();
    } catch (const CWException& e) {
      error = e.message();
    }
    // Removed whether the upload succeeded or not; the next file's copy takes the same name.
    QFile::remove(copy);
  } else {
    error = QStringLiteral("the file could not be read");
  }
  if (result != ftp::FtpResult::Ok) {
    line(platform::formatText("Could not upload %s to %s %lu %s", entry.path, remote, static_cast<unsigned long>(result), error));
    setState(index, EntryState::error);
    ++errors;
    return;
  }
  retryDelay_ = delays_.firstMs;
  setState(index, EntryState::ok, 100);
}

QString SupportUpload::scrubbedCopy(const QString& path) {
  // Made at the first file and kept for later passes; the folder goes when the object does.
  if (!scratch_) scratch_ = std::make_unique<QTemporaryDir>();
  if (!scratch_->isValid()) return {};
  const QString copy = scratch_->filePath(QStringLiteral("sending"));
  QFile source(path);
  QFile scrubbed(copy);
  if (!source.open(QIODevice::ReadOnly) || !scrubbed.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
  const QString name = QFileInfo(path).fileName();
  // Chosen by file name alone, ignoring case, so a "vandrel.xml" from another folder is treated as
  // settings too.
  const bool settings = name.compare(QLatin1String("Vandrel.XML"), Qt::CaseInsensitive) == 0;
  const bool profile = name.compare(QLatin1String("Vandrel.ini"), Qt::CaseInsensitive) == 0;
  if (settings || profile) {
    // Above 64 MiB no copy is made, and the caller marks the entry as an error.
    if (source.size() > supportWholeFileLimit) return {};
    QByteArray bytes = source.readAll();
    bytes = settings ? removePasswordAttributes(bytes) : scrubber_.scrubProfile(bytes);
    // Masks the learned secrets wherever else they stand in the text.
    bytes = scrubber_.scrub(bytes);
    // The flush brings out write errors that buffering would hide; a copy cut short is not handed
    // to the upload.
    return scrubbed.write(bytes) == bytes.size() && scrubbed.flush() ? copy : QString();
  }
  return scrubber_.scrubFile(source.handle(), scrubbed).complete() ? copy : QString();
}
