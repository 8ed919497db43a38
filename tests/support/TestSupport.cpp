/*
 * Gives tests an isolated program folder, file and text helpers, a polling wait, a local
 * certificate and a recorder in place of the window. ProgramFolder and InstalledGuiRecorder change
 * process-wide state (the environment, the Logs instance, the GUI channel) in their constructors
 * and release it in their destructors, so they must stay in scope while the tested code runs.
 * RecordingGuiChannel guards its lists with one mutex, so threads can post while the test reads
 * copies.
 */
#include "support/TestSupport.h"

#include "app/Logs.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {

// qgetenv() returns an empty array for an unset and for an empty variable alike, so hadHome_ keeps
// the two apart for the destructor. path_ is read from dir_, which must therefore stay declared
// before it.
ProgramFolder::ProgramFolder() : path_(dir_.path()), hadHome_(qEnvironmentVariableIsSet("VANDREL_HOME")) {
  previousHome_ = qgetenv("VANDREL_HOME");
  qputenv("VANDREL_HOME", path_.toUtf8());
  Logs& logs = Logs::instance();
  logs.setFolder(path_);
  logs.setSlowLogging(false);
  logs.setTraceOn(true);
  logs.open();
}

ProgramFolder::~ProgramFolder() {
  // The log closes before dir_, a member destroyed after this body, removes the folder.
  Logs::instance().close();
  if (hadHome_) {
    qputenv("VANDREL_HOME", previousHome_);
  } else {
    qunsetenv("VANDREL_HOME");
  }
}

QString ProgramFolder::file(const QString& name) const { return path_ + QLatin1Char('/') + name; }

QByteArray readFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// Creates missing parent folders, replaces old content and throws on a failed or short write,
// unlike readFile(), which gives an empty array for a file it cannot open.
void writeFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
    throw std::runtime_error("cannot write " + path.toStdString());
  }
}

QStringList readLines(const QString& path) {
  QStringList lines = QString::fromUtf8(readFile(path)).split(QLatin1Char('\n'));
  // The split leaves an empty piece behind a final line feed: "a\r\nb\n" yields "a\r", "b" and "",
  // and ends as "a", "b". An empty file gives no lines.
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  for (QString& line : lines) {
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
  }
  return lines;
}

QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

QStringList hiddenTemporaryFilesBelow(const QString& folder) {
  QStringList found;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    if (path.endsWith(QStringLiteral(".vdtmp"))) found << path;
  }
  return found;
}

// Index 3 with "a-b" gives "3_a_b"; letters outside ASCII also become "_".
std::string caseName(std::size_t index, const QString& text) {
  std::string name = std::to_string(index) + "_";
  for (const QChar c : text) {
    const bool plain = c.unicode() < 128 && (c.isLetterOrNumber());
    name += plain ? char(c.unicode()) : '_';
  }
  return name;
}

QByteArray randomBytes(qsizetype size, quint32 seed) {
  QByteArray bytes(size, Qt::Uninitialized);
  QRandomGenerator generator(seed);
  // Fills whole 32-bit words first; the loop then adds the last bytes, three at most. Size 10
  // takes two words, then bytes 8 and 9.
  generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
  for (qsizetype i = size / 4 * 4; i < size; ++i) bytes[i] = static_cast<char>(generator.generate());
  return bytes;
}

bool eventually(const std::function<bool()>& condition, int timeoutMs, int pollMs) {
  // Sanitizer builds run several times slower; scripts/sanitize sets the factor.
  static const int scale = std::max(1, qEnvironmentVariableIntValue("VANDREL_TEST_TIME_SCALE"));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs) * scale;
  // The condition is tested before the deadline, so it runs at least once even with a timeout of
  // 0, and once more after the last sleep.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
  }
  return true;
}

QString sourceDir() { return qEnvironmentVariable("VANDREL_SOURCE_DIR", QStringLiteral(VANDREL_SOURCE_DIR)); }
QString binaryDir() { return qEnvironmentVariable("VANDREL_BINARY_DIR", QStringLiteral(VANDREL_BINARY_DIR)); }

InstalledGuiRecorder::InstalledGuiRecorder() {
  auto recorder = std::make_shared<RecordingGuiChannel>();
  // The raw pointer is taken before the move hands ownership over; it serves channel() until the
  // destructor unregisters the recorder.
  channel_ = recorder.get();
  platform::setGuiChannel(std::move(recorder));
}

InstalledGuiRecorder::~InstalledGuiRecorder() { platform::setGuiChannel(nullptr); }

void RecordingGuiChannel::post(platform::GuiMessage code, platform::GuiObject object) {
  std::lock_guard lock(mutex_);
  messages_.push_back({code, object, false});
}

std::intptr_t RecordingGuiChannel::send(platform::GuiMessage code, platform::GuiObject object) {
  std::lock_guard lock(mutex_);
  messages_.push_back({code, object, true});
  return 0;
}

void RecordingGuiChannel::postRecord(platform::GuiRecord code, std::unique_ptr<logEntryType> record) {
  std::lock_guard lock(mutex_);
  records_.push_back({code, std::move(record)});
}

platform::MessageBoxResult RecordingGuiChannel::messageBox(const QString& text, int, platform::MessageBoxResult fallback) {
  std::lock_guard lock(mutex_);
  boxes_ << text;
  return fallback;
}

std::vector<RecordingGuiChannel::Message> RecordingGuiChannel::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

QStringList RecordingGuiChannel::boxes() const {
  std::lock_guard lock(mutex_);
  return boxes_;
}

std::vector<logEntryType> RecordingGuiChannel::records(platform::GuiRecord code) const {
  std::lock_guard lock(mutex_);
  std::vector<logEntryType> copies;
  for (const Record& record : records_) {
    if (record.code == code) copies.push_back(*record.record);
  }
  return copies;
}

bool makeLocalCertificate(const QString& folder, QString* error) {
  const QDir dir(folder);
  // -nodes leaves the key without a passphrase, so nothing prompts for one; the subjectAltName
  // entry lets clients that check the address match 127.0.0.1.
  const ProgramRun openssl = runProgram(
      QStringLiteral("openssl"),
      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
       QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
       dir.filePath(QStringLiteral("cert.pem"))},
      {}, 30000);
  const bool made = openssl.exitCode == 0;
  if (!made && error) *error = QString::fromLocal8Bit(openssl.errors);
  return made;
}

}  // namespace testsupport
