// Shared helpers of the test programs.
#pragma once

#include "platform/GuiChannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

// A fresh program folder for one test: logs go there and VANDREL_HOME points
// at it while the object lives.
class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  const QString& path() const { return path_; }
  QString file(const QString& name) const;

 private:
  QTemporaryDir dir_;
  QString path_;
  QByteArray previousHome_;
  bool hadHome_;
};

QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& content);
// Lines of a text file without their line ends.
QStringList readLines(const QString& path);
// The names of the files in a folder (hidden ones too: no leftover may hide), sorted.
QStringList filesIn(const QString& folder);
// The safe writer's hidden temporary files (".vdtmp") anywhere below `folder`.
QStringList hiddenTemporaryFilesBelow(const QString& folder);

// Bytes that do not compress, the same for the same size and seed.
QByteArray randomBytes(qsizetype size, quint32 seed = 7);

// The one way tests wait: until `condition` holds, checking every `pollMs`; false when the
// time ran out. VANDREL_TEST_TIME_SCALE (a whole number, default 1) stretches `timeoutMs`.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 30'000, int pollMs = 10);

// A readable name for a case of a parameterised test: `text` with every
// character other than a letter or digit made "_", behind the case's index
// (which keeps names unique).
std::string caseName(std::size_t index, const QString& text);
// A self-signed certificate for 127.0.0.1 and its key, made with openssl in
// `folder` ("cert.pem", "key.pem"); false with the tool's error when it failed.
bool makeLocalCertificate(const QString& folder, QString* error = nullptr);

// The source tree (for fixtures) and the build tree (for programs).
QString sourceDir();
QString binaryDir();

// Records what workers tell the window.
class RecordingGuiChannel : public platform::GuiChannel {
 public:
  struct Message {
    platform::GuiMessage code;
    platform::GuiObject object;
    bool sent;
  };
  void post(platform::GuiMessage code, platform::GuiObject object) override;
  std::intptr_t send(platform::GuiMessage code, platform::GuiObject object) override;
  void postRecord(platform::GuiRecord code, std::unique_ptr<logEntryType> record) override;
  platform::MessageBoxResult messageBox(const QString& text, int style, platform::MessageBoxResult fallback) override;
  bool hasWindow() const override { return true; }

  std::vector<Message> messages() const;
  QStringList boxes() const;
  // Copies of the records posted with `code`, in order.
  std::vector<logEntryType> records(platform::GuiRecord code) const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  struct Record {
    platform::GuiRecord code;
    std::unique_ptr<logEntryType> record;
  };
  std::vector<Record> records_;
  QStringList boxes_;
};

// A RecordingGuiChannel installed for the scope's lifetime; the process is
// headless again afterwards.
class InstalledGuiRecorder {
 public:
  InstalledGuiRecorder();
  ~InstalledGuiRecorder();
  InstalledGuiRecorder(const InstalledGuiRecorder&) = delete;
  InstalledGuiRecorder& operator=(const InstalledGuiRecorder&) = delete;
  RecordingGuiChannel& channel() const { return *channel_; }

 private:
  RecordingGuiChannel* channel_;
};

}  // namespace testsupport
