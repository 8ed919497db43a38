/*
 * Writes a zip archive item by item: create() opens the output, add() appends a local header and
 * the item's data, and close() appends the central directory and the end record. written_ counts
 * the archive's bytes and supplies the offsets, so new bytes go through writeOut(). An item joins
 * entries_ only when it is complete, and a failed one is cut off again where the output can seek.
 * A failure that leaves the output's position in doubt stays in keptFailure_ and blocks later
 * items.
 */
#include "app/ZipWriter.h"

#include "app/Logs.h"
#include "app/ZipFormat.h"
#include "platform/TextCodec.h"

#include <zlib.h>

#include <ctime>

namespace zip {
namespace {

using namespace format;

constexpr int deflateLevel = 8;
constexpr qint64 maxClassicSize = 0xFFFFFFFF;
constexpr std::uint16_t versionNeeded = 20;
constexpr std::uint16_t versionMadeBy = 0x0B17;
// Four bytes of tag and length, then the 13 that localHeader() writes: one flag byte and three
// 4-byte times, 4 + 1 + 12 = 17. The central form has one time: 4 + 1 + 4 = 9.
constexpr std::uint16_t localExtraLength = 17;
constexpr std::uint16_t centralExtraLength = 9;
constexpr qint64 outputBlockSize = 65536;

// Seconds since 1970 with the date clamped to 1970-01-01 ... 2037-12-31 in
// local time, the time of day kept, so the value fits the 32-bit field.
std::uint32_t clampedUnixTime(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (!localtime_r(&t, &local)) return 0;
  if (local.tm_year < 70) {
    local.tm_year = 70;
    local.tm_mon = 0;
    local.tm_mday = 1;
  } else if (local.tm_year > 137) {
    local.tm_year = 137;
    local.tm_mon = 11;
    local.tm_mday = 31;
  }
  // The date may have moved, so mktime works out anew whether summer time applies.
  local.tm_isdst = -1;
  // East of Greenwich the start of 1970-01-01 is negative: 00:30 at UTC+1 gives -1800, which
  // becomes 0 instead of wrapping to a date in 2106.
  return static_cast<std::uint32_t>(std::max<std::time_t>(0, std::mktime(&local)));
}

// Owns a raw deflate state (negative window bits: no zlib header, as zip items need). deflateEnd
// runs only after a successful init, and copying is barred because two owners would end the same
// state twice.
struct Deflater {
  z_stream stream{};
  bool ready = false;
  Deflater() { ready = deflateInit2(&stream, deflateLevel, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK; }
  ~Deflater() {
    if (ready) deflateEnd(&stream);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
};

// Builds the header in front of an item's data. For a seekable output addItem() calls it twice,
// and both results have the same length because only flags, CRC and sizes differ, so the second
// can overwrite the first.
QByteArray localHeader(const QByteArray& name, std::uint16_t flags, std::uint16_t method, std::uint32_t dosTime,
                       std::uint32_t crc, std::uint32_t compressedSize, std::uint32_t uncompressedSize,
                       const std::uint32_t (&times)[3]) {
  QByteArray out;
  out.reserve(localHeaderSize + name.size() + localExtraLength);
  put32(out, localSignature);
  put16(out, versionNeeded);
  put16(out, flags);
  put16(out, method);
  put32(out, dosTime);
  put32(out, crc);
  put32(out, compressedSize);
  put32(out, uncompressedSize);
  put16(out, static_cast<std::uint16_t>(name.size()));
  put16(out, localExtraLength);
  out.append(name);
  put16(out, timestampTag);
  put16(out, 13);
  out.append('\x07');
  for (std::uint32_t t : times) put32(out, t);
  return out;
}

}  // namespace

// Picks the items that are stored instead of deflated, by the text from the last dot on, in either
// case: "a.tar.GZ" gives ".GZ" and is stored, a name without a dot is deflated.
bool ZipWriter::isStoredName(const QString& name) {
  static const QStringList stored = {".Z", ".zip", ".zoo", ".arc", ".lzh", ".arj", ".gz", ".tgz"};
  const qsizetype dot = name.lastIndexOf(u'.');
  if (dot < 0) return false;
  const QString extension = name.mid(dot);
  return std::any_of(stored.begin(), stored.end(),
                     [&](const QString& e) { return extension.compare(e, Qt::CaseInsensitive) == 0; });
}

std::unique_ptr<ZipWriter> ZipWriter::create(const QString& path, Result* result) {
  std::unique_ptr<ZipWriter> writer(new ZipWriter());
  writer->output_.setFileName(path);
  if (!writer->output_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    debugLog("zip: cannot create %s: %s", path, writer->output_.errorString());
    if (result) *result = cantOpenFile;
    // Keeps the destructor from running close() on a file that never opened.
    writer->closed_ = true;
    return nullptr;
  }
  writer->seekable_ = !writer->output_.isSequential();
  if (result) *result = ok;
  return writer;
}

ZipWriter::~ZipWriter() {
  if (!closed_) close();
}

bool ZipWriter::writeOut(const QByteArray& bytes) {
  if (output_.write(bytes) != bytes.size()) return false;
  written_ += bytes.size();
  return true;
}

void ZipWriter::cutBack(qint64 itemStart) {
  if (!seekable_) return;
  // Buffered bytes are flushed first, or they could be written after the cut.
  if (output_.flush() && output_.resize(itemStart) && output_.seek(itemStart)) {
    written_ = itemStart;
  } else {
    keptFailure_ = seekFailed;
  }
}

Result ZipWriter::add(const QString& itemName, const QString& sourcePath, qint64 skipBytes) {
  const Result result = addItem(itemName, sourcePath, skipBytes);
  if (result != ok) debugLog("zip: could not add %s (%s): %s", itemName, sourcePath, resultText(result));
  return result;
}

Result ZipWriter::addItem(const QString& itemName, const QString& sourcePath, qint64 skipBytes) {
  if (keptFailure_ != ok) return previousError;
  if (closed_) return alreadyEnded;
  QString name = itemName;
  name.replace(u'\\', u'/');
  // Names that could leave the folder they are unzipped into are not written.
  if (!safeRelativePath(name) || entries_.size() >= 0xFFFF) return badArguments;
  const QByteArray ansiName = platform::toAnsi(name);
  // A character the ANSI code page lacks would come back changed; such a name is refused rather
  // than written altered. The length must fit a 16-bit field.
  if (platform::fromAnsi(ansiName) != name || ansiName.size() > 0xFFFF) return badArguments;

  const QFileInfo info(sourcePath);
  if (!info.exists()) return cantOpenFile;
  if (!info.isFile()) return notInitialised;
  QFile source(sourcePath);
  if (!source.open(QIODevice::ReadOnly)) return cantOpenFile;
  // A skip beyond the end gives an empty item, a negative one the whole file.
  const qint64 skip = std::clamp<qint64>(skipBytes, 0, info.size());
  if (!source.seek(skip)) return cantOpenFile;
  const qint64 anticipated = info.size() - skip;
  // Checked before a byte is written; copyData() checks again, as the file can grow meanwhile.
  if (anticipated >= maxClassicSize || written_ >= maxClassicSize) return badArguments;

  CentralEntry entry;
  entry.name = ansiName;
  entry.method = isStoredName(name) ? 0 : 8;
  entry.flags = flagDescriptor;
  const std::int64_t modified = info.lastModified().toSecsSinceEpoch();
  const QDateTime born = info.birthTime();
  const std::uint32_t times[3] = {clampedUnixTime(modified), clampedUnixTime(info.lastRead().toSecsSinceEpoch()),
                                  clampedUnixTime(born.isValid() ? born.toSecsSinceEpoch() : modified)};
  entry.dosTime = toDosDateTime(modified);
  entry.modificationTime = times[0];
  const bool readOnly = !(info.permissions() & QFileDevice::WriteOwner);
  entry.externalAttributes = 0x20 | (readOnly ? 0x01 : 0) | 0x80000000u | 0x01000000u |
                             (readOnly ? 0 : 0x00800000u) |
                             ((info.permissions() & QFileDevice::ExeOwner) ? 0x00400000u : 0);
  entry.localOffset = static_cast<std::uint32_t>(written_);

  const qint64 itemStart = written_;
  const auto anticipated32 = static_cast<std::uint32_t>(anticipated);
  if (!writeOut(localHeader(entry.name, entry.flags, entry.method, entry.dosTime, 0,
                            entry.method == 0 ? anticipated32 : 0, anticipated32, times))) {
    cutBack(itemStart);
    return writeFailed;
  }
  if (const Result copied = copyData(source, entry); copied != ok) {
    cutBack(itemStart);
    return copied;
  }

  if (seekable_) {
    entry.flags = 0;
    const QByteArray header = localHeader(entry.name, entry.flags, entry.method, entry.dosTime, entry.crc,
                                          entry.compressedSize, entry.uncompressedSize, times);
    // Written past writeOut(), since these bytes replace counted ones. The last seek returns to
    // the end for the next item; if a step fails, the position is unknown and later adds are
    // refused.
    if (!output_.seek(itemStart) || output_.write(header) != header.size() || !output_.seek(written_)) {
      keptFailure_ = seekFailed;
      return seekFailed;
    }
  } else {
    QByteArray descriptor;
    put32(descriptor, descriptorSignature);
    put32(descriptor, entry.crc);
    put32(descriptor, entry.compressedSize);
    put32(descriptor, entry.uncompressedSize);
    if (!writeOut(descriptor)) return writeFailed;
  }
  entries_.push_back(std::move(entry));
  return ok;
}

// Copies the source from its current position and takes CRC and sizes from the bytes really read,
// not from the anticipated size. A read of 0 bytes is the end and still makes one pass, which lets
// deflate finish: an empty file of method 8 becomes a 2-byte stream.
Result ZipWriter::copyData(QFile& source, CentralEntry& entry) {
  QByteArray input(blockSize, Qt::Uninitialized);
  QByteArray packed(outputBlockSize, Qt::Uninitialized);
  Deflater deflater;
  if (entry.method == 8 && !deflater.ready) return flateFailed;
  std::uint32_t crc = 0;
  qint64 readTotal = 0;
  qint64 packedTotal = 0;
  for (;;) {
    const qint64 got = source.read(input.data(), blockSize);
    if (got < 0) return readFailed;
    readTotal += got;
    if (readTotal >= maxClassicSize) return sizeWrong;
    crc = static_cast<std::uint32_t>(::crc32(crc, reinterpret_cast<const Bytef*>(input.constData()),
                                              static_cast<uInt>(got)));
    const bool last = got == 0;
    if (entry.method == 0) {
      if (last) break;
      if (!writeOut(QByteArray::fromRawData(input.constData(), got))) return writeFailed;
      packedTotal += got;
      continue;
    }
    z_stream& z = deflater.stream;
    z.next_in = reinterpret_cast<Bytef*>(input.data());
    z.avail_in = static_cast<uInt>(got);
    int status;
    // A full output buffer may mean that zlib holds more; with room left over, the input is used
    // up. Z_BUF_ERROR can follow an exactly filled buffer and is no failure.
    do {
      z.next_out = reinterpret_cast<Bytef*>(packed.data());
      z.avail_out = static_cast<uInt>(outputBlockSize);
      status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      if (status == Z_STREAM_ERROR) return flateFailed;
      const qint64 have = outputBlockSize - z.avail_out;
      if (have > 0 && !writeOut(QByteArray::fromRawData(packed.constData(), have))) return writeFailed;
      packedTotal += have;
    } while (z.avail_out == 0);
    if (last) {
      if (status != Z_STREAM_END) return flateFailed;
      break;
    }
  }
  // Deflate can make data that does not shrink slightly larger, so the packed size needs its own
  // check.
  if (packedTotal >= maxClassicSize || written_ >= maxClassicSize) return sizeWrong;
  entry.crc = crc;
  entry.compressedSize = static_cast<std::uint32_t>(packedTotal);
  entry.uncompressedSize = static_cast<std::uint32_t>(readTotal);
  return ok;
}

Result ZipWriter::close() {
  if (closed_) return alreadyEnded;
  // Set before writing, so neither a second call nor the destructor writes the directory twice.
  closed_ = true;
  const qint64 centralStart = written_;
  bool good = true;
  for (const CentralEntry& e : entries_) {
    QByteArray out;
    put32(out, centralSignature);
    put16(out, versionMadeBy);
    put16(out, versionNeeded);
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, e.dosTime);
    put32(out, e.crc);
    put32(out, e.compressedSize);
    put32(out, e.uncompressedSize);
    put16(out, static_cast<std::uint16_t>(e.name.size()));
    put16(out, centralExtraLength);
    put16(out, 0);  // comment
    put16(out, 0);  // disk
    put16(out, 0);  // internal attributes
    put32(out, e.externalAttributes);
    put32(out, e.localOffset);
    out.append(e.name);
    put16(out, timestampTag);
    put16(out, 5);
    out.append('\x07');
    put32(out, e.modificationTime);
    good = good && writeOut(out);
  }
  QByteArray end;
  put32(end, endSignature);
  put16(end, 0);
  put16(end, 0);
  put16(end, static_cast<std::uint16_t>(entries_.size()));
  put16(end, static_cast<std::uint16_t>(entries_.size()));
  put32(end, static_cast<std::uint32_t>(written_ - centralStart));
  put32(end, static_cast<std::uint32_t>(centralStart));
  put16(end, 0);
  // Both values were narrowed to 32 bits above, so the end record is written only if they fit.
  good = good && written_ - centralStart < maxClassicSize && centralStart < maxClassicSize && writeOut(end);
  // flush() stands first so that it runs even after a failure; QFile buffers, so a full disk may
  // show only here.
  good = output_.flush() && good;
  output_.close();
  return good ? ok : writeFailed;
}

}  // namespace zip
