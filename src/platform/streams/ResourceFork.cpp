/*
 * Reads resources out of a Mac resource fork and converts between forks and two other forms: POST
 * resources become a PFB font, and a picture becomes a new one-resource fork. The view's
 * constructor checks the map and type list once; resources() then checks each reference list and
 * resource as it reaches them. Entries are views into the caller's bytes, not copies.
 */
#include "platform/streams/ResourceFork.h"

#include "platform/Format.h"
#include "platform/streams/BigEndian.h"
#include "platform/streams/FormatError.h"

#include <QtEndian>

#include <algorithm>

namespace platform::streams {
namespace {

constexpr qsizetype typeEntrySize = 8;
constexpr qsizetype referenceSize = 12;

// The offset is compared first, so the subtraction cannot go below zero, and no sum is formed that
// could overflow.
bool inside(QByteArrayView bytes, std::uint64_t offset, std::uint64_t length) {
  return offset <= std::uint64_t(bytes.size()) && length <= std::uint64_t(bytes.size()) - offset;
}

[[noreturn]] void outside(const char* what) {
  throw FormatError(formatText("Resource fork error: %s outside the fork", what));
}

}  // namespace

ResourceForkView::ResourceForkView(QByteArrayView fork) : fork_(fork) {
  if (fork.size() < headerSize) outside("header");
  dataOffset_ = readBig32(fork, 0);
  const std::uint32_t mapOffset = readBig32(fork, 4);
  // The 28 bytes checked here end just before the usual place of the type count, which is checked
  // separately because the map says where its type list starts.
  if (!inside(fork, mapOffset, mapFieldsSize - 2)) outside("map");
  typeList_ = qsizetype(mapOffset) + readBig16(fork, mapOffset + 24);
  if (!inside(fork, std::uint64_t(typeList_), 2)) outside("type list");
  // The count is stored minus one: 0xFFFF is an empty list.
  typeCount_ = (readBig16(fork, typeList_) + 1) & 0xFFFF;
  if (!inside(fork, std::uint64_t(typeList_) + 2, std::uint64_t(typeCount_) * typeEntrySize)) outside("type list");
}

qsizetype ResourceForkView::findType(QByteArrayView type) const {
  // Going backwards makes the last of several entries with the same name win; an empty list skips
  // the loop and gives -1.
  for (qsizetype i = typeCount_ - 1; i >= 0; --i) {
    if (fork_.sliced(typeList_ + 2 + i * typeEntrySize, 4) == type) return i;
  }
  return -1;
}

std::vector<ResourceEntry> ResourceForkView::resources(QByteArrayView type) const {
  const qsizetype index = findType(type);
  if (index < 0) return {};
  const qsizetype entry = typeList_ + 2 + index * typeEntrySize;
  // Stored minus one, so 0 means one resource. Unlike the type count it is not wrapped: 0xFFFF
  // means 65,536.
  const qsizetype count = qsizetype(readBig16(fork_, entry + 4)) + 1;
  const std::uint64_t references = std::uint64_t(typeList_) + readBig16(fork_, entry + 6);
  if (!inside(fork_, references, std::uint64_t(count) * referenceSize)) outside("reference list");
  std::vector<ResourceEntry> found;
  found.reserve(std::size_t(count));
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype reference = qsizetype(references) + i * referenceSize;
    // A reference holds the id at 0, and at 5 a 24-bit offset counted from the start of the data
    // area, not of the fork.
    const std::uint64_t at = std::uint64_t(dataOffset_) + readBig24(fork_, reference + 5);
    if (!inside(fork_, at, 4)) outside("resource");
    const std::uint32_t length = readBig32(fork_, qsizetype(at));
    if (!inside(fork_, at + 4, length)) outside("resource");
    found.push_back({std::int16_t(readBig16(fork_, reference)), fork_.sliced(qsizetype(at) + 4, length)});
  }
  return found;
}

QByteArray postScriptFontToPfb(const ResourceForkView& fork, const std::function<void(const char*)>& note) {
  if (!fork.hasType("POST")) throw FormatError(QStringLiteral("No postscript resources"));
  QByteArray pfb;
  for (const ResourceEntry& resource : fork.resources("POST")) {
    if (resource.data.size() < 2) throw FormatError(QStringLiteral("POST resource shorter than its segment header"));
    const auto type = static_cast<unsigned char>(resource.data.at(0));
    if (type == 3) break;
    if (type == 0 || type == 5) continue;
    if (type == 4) {
      if (note) note("type4 in font error");
      continue;
    }
    const QByteArrayView segment = resource.data.sliced(2);
    // Distinct resources never add up to more than the fork; shared ones could.
    if (pfb.size() + segment.size() + 6 > fork.size()) {
      throw FormatError(QStringLiteral("POST resources share their data"));
    }
    // Each segment gets six bytes in front: 0x80, its type and its length in little-endian order.
    // A text segment of 300 bytes starts 80 01 2C 01 00 00.
    pfb.append(char(0x80)).append(char(type));
    char length[4];
    qToLittleEndian<quint32>(quint32(segment.size()), length);
    pfb.append(length, 4).append(segment.data(), segment.size());
  }
  // The end marker is added here for every font, whether a type 3 resource stopped the loop or the
  // resources ran out.
  pfb.append(char(0x80)).append(char(0x03));
  return pfb;
}

QByteArrayView pictureOfPictFile(QByteArrayView file, const QString& path) {
  static constexpr char opening[] = {0x00, 0x11, 0x02, char(0xFF), 0x0C};
  const QByteArrayView head = file.first(std::min<qsizetype>(file.size(), 1000));
  const qsizetype at = head.indexOf(QByteArrayView(opening, sizeof opening));
  // Covers both a missing opening (-1) and one too near the start to have the 8-byte frame
  // rectangle before it.
  if (at < 8) throw FormatError(formatText("pict file %s has wrong format ", path));
  return file.sliced(at - 8);
}

QByteArray pictResourceFork(QByteArrayView picture) {
  constexpr std::uint32_t dataOffset = 256;
  constexpr std::uint32_t mapLength = 50;
  const auto length = std::uint32_t(picture.size());
  QByteArray header;
  appendBig32(header, dataOffset);
  // The 6 counts the 32-bit resource length and the 16-bit word before the picture. For 100
  // picture bytes the data area takes 106, the map starts at 362 and the fork ends at 412.
  appendBig32(header, dataOffset + length + 6);
  appendBig32(header, length + 6);
  appendBig32(header, mapLength);

  QByteArray fork = header;
  fork.resize(dataOffset, '\0');
  appendBig32(fork, length + 2);
  // This word holds only the low 16 bits, so 70,000 picture bytes give 4,466; the 32-bit length
  // before it carries the full size.
  appendBig16(fork, std::uint16_t(length + 2));
  fork.append(picture.data(), picture.size());
  fork.append(header);
  appendBig32(fork, 0);   // next map
  appendBig16(fork, 0);   // file reference
  appendBig16(fork, 0);   // attributes
  // Counted from the map's start: the 16-byte header copy and 12 bytes of fields come first.
  appendBig16(fork, 28);  // type list offset
  // The name list offset equals mapLength, so the list is empty and starts where the map ends.
  appendBig16(fork, 50);  // name list offset
  appendBig16(fork, 0);   // one type
  fork.append("PICT", 4);
  appendBig16(fork, 0);   // one resource
  // Counted from the type count: 2 bytes for the count and 8 for the single type entry.
  appendBig16(fork, 10);  // its reference list
  appendBig16(fork, 256);
  appendBig16(fork, 0xFFFF);  // no name
  appendBig32(fork, 0);       // attributes 0, data offset 0
  appendBig32(fork, 0);       // handle
  return fork;
}

}  // namespace platform::streams
