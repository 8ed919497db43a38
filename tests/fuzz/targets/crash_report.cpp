// The files the start after a crash reads: the profile (Vandrel.ini with the
// crash section: the dump's name, the crash history), the settings
// (Vandrel.XML) and a log, three parts split at "%%". The dump is packed as
// the recovery packs it (secrets learnt from the settings and the profile,
// the settings without password attributes, every file scrubbed) into a zip
// kept in memory, and the crash is counted. A password of the profile that
// the scrubber searches for never reaches the zip.
#include "FuzzSupport.h"

#include "app/crash/CrashRecovery.h"
#include "app/Logs.h"
#include "platform/IniProfile.h"

#include <QDateTime>
#include <QFile>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class MemoryUploader final : public CrashReportUploader {
 public:
  bool createZip(const QString&) override { return true; }
  // The dump and the log arrive scrubbed in a file of their own.
  AddResult addFile(const QString& path, const QString&, qint64 skipBytes) override {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(skipBytes)) return {AddResult::failed, 0};
    contents.push_back(file.readAll());
    return {};
  }
  AddResult addBytes(const QString&, const QByteArray& content) override {
    contents.push_back(content);
    return {};
  }
  bool closeZip() override { return true; }
  bool upload(const QString&, const DumpServerSettings&, platform::Event&, const ListLine&, const Progress&) override {
    return false;
  }

  std::vector<QByteArray> contents;
};

// The profile's passwords as the scrubber searches for them.
std::vector<QByteArray> profileSecrets(const QByteArray& ini) {
  std::vector<QByteArray> secrets;
  for (const QByteArray& line : ini.split('\n')) {
    const qsizetype equals = line.indexOf('=');
    if (equals <= 0 || !isPasswordName(line.left(equals).trimmed())) continue;
    const QByteArray value = QString::fromUtf8(line.mid(equals + 1).trimmed()).toUtf8();
    // The mask is made of stars: a secret of stars is found in it again.
    if (value.size() >= CrashReportScrubber::minimumSearchedLength && !value.contains('*')) secrets.push_back(value);
  }
  return secrets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  const QByteArray ini = parts[0];
  const QString profilePath = fuzzsupport::writeScratchFile(QStringLiteral("Vandrel.ini"), ini);
  if (parts.size() > 1) fuzzsupport::writeScratchFile(QStringLiteral("Vandrel.XML"), parts[1]);
  if (parts.size() > 2) fuzzsupport::writeScratchFile(QStringLiteral("Vandrel.log"), parts[2]);
  fuzzsupport::writeScratchFile(QStringLiteral("crash.dmp"), "dump");

  platform::IniProfile profile(profilePath);
  MemoryUploader uploader;
  DumpServerSettings server;
  server.uploadDump = false;
  server.password = QStringLiteral("dump-server-secret");
  CrashRecovery recovery(fuzzsupport::scratchFolder(), profile, uploader, server, [](const QString&) {});
  recovery.run(QDateTime(QDate(2026, 12, 15), QTime(2, 30), Qt::UTC));

  for (const QByteArray& secret : profileSecrets(ini)) {
    for (const QByteArray& content : uploader.contents) {
      if (content.contains(secret)) std::abort();
    }
  }
  return 0;
}
