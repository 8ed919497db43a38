#include "convert/types/EpsPreviewFile.h"

#include "app/CWException.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr qint64 blockSize = 64'000;
constexpr char magic[] = {char(0xC5), char(0xD0), char(0xD3), char(0xC6)};

std::uint32_t little32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

void putLittle32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
  qToLittleEndian<quint32>(value, bytes.data() + at);
}

// Copies `length` bytes from `in`'s position; false on a short read.
bool copyBytes(QFile& in, QFile& out, std::uint64_t length) {
  QByteArray block(blockSize, Qt::Uninitialized);
  while (length > 0) {
    const qint64 want = qint64(std::min<std::uint64_t>(length, blockSize));
    const qint64 got = in.read(block.data(), want);
    if (got <= 0) return false;
    if (out.write(block.constData(), got) != got) throwW("Could not write %s", out.fileName());
    length -= std::uint64_t(got);
  }
  return true;
}

}  // namespace

std::uint32_t epsFileType::field(qsizetype at) const { return little32(header_, at); }

epsFileType::Kind epsFileType::classify(const QByteArray& header, std::uint64_t length) {
  if (header.startsWith(QByteArray::fromRawData(magic, 4))) {
    const std::uint64_t postScriptEnd = std::uint64_t(little32(header, 4)) + little32(header, 8);
    if (length < postScriptEnd) throwFW("eps file is not valid");
    const std::uint64_t tiffEnd = std::uint64_t(little32(header, 20)) + little32(header, 24);
    return length >= tiffEnd ? withPreview : previewOutside;
  }
  return header.startsWith("%!") ? plainPostScript : notEps;
}

void epsFileType::open(const QString& path) {
  path_ = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throwW("Could not open %s", path);
  header_ = file.read(headerSize);
  if (header_.size() < headerSize) throwW("Could not read header from %s", path);
  kind_ = classify(header_, std::uint64_t(file.size()));
}

void epsFileType::writeWithPreview(const QString& outputPath, const QString& tiffPath) const {
  QFile tiff(tiffPath);
  if (tiffPath.isEmpty() || !tiff.open(QIODevice::ReadOnly)) throwW("Could not open TIFF preview %s", tiffPath);
  QFile in(path_);
  if (kind_ == notEps || !in.open(QIODevice::ReadOnly)) throwW("Could not input epsf %s", path_);
  QFile out(outputPath);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throwW("Could not out epsf %s", outputPath);

  QByteArray header(headerSize, '\0');
  header.replace(0, 4, QByteArray::fromRawData(magic, 4));
  std::uint64_t postScriptLength = 0;
  if (kind_ == plainPostScript) {
    postScriptLength = std::uint64_t(in.size());
  } else {
    in.seek(postScriptOffset());
    postScriptLength = this->postScriptLength();
  }
  if (postScriptLength + headerSize + std::uint64_t(tiff.size()) > 0xFFFFFFFFu) {
    throwFW("%s is too large for a DOS EPS header", path_);
  }
  putLittle32(header, 4, headerSize);
  putLittle32(header, 8, std::uint32_t(postScriptLength));
  putLittle32(header, 20, std::uint32_t(headerSize + postScriptLength));
  putLittle32(header, 24, std::uint32_t(tiff.size()));
  header[28] = char(0xFF);
  header[29] = char(0xFF);
  header[30] = 0x2F;
  header[31] = 0x78;
  if (out.write(header) != headerSize) throwW("Could not write %s", outputPath);
  if (!copyBytes(in, out, postScriptLength)) throwW("Error reading %s", path_);
  if (!copyBytes(tiff, out, std::uint64_t(tiff.size()))) throwW("Error reading %s", tiffPath);
  if (!out.flush()) throwW("Could not write %s", outputPath);
}

void epsFileType::extractPreview(const QString& outputPath) const {
  QFile out(outputPath);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) throwW("Could not open TIFF preview %s", outputPath);
  QFile in(path_);
  if (!in.open(QIODevice::ReadOnly)) throwW("Could not input epsf %s", path_);
  if (!in.seek(tiffOffset()) || !copyBytes(in, out, tiffLength())) throwFW("Error reading tiff preview from eps");
}
