/*
 * Sorts a file by its 32-byte header into one of four kinds, then either builds a DOS EPS around
 * its PostScript and a TIFF or copies the embedded TIFF out. open has to come first: it stores the
 * path, header and kind, and the two writing methods open the path again and take their ranges
 * from the stored header. Both copy with copyRange into an AsideFile and call finish only once
 * every byte has been copied.
 */
#include "convert/types/EpsPreviewFile.h"

#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/CWException.h"
#include "app/PathFailures.h"
#include "io/AsideFile.h"
#include "platform/RegularFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>

#include <sys/stat.h>

namespace {

constexpr std::size_t blockSize = 64'000;
constexpr char magic[] = {char(0xC5), char(0xD0), char(0xD3), char(0xC6)};

// Has no bounds check: `at` + 4 must lie within `bytes`, which open ensures by refusing a header
// shorter than 32 bytes.
std::uint32_t little32(const QByteArray& bytes, qsizetype at) { return qFromLittleEndian<quint32>(bytes.constData() + at); }

void putLittle32(QByteArray& bytes, qsizetype at, std::uint32_t value) {
  qToLittleEndian<quint32>(value, bytes.data() + at);
}

// Copies `length` bytes of `in` from `offset` on into `out`, through the
// byte pipeline; false when `in` ends or fails first.
bool copyRange(const platform::UniqueFd& in, io::AsideFile& out, std::uint64_t offset, std::uint64_t length) {
  FunctionSink sink([&](QByteArrayView bytes) { return out.write(bytes); });
  PumpControl control;
  control.blockSize = blockSize;
  control.range = ByteRange{offset, length};
  const PumpOutcome outcome = pumpBytes(in.get(), sink, control);
  // A failed write throws here and names the output, so a false result points to the input and
  // callers can name that file instead.
  if (outcome.stageFailed) throwAt(out.target(), "Could not write %s", out.target());
  return outcome.complete();
}

}  // namespace

std::uint32_t epsFileType::field(qsizetype at) const { return little32(header_, at); }

// The sums are made in 64 bits, as two 32-bit fields could wrap and pass the length check. With
// PostScript at 32 for 1000 bytes and a TIFF at 1032 for 500, a file of 1532 bytes is withPreview,
// one of 1200 is previewOutside and one of 1000 throws.
epsFileType::Kind epsFileType::classify(const QByteArray& header, std::uint64_t length) {
  if (header.startsWith(QByteArray::fromRawData(magic, 4))) {
    const std::uint64_t postScriptEnd = std::uint64_t(little32(header, 4)) + little32(header, 8);
    if (length < postScriptEnd) throwFail("eps file is not valid");
    const std::uint64_t tiffEnd = std::uint64_t(little32(header, 20)) + little32(header, 24);
    return length >= tiffEnd ? withPreview : previewOutside;
  }
  return header.startsWith("%!") ? plainPostScript : notEps;
}

void epsFileType::open(const QString& path) {
  path_ = path;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throwFileError(path, "Could not open %s", path);
  header_ = file.read(headerSize);
  if (header_.size() < headerSize) throwAt(path, "Could not read header from %s", path);
  kind_ = classify(header_, std::uint64_t(file.size()));
}

void epsFileType::writeWithPreview(const QString& outputPath, const QString& tiffPath) const {
  if (tiffPath.isEmpty()) throwAt(tiffPath, "Could not open TIFF preview %s", tiffPath);
  const platform::UniqueFd tiff = platform::openForReading(tiffPath);
  struct stat tiffStatus {};
  if (!tiff.valid() || ::fstat(tiff.get(), &tiffStatus) != 0) throwAt(tiffPath, "Could not open TIFF preview %s", tiffPath);
  const auto tiffSize = std::uint64_t(tiffStatus.st_size);
  const platform::UniqueFd in = platform::openForReading(path_);
  struct stat inStatus {};
  // notEps is also the initial kind, so an object that was never opened is refused here too.
  if (kind_ == notEps || !in.valid() || ::fstat(in.get(), &inStatus) != 0) throwAt(path_, "Could not input epsf %s", path_);
  io::AsideFile out(outputPath, io::deliveryMode());
  if (!out.valid()) throwAt(outputPath, "Could not out epsf %s", outputPath);

  QByteArray header(headerSize, '\0');
  header.replace(0, 4, QByteArray::fromRawData(magic, 4));
  std::uint64_t postScriptStart = 0;
  std::uint64_t postScriptLength = std::uint64_t(inStatus.st_size);
  // A file that already has a binary header gives only its PostScript range, so its old header and
  // preview are not carried over.
  if (kind_ != plainPostScript) {
    postScriptStart = postScriptOffset();
    postScriptLength = this->postScriptLength();
  }
  // This sum is the size of the finished file. Checking it in 64 bits keeps the narrowing casts
  // below from losing digits.
  if (postScriptLength + headerSize + tiffSize > 0xFFFFFFFFu) {
    throwFailAt(path_, "%s is too large for a DOS EPS header", path_);
  }
  // The ranges follow each other without gaps: 1000 bytes of PostScript and a 500-byte TIFF give
  // 32, 1000, 1032 and 500. The metafile fields at 12 and 16 stay zero.
  putLittle32(header, 4, headerSize);
  putLittle32(header, 8, std::uint32_t(postScriptLength));
  putLittle32(header, 20, std::uint32_t(headerSize + postScriptLength));
  putLittle32(header, 24, std::uint32_t(tiffSize));
  header[28] = char(0xFF);
  header[29] = char(0xFF);
  header[30] = 0x2F;
  header[31] = 0x78;
  if (!out.write(header)) throwAt(outputPath, "Could not write %s", outputPath);
  // The copies must keep the order and lengths just written to the header; an input that has
  // shrunk since fstat throws instead of leaving a range short.
  if (!copyRange(in, out, postScriptStart, postScriptLength)) throwAt(path_, "Error reading %s", path_);
  if (!copyRange(tiff, out, 0, tiffSize)) throwAt(tiffPath, "Error reading %s", tiffPath);
  if (!out.finish(true)) throwAt(outputPath, "Could not write %s", outputPath);
}

// Call only when kind() is withPreview: the range is taken from the header unchecked, and in plain
// PostScript those bytes are text.
void epsFileType::extractPreview(const QString& outputPath) const {
  io::AsideFile out(outputPath, io::deliveryMode());
  if (!out.valid()) throwAt(outputPath, "Could not open TIFF preview %s", outputPath);
  const platform::UniqueFd in = platform::openForReading(path_);
  if (!in.valid()) throwAt(path_, "Could not input epsf %s", path_);
  if (!copyRange(in, out, tiffOffset(), tiffLength())) throwFail("Error reading tiff preview from eps");
  if (!out.finish(true)) throwAt(outputPath, "Could not write %s", outputPath);
}
