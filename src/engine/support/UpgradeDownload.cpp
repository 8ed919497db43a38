/*
 * Compares the version text on an FTP server with the program's own, downloads the zip when they
 * differ and returns its path once its SHA-256 matches. start calls run on a thread and passes the
 * result to finished; run can also be called directly. run registers its client for stop and calls
 * steps, which goes from version file to size, zip and verified. Failures in steps and verified
 * are thrown as CWException, which run turns into a status line and an empty result.
 */
#include "engine/support/UpgradeDownload.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/ftp/CappedSink.h"
#include "engine/ftp/FileStreams.h"
#include "engine/ftp/FtpClient.h"
#include "engine/support/UpgradeVersion.h"
#include "platform/Format.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <unistd.h>

namespace {

// The size shown when the server cannot tell it.
constexpr std::uint64_t upgradeUnknownSize = 3'000'000;

class UpgradeProgressStage final : public ByteStage {
 public:
  UpgradeProgressStage(std::uint64_t size, std::function<void(int)> percent) : size_(size), percent_(std::move(percent)) {}
  bool write(QByteArrayView bytes) override {
    done_ += std::uint64_t(bytes.size());
    // The size may be the assumed one, so the value is capped: with 3,000,000 assumed, 1,500,000
    // bytes show 50 and 4,500,000 show 100, not 150. The lower bound of 1 avoids a division by
    // zero.
    const int now = int(std::min<std::uint64_t>(100, done_ * 100 / std::max<std::uint64_t>(size_, 1)));
    if (now != shown_ && percent_) percent_(shown_ = now);
    return true;
  }
  bool finish() override { return true; }

 private:
  std::uint64_t size_;
  std::uint64_t done_ = 0;
  int shown_ = -1;
  std::function<void(int)> percent_;
};

}  // namespace

UpgradeDownload::UpgradeDownload(Setup setup, Reports reports) : setup_(std::move(setup)), reports_(std::move(reports)) {}

UpgradeDownload::~UpgradeDownload() { stop(); }

void UpgradeDownload::line(const QString& text) {
  if (reports_.line) reports_.line(text.left(4000));
}

// Must not be called again before wait or stop has joined: assigning to a joinable std::thread
// ends the program. The finished callback runs on this thread, so it must not call wait or stop,
// which would join the thread from within itself.
void UpgradeDownload::start() {
  thread_ = std::thread([this] {
    debugLog("Thread id %lu UpgradeDownload thread", static_cast<unsigned long>(::gettid()));
    const QString file = run();
    if (reports_.finished) reports_.finished(file);
  });
}

void UpgradeDownload::wait() {
  if (thread_.joinable()) thread_.join();
}

// The lock is released before the join, because run takes clientLock_ again at its end. client_ is
// null outside run, so there is then nothing to abort.
void UpgradeDownload::stop() {
  abort_ = true;
  {
    std::lock_guard hold(clientLock_);
    if (client_) client_->abort();
  }
  if (thread_.joinable()) thread_.join();
}

QString UpgradeDownload::run() {
  ftp::FtpClient client;
  setup_.account.prepare(client);
  {
    std::lock_guard hold(clientLock_);
    client_ = &client;
  }
  QString file;
  try {
    file = steps(client);
  } catch (const CWException& e) {
    line(platform::formatText("Error : %s", e.message()));
  }
  // Reached after success and after a CWException. client_ is then cleared under the lock before
  // the local client is destroyed, so stop cannot abort a dead one.
  client.disconnect();
  std::lock_guard hold(clientLock_);
  client_ = nullptr;
  return file;
}

QString UpgradeDownload::steps(ftp::FtpClient& client) {
  // isSet looks at the host alone; a missing user or password shows up only when connecting.
  if (!setup_.account.isSet()) {
    throw CWException(QStringLiteral(
        "No upgrade account is set (Vandrel.ini, section Support: upgradehost, upgradeuser, upgradepasswordc2)"));
  }
  const QDir upgrade(QDir(setup_.programFolder).filePath(QStringLiteral("vandrel_upgrade")));
  if (!QDir().mkpath(upgrade.path())) throw CWException(platform::formatText("Could not create folder %s", upgrade.path()));
  if (abort_) return {};
  if (const ftp::FtpResult result = client.connect(); result != ftp::FtpResult::Ok) {
    throw CWException(platform::formatText("Could not connect %lu %s", static_cast<unsigned long>(result), client.lastError()));
  }
  const QString versionFile = upgrade.filePath(QStringLiteral("version.txt"));
  // A text left by an earlier run must not be taken for the server's.
  QFile::remove(versionFile);
  if (const ftp::FtpResult result = download(client, QStringLiteral("quorvaneversion.txt"), versionFile, versionFileLimit, nullptr);
      result != ftp::FtpResult::Ok) {
    throw CWException(platform::formatText("Error getting newest version number %lu %s", static_cast<unsigned long>(result),
                                           client.lastError()));
  }
  const QString newest = newestUpgradeVersion(versionFile);
  // Tests for difference, not order: a program at 5.2 also downloads when the server names 5.1.
  if (newest.compare(setup_.programVersion, Qt::CaseInsensitive) == 0) {
    line(QStringLiteral("No new version found on Quorvane server"));
    return {};
  }
  line(platform::formatText("Current version is %s", setup_.programVersion));
  // Zero stands for an unknown size. Only the status line and the percentage then use the assumed
  // 3,000,000; the cap below is computed from the announced value, so the assumption does not
  // limit the download.
  std::uint64_t announced = 0;
  if (client.getFileSize(QStringLiteral("vandrel.zip")) == ftp::FtpResult::Ok) announced = client.fileSize();
  // Refuses before the transfer starts; the cap passed to download covers a server that announces
  // less than it sends, or nothing.
  if (announced > setup_.maxDownloadBytes) {
    throw CWException(platform::formatText("The new version (vandrel.zip) is %llu bytes, more than the %llu bytes accepted",
                                           static_cast<unsigned long long>(announced),
                                           static_cast<unsigned long long>(setup_.maxDownloadBytes)));
  }
  const std::uint64_t size = announced > 0 ? announced : upgradeUnknownSize;
  line(platform::formatText("Downloading new version %s, file size %llu", newest, static_cast<unsigned long long>(size)));
  const QString zip = upgrade.filePath(QStringLiteral("vandrel.zip"));
  QFile::remove(zip);
  ftp::FtpResult result = ftp::FtpResult::LocalFileError;
  {
    UpgradeProgressStage progress(size, reports_.progress);
    result = download(client, QStringLiteral("vandrel.zip"), zip, ftp::downloadCap(announced, setup_.maxDownloadBytes),
                      &progress);
  }
  if (result != ftp::FtpResult::Ok) {
    // A partial zip is not left behind.
    QFile::remove(zip);
    throw CWException(platform::formatText("Could not download %s %lu %s", zip, static_cast<unsigned long>(result),
                                           client.lastError()));
  }
  line(QStringLiteral("Download complete"));
  return verified(zip);
}

// The client writes into the capped sink, which wraps the file sink, which has the optional stage;
// the version file passes none. The flush comes before the return because the callers read the
// file next.
ftp::FtpResult UpgradeDownload::download(ftp::FtpClient& client, const QString& remote, const QString& local,
                                         std::uint64_t limit, ByteStage* stage) {
  ftp::FileSink file(local, stage);
  ftp::CappedSink capped(file, limit, remote);
  const ftp::FtpResult result = client.downloadStream(remote, capped);
  file.flush();
  return result;
}

QString UpgradeDownload::verified(const QString& zip) {
  const QString expected = expectedChecksum(setup_.checksumFile);
  const QString actual = sha256OfFile(zip);
  // The test for empty is needed besides the comparison: sha256OfFile returns an empty string for
  // an unreadable zip, which would equal a missing checksum. Both sides are in lower case, so a
  // plain comparison is enough.
  if (expected.isEmpty() || actual != expected) {
    QFile::remove(zip);
    if (expected.isEmpty()) {
      throw CWException(platform::formatText(
          "The download could not be checked, no SHA-256 in the checksum file (upgradesha256file) \"%s\"; %s was deleted",
          setup_.checksumFile, zip));
    }
    throw CWException(platform::formatText("The SHA-256 of the download does not match the checksum file, %s was deleted", zip));
  }
  line(platform::formatText("The download is verified (SHA-256 %s). The upgrade lies in %s: unpack it into the "
                            "installation folder after closing Vandrel",
                            actual, zip));
  return zip;
}

// The device is hashed as it is read, so a large zip is not held in memory whole.
QString UpgradeDownload::sha256OfFile(const QString& path) {
  QFile file(path);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file)) return {};
  return QString::fromLatin1(hash.result().toHex());
}

QString UpgradeDownload::expectedChecksum(const QString& checksumFile) {
  if (checksumFile.isEmpty()) return {};
  QFile file(checksumFile);
  if (!file.open(QIODevice::ReadOnly)) return {};
  // Trimmed first, since leading white space would make the first section empty. A line with 64
  // hex digits, spaces and "vandrel.zip" gives just the digits; a word of 40 digits gives an empty
  // string, and verified then rejects the download.
  const QString word = QString::fromLatin1(file.read(4096)).trimmed().section(QRegularExpression(QStringLiteral("\\s+")), 0, 0);
  static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
  return hex.match(word).hasMatch() ? word.toLower() : QString();
}
