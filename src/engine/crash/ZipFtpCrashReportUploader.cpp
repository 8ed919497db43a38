#include "engine/crash/ZipFtpCrashReportUploader.h"

#include "engine/ftp/FtpClient.h"
#include "platform/Event.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

namespace {

// TLS first (AUTH TLS, certificates checked); plain FTP only when the server
// refuses TLS and the profile allows it ("dumpplainftp"). A failed handshake
// never falls back: that is what an attacker in the middle would cause.
ftp::FtpResult connectDumpServer(ftp::FtpClient& client, const DumpServerSettings& server,
                                 const CrashReportUploader::ListLine& list) {
  client.setTls(ftp::FtpTls::Explicit, {true, server.caFile});
  const ftp::FtpResult secured = client.connect();
  const bool tlsRefused = secured == ftp::FtpResult::TlsFailed && client.lastReplyCode() >= 500;
  if (!tlsRefused) return secured;
  if (!server.allowPlainFtp) {
    list(QStringLiteral("The dump server offers no TLS and plain FTP is not allowed (dumpplainftp)"));
    return secured;
  }
  list(QStringLiteral("The dump server offers no TLS, sending without it (dumpplainftp)"));
  client.setTls(ftp::FtpTls::None);
  return client.connect();
}

}  // namespace

bool ZipFtpCrashReportUploader::createZip(const QString& zipPath) {
  zip_ = zip::ZipWriter::create(zipPath);
  scratch_ = std::make_unique<QTemporaryDir>();
  return zip_ != nullptr && scratch_->isValid();
}

CrashReportUploader::AddResult ZipFtpCrashReportUploader::addFile(const QString& path, const QString& nameInZip,
                                                                  qint64 skipBytes) {
  if (!zip_) return {AddResult::failed, 0};
  if (!QFileInfo::exists(path)) return {AddResult::notFound, 0};
  const zip::Result result = zip_->add(nameInZip, path, skipBytes);
  if (result != zip::ok) return {AddResult::failed, static_cast<unsigned long>(result)};
  return {AddResult::added, 0};
}

CrashReportUploader::AddResult ZipFtpCrashReportUploader::addBytes(const QString& nameInZip, const QByteArray& content) {
  if (!zip_ || !scratch_) return {AddResult::failed, 0};
  const QString staged = scratch_->filePath(QStringLiteral("item"));
  QFile file(staged);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size()) {
    return {AddResult::failed, 0};
  }
  file.close();
  const AddResult result = addFile(staged, nameInZip, 0);
  QFile::remove(staged);
  return result;
}

bool ZipFtpCrashReportUploader::closeZip() {
  if (!zip_) return false;
  const bool closed = zip_->close() == zip::ok;
  zip_.reset();
  scratch_.reset();
  return closed;
}

bool ZipFtpCrashReportUploader::upload(const QString& path, const DumpServerSettings& server, platform::Event& stop,
                                       const ListLine& list) {
  const QString name = QFileInfo(path).fileName();
  const auto localSize = static_cast<std::uint64_t>(QFileInfo(path).size());
  for (int attempt = 1; attempt <= uploadAttempts && !stop.isSet(); ++attempt) {
    ftp::FtpClient client;
    client.setHost(server.host);
    client.setPort(server.port);
    client.setUsername(server.user);
    client.setPassword(server.password);
    client.setPassive(server.passive);
    list(platform::formatText("Connecting to %s (attempt %i)", server.host, attempt));
    if (connectDumpServer(client, server, list) != ftp::FtpResult::Ok) {
      list(platform::formatText("Could not connect: %s", client.lastError()));
      continue;
    }
    // A file of the same size is already there: an earlier start sent it.
    if (client.getFileSize(name) == ftp::FtpResult::Ok && client.fileSize() == localSize) {
      list(platform::formatText("%s is already on the server", name));
      return true;
    }
    if (client.uploadFile(path, name) != ftp::FtpResult::Ok) {
      list(platform::formatText("Upload failed: %s", client.lastError()));
      continue;
    }
    if (client.getFileSize(name) == ftp::FtpResult::Ok && client.fileSize() == localSize) {
      list(platform::formatText("%s uploaded, %lu bytes", name, static_cast<unsigned long>(localSize)));
      return true;
    }
    list(QStringLiteral("The server holds a different size after the upload"));
  }
  return false;
}
