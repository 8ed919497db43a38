// What the next start after a crash sends home: the dump zipped with the logs
// and data files, uploaded to the dump FTP server. The zip writer and the FTP
// client sit behind CrashReportUploader so that the recovery steps do not
// depend on them.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {
class Event;
class IniProfile;
}

// The dump server and its account: settings without a built-in host or
// account. Without a host nothing is sent and the report stays on disk.
struct DumpServerSettings {
  bool uploadDump = true;  // "uploaddmp"
  QString host;
  int port = 21;
  QString user;
  QString password;
  bool passive = true;
  // The FTP proxy of the settings; empty host: none. Used from the second attempt on.
  QString proxyHost;
  int proxyPort = 21;
  // TLS is required unless this allows plain FTP with a server without it ("dumpplainftp").
  bool allowPlainFtp = false;
  // Trusted certificates (PEM) for the dump server; empty: the system's store ("dumpcafile").
  QString caFile;

  // The server for a configured `ftphostname`: that host (empty: none).
  static DumpServerSettings forFtpHostName(const QString& ftpHostName);
  // From the settings file's root element (`uploaddmp`, `ftphostname`,
  // `ftpproxyhost`, `ftpproxyport`; the defaults when the file cannot be
  // read), then the profile's section "Crash": "dumphost", "dumpport",
  // "dumpuser", "dumppasswordc2" (ciphered) override the server;
  // "dumpplainftp" and "dumpcafile" set its TLS.
  static DumpServerSettings fromSettings(const QString& settingsFile, const platform::IniProfile& profile);
};

class CrashReportUploader {
 public:
  struct AddResult {
    enum Kind { added, notFound, failed } kind = added;
    unsigned long code = 0;
  };
  using ListLine = std::function<void(const QString&)>;
  // The share of the file sent, in percent.
  using Progress = std::function<void(int percent)>;

  virtual ~CrashReportUploader() = default;

  // False when the zip cannot be created.
  virtual bool createZip(const QString& zipPath) = 0;
  // Adds the file from byte `skipBytes` on (0: whole) under `nameInZip`.
  virtual AddResult addFile(const QString& path, const QString& nameInZip, qint64 skipBytes) = 0;
  virtual AddResult addBytes(const QString& nameInZip, const QByteArray& content) = 0;
  // False when the zip could not be completed.
  virtual bool closeZip() = 0;

  // Sends the file to the dump server, up to five attempts, listing progress
  // lines and reporting the share sent after every chunk; stops between
  // chunks when `stop` is set. True when the server holds the whole file
  // afterwards.
  virtual bool upload(const QString& path, const DumpServerSettings& server, platform::Event& stop,
                      const ListLine& list, const Progress& progress) = 0;
};

// Stands in until the zip writer and the FTP client are wired in: nothing can
// be zipped or sent, so the dump files stay on disk.
class UnavailableCrashReportUploader final : public CrashReportUploader {
 public:
  bool createZip(const QString&) override { return false; }
  AddResult addFile(const QString&, const QString&, qint64) override { return {AddResult::failed, 0}; }
  AddResult addBytes(const QString&, const QByteArray&) override { return {AddResult::failed, 0}; }
  bool closeZip() override { return false; }
  bool upload(const QString& path, const DumpServerSettings& server, platform::Event& stop,
              const ListLine& list, const Progress& progress) override;
};

// The settings text without its password attributes (names ending in "c2",
// "password", "passwordw" or "passwordkey", ignoring case). Everything else, comments and
// character data included, stays byte for byte.
QByteArray removePasswordAttributes(const QByteArray& xml);
// Is an attribute or profile key of this name a stored password?
bool isPasswordName(QByteArrayView name);
