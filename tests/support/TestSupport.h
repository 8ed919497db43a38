// Shared helpers of the test programs.
#pragma once

#include "platform/GuiChannel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <mutex>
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

// Waits until `condition` holds, checking every `pollMs`; false when the time ran out.
bool eventually(const std::function<bool()>& condition, int timeoutMs = 30'000, int pollMs = 10);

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
    int code;
    void* object;
    bool sent;
  };
  void post(int code, void* object) override;
  std::intptr_t send(int code, void* object) override;
  void postRecord(int code, std::unique_ptr<logEntryType> record) override;
  platform::MessageBoxResult messageBox(const QString& text, int style, platform::MessageBoxResult fallback) override;
  bool hasWindow() const override { return true; }

  std::vector<Message> messages() const;
  QStringList boxes() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Message> messages_;
  std::vector<std::unique_ptr<logEntryType>> records_;
  QStringList boxes_;
};

}  // namespace testsupport
