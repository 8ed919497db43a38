#include "engine/ftp/FileStreams.h"

#include "app/CWException.h"

#include <QCryptographicHash>

#include <zlib.h>

namespace ftp {

FileSource::FileSource(const QString& path, ByteStage* stage) : file_(path), stage_(stage) {
  if (!file_.open(QIODevice::ReadOnly)) throwW("File error : %s %s", path, file_.errorString());
}

std::uint64_t FileSource::size() const { return static_cast<std::uint64_t>(file_.size()); }

void FileSource::seek(std::uint64_t offset) {
  if (!file_.seek(static_cast<qint64>(offset))) throwW("File error : %s %s", file_.fileName(), file_.errorString());
}

std::size_t FileSource::read(char* buffer, std::size_t size) {
  const qint64 done = file_.read(buffer, static_cast<qint64>(size));
  if (done < 0) throwW("File error : %s %s", file_.fileName(), file_.errorString());
  if (stage_ != nullptr && done > 0) stage_->write(buffer, static_cast<std::size_t>(done));
  return static_cast<std::size_t>(done);
}

FileSink::FileSink(const QString& path, ByteStage* stage) : file_(path), stage_(stage) {
  if (!file_.open(QIODevice::ReadWrite)) throwW("File error : %s %s", path, file_.errorString());
}

void FileSink::seek(std::uint64_t offset) {
  if (!file_.resize(static_cast<qint64>(offset)) || !file_.seek(static_cast<qint64>(offset))) {
    throwW("File error : %s %s", file_.fileName(), file_.errorString());
  }
}

void FileSink::write(const char* data, std::size_t size) {
  if (file_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    throwW("File error : %s %s", file_.fileName(), file_.errorString());
  }
  if (stage_ != nullptr) stage_->write(data, size);
}

void FileSink::flush() {
  if (!file_.flush()) throwW("File error : %s %s", file_.fileName(), file_.errorString());
}

struct Md5Crc32Stage::Context {
  QCryptographicHash md5{QCryptographicHash::Md5};
};

Md5Crc32Stage::Md5Crc32Stage() : context_(std::make_unique<Context>()), crc_(::crc32(0L, Z_NULL, 0)) {}
Md5Crc32Stage::~Md5Crc32Stage() = default;

void Md5Crc32Stage::write(const char* data, std::size_t size) {
  context_->md5.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
  while (size > 0) {
    const uInt chunk = static_cast<uInt>(std::min<std::size_t>(size, 1u << 30));
    crc_ = static_cast<std::uint32_t>(::crc32(crc_, reinterpret_cast<const Bytef*>(data), chunk));
    data += chunk;
    size -= chunk;
  }
}

void Md5Crc32Stage::finish() { md5Hex_ = context_->md5.result().toHex(); }

}  // namespace ftp
