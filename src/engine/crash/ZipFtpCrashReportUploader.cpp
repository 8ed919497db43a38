#include "engine/crash/ZipFtpCrashReportUploader.h"

#include "engine/ftp/FtpClient.h"
#include "platform/Event.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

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
    if (client.connect() != ftp::FtpResult::Ok) {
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
