#include "engine/crash/ZipFtpCrashReportUploader.h"

#include "app/Logs.h"
#include "engine/ftp/FtpClient.h"
#include "platform/Event.h"
#include "platform/Format.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <sys/stat.h>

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
  zip_ = zip::ZipWriter::create(zipPath, S_IRUSR | S_IWUSR);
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

namespace {

constexpr std::size_t chunkBytes = 16'000;

// The local file in chunks; ends early (a short upload) when `stop` is set.
// Each chunk reports the share of the file read so far.
class StoppableFileSource final : public ftp::UploadSource {
 public:
  StoppableFileSource(QFile& file, platform::Event& stop, const CrashReportUploader::Progress& progress)
      : file_(file), stop_(stop), progress_(progress) {}
  std::uint64_t size() const override { return static_cast<std::uint64_t>(file_.size()); }
  void seek(std::uint64_t offset) override { file_.seek(static_cast<qint64>(offset)); }
  std::size_t read(char* buffer, std::size_t size) override {
    if (stop_.isSet()) return 0;
    const qint64 got = file_.read(buffer, static_cast<qint64>(std::min(size, chunkBytes)));
    if (got <= 0) return 0;
    sent_ += static_cast<std::uint64_t>(got);
    if (const qint64 total = file_.size(); total > 0) progress_(int(file_.pos() * 100 / total));
    return static_cast<std::size_t>(got);
  }
  std::uint64_t sent() const { return sent_; }

 private:
  QFile& file_;
  platform::Event& stop_;
  const CrashReportUploader::Progress& progress_;
  std::uint64_t sent_ = 0;
};

// The size of `name` in a fresh listing of the current folder, if it is there.
std::optional<std::uint64_t> remoteSize(ftp::FtpClient& client, const QString& name) {
  if (client.readDirectory() != ftp::FtpResult::Ok) return std::nullopt;
  for (const ftp::FtpListEntry& entry : client.listing()) {
    if (entry.type == ftp::FtpListEntry::File && entry.name == name) return entry.size;
  }
  return std::nullopt;
}

}  // namespace

bool ZipFtpCrashReportUploader::upload(const QString& path, const DumpServerSettings& server, platform::Event& stop,
                                       const ListLine& list, const Progress& progress) {
  const QString name = QFileInfo(path).fileName();
  for (int retry = 0;;) {
    ftp::FtpClient client;
    client.setHost(server.host);
    client.setPort(server.port);
    client.setUsername(server.user);
    client.setPassword(server.password);
    client.setPassive(server.passive);
    // A server that the first attempt could not reach may be behind the proxy.
    if (retry > 0 && !server.proxyHost.isEmpty()) {
      client.setProxy({ftp::FtpProxyType::UserAtHost, server.proxyHost, server.proxyPort, {}, {}, false});
    }
    if (connectDumpServer(client, server, list) == ftp::FtpResult::Ok) {
      list(QStringLiteral("Opened FTP server"));
      debugLog("setupDumpUpload Opened FTP server");
      const std::optional<std::uint64_t> there = remoteSize(client, name);
      QFile file(path);
      if (there && *there == static_cast<std::uint64_t>(QFileInfo(path).size())) {
        // An earlier start sent it: nothing to send.
        debugLog("found file with the correct name and size on dump ftp, skipping upload");
        return true;
      }
      if (there) {
        list(QStringLiteral("Deleting partially uploaded file on server"));
        debugLog("Deleting partially uploaded file on server in DUMP upload");
        client.deleteFile(name);
      }
      if (file.open(QIODevice::ReadOnly)) {
        debugLog("Opened file on dump server: %s", name);
        list(platform::formatText("Opened file on dump server: %s", name));
        list(QStringLiteral("Starting transfer"));
        progress(0);
        StoppableFileSource source(file, stop, progress);
        if (client.uploadStream(source, name) == ftp::FtpResult::Ok) return source.sent() == source.size();
      }
    }
    const QString error = platform::formatText("Error (number %lu): %s", static_cast<unsigned long>(client.lastResult()),
                                               client.lastError().left(1024));
    debugLog("Error in upload dump : %s", error);
    list(error);
    ++retry;
    list(platform::formatText("Retry %i", retry));
    if (retry >= uploadAttempts) {
      debugLog("Error uploading dump, dump wont be uploaded");
      list(QStringLiteral("Error uploading dump, dump wont be uploaded"));
      return false;
    }
    list(QStringLiteral("Trying again at once"));
  }
}
