/*
 * Connects transfers to local files. Each class wraps a QFile, turns its failures into exceptions
 * that the FTP client reports as local file errors, and passes moved bytes to the optional stage.
 * After a seek the stage sees only the bytes moved from there on.
 */
#include "engine/ftp/FileStreams.h"

#include "app/CWException.h"
#include "app/PathFailures.h"

namespace ftp {
namespace {

// Hands moved bytes to the stage; its failure is the file's.
void feedStage(ByteStage* stage, const QFile& file, const char* data, std::size_t size) {
  if (stage != nullptr && !stage->write(QByteArrayView(data, static_cast<qsizetype>(size)))) {
    throwAt(file.fileName(), "File error : %s %s", file.fileName(), QStringLiteral("processing on the way failed"));
  }
}

}  // namespace

FileSource::FileSource(const QString& path, ByteStage* stage) : file_(path), stage_(stage) {
  if (!file_.open(QIODevice::ReadOnly)) throwFileError(path, "File error : %s %s", path, file_.errorString());
}

std::uint64_t FileSource::size() const { return static_cast<std::uint64_t>(file_.size()); }

void FileSource::seek(std::uint64_t offset) {
  if (!file_.seek(static_cast<qint64>(offset))) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
}

// Returns 0 at the end of the file, which ends the upload; a negative count from QFile is an
// error.
std::size_t FileSource::read(char* buffer, std::size_t size) {
  const qint64 done = file_.read(buffer, static_cast<qint64>(size));
  if (done < 0) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  if (done > 0) feedStage(stage_, file_, buffer, static_cast<std::size_t>(done));
  return static_cast<std::size_t>(done);
}

FileSink::FileSink(const QString& path, ByteStage* stage) : file_(path), stage_(stage) {
  // ReadWrite keeps the existing content, which a resume needs; WriteOnly alone would empty the
  // file.
  if (!file_.open(QIODevice::ReadWrite)) throwFileError(path, "File error : %s %s", path, file_.errorString());
}

void FileSink::seek(std::uint64_t offset) {
  // With 100 bytes and offset 60 the last 40 are cut and the next write starts at 60.
  if (!file_.resize(static_cast<qint64>(offset)) || !file_.seek(static_cast<qint64>(offset))) {
    throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  }
}

void FileSink::write(const char* data, std::size_t size) {
  // A short write counts as a failure. The stage comes second, so it gets no bytes that the file
  // refused.
  if (file_.write(data, static_cast<qint64>(size)) != static_cast<qint64>(size)) {
    throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
  }
  feedStage(stage_, file_, data, size);
}

// QFile buffers, so a full disk may show only here. Call it before a download is reported as
// complete.
void FileSink::flush() {
  if (!file_.flush()) throwFileError(file_.fileName(), "File error : %s %s", file_.fileName(), file_.errorString());
}

}  // namespace ftp
