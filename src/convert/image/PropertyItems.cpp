/*
 * Gathers the tags of a TIFF structure, which is either the file itself or the Exif segment of a
 * JPEG, into one flat list. readTiffProperties() settles the byte order from the signature, then
 * has one TiffWalk read the first directory, the EXIF directory and the GPS directory, in that
 * order. Damage ends or thins the list instead of raising an error, so what was read before it is
 * kept.
 */
#include "convert/image/PropertyItems.h"

#include "convert/image/ByteCursor.h"
#include "convert/image/JpegSegments.h"

#include <set>

namespace image {

namespace {

constexpr std::uint16_t exifPointer = 0x8769;
constexpr std::uint16_t gpsPointer = 0x8825;
constexpr std::uint16_t interoperabilityPointer = 0xA005;

class TiffWalk {
 public:
  TiffWalk(QByteArrayView tiff, bool bigEndian) : tiff_(tiff), bigEndian_(bigEndian) {}

  // Reads the directory at `offset` (once); returns the offsets of its
  // EXIF and GPS sub-directories (0: none).
  void readDirectory(std::uint32_t offset, std::uint32_t* exif, std::uint32_t* gps) {
    // Two pointers to the same offset would otherwise list its entries twice.
    if (!visited_.insert(offset).second) return;
    ByteCursor cursor(tiff_, bigEndian_);
    std::uint16_t entries = 0;
    if (!cursor.seek(offset) || !cursor.readShort(entries)) return;
    for (int i = 0; i < entries; ++i) {
      QByteArrayView entry;
      // A directory cut short keeps the entries already read.
      if (!cursor.take(12, entry)) return;
      readEntry(entry, exif, gps);
    }
  }

  std::vector<PropertyItem> items;

 private:
  void readEntry(QByteArrayView entry, std::uint32_t* exif, std::uint32_t* gps) {
    PropertyItem item;
    item.id = readShortAt(entry.data(), bigEndian_);
    item.type = readShortAt(entry.data() + 2, bigEndian_);
    item.count = readDwordAt(entry.data() + 4, bigEndian_);
    item.bigEndian = bigEndian_;
    const std::uint32_t inPlace = readDwordAt(entry.data() + 8, bigEndian_);
    // Pointers steer the walk and never become items. A null `exif` or `gps` means that a pointer
    // found at this level is ignored.
    if (item.id == exifPointer || item.id == gpsPointer) {
      if (exif && item.id == exifPointer) *exif = inPlace;
      if (gps && item.id == gpsPointer) *gps = inPlace;
      return;
    }
    if (item.id == interoperabilityPointer) return;
    const int size = propertyTypeSize(item.type);
    if (size == 0) return;
    // Computed in 64 bits: 0x20000000 rationals of 8 bytes make 2^32, which would wrap to 0 in 32
    // bits and pass as a short value.
    const std::uint64_t length = std::uint64_t(item.count) * size;
    // Values of up to four bytes sit in the entry itself: two shorts do, three shorts (6 bytes)
    // are found at the offset instead.
    if (length <= 4) {
      item.value = entry.sliced(8, qsizetype(length));
    } else {
      // The offset is checked first, so the subtraction cannot go below zero.
      if (inPlace > std::uint64_t(tiff_.size()) || length > std::uint64_t(tiff_.size()) - inPlace) return;
      item.value = tiff_.sliced(qsizetype(inPlace), qsizetype(length));
    }
    items.push_back(item);
  }

  QByteArrayView tiff_;
  bool bigEndian_;
  std::set<std::uint32_t> visited_;
};

}  // namespace

// `index` counts values, not bytes, and is not checked here: the caller keeps it within the item's
// value.
std::uint16_t PropertyItem::shortAt(std::uint32_t index) const { return readShortAt(value.data() + index * 2, bigEndian); }

std::uint32_t PropertyItem::longAt(std::uint32_t index) const { return readDwordAt(value.data() + index * 4, bigEndian); }

int propertyTypeSize(std::uint16_t type) {
  switch (type) {
    case typeByte:
    case typeAscii:
    case typeSignedByte:
    case typeUndefined: return 1;
    case typeShort:
    case typeSignedShort: return 2;
    case typeLong:
    case typeSignedLong:
    case typeFloat: return 4;
    case typeRational:
    case typeSignedRational:
    case typeDouble: return 8;
    // Size 0 marks an unknown type, whose entry readEntry() drops because its length cannot be
    // told.
    default: return 0;
  }
}

std::vector<PropertyItem> readTiffProperties(QByteArrayView tiff) {
  if (tiff.size() < 8) return {};
  bool bigEndian = false;
  // The length is spelled out because the signature contains a zero byte, where a plain C string
  // would end.
  if (tiff.first(4) == QByteArrayView("MM\0*", 4)) {
    bigEndian = true;
  } else if (tiff.first(4) != QByteArrayView("II*\0", 4)) {
    return {};
  }
  TiffWalk walk(tiff, bigEndian);
  std::uint32_t exif = 0, gps = 0;
  walk.readDirectory(readDwordAt(tiff.data() + 4, bigEndian), &exif, &gps);
  // The GPS pointer may stand in either directory, so GPS is read last; one found in the EXIF
  // directory replaces the first.
  if (exif) walk.readDirectory(exif, nullptr, &gps);
  if (gps) walk.readDirectory(gps, nullptr, nullptr);
  return std::move(walk.items);
}

std::vector<PropertyItem> readImageProperties(QByteArrayView file) {
  if (!isJpeg(file)) return readTiffProperties(file);
  constexpr std::uint8_t app1 = 0xE1;
  const QByteArrayView exifHeader("Exif\0\0", 6);
  std::vector<PropertyItem> items;
  forEachJpegSegment(file, [&](std::uint8_t marker, QByteArrayView data) {
    if (marker != app1 || !data.startsWith(exifHeader)) return true;
    // Offsets in the TIFF data count from its own first byte, so the six header bytes must be cut
    // off.
    items = readTiffProperties(data.sliced(exifHeader.size()));
    return false;
  });
  return items;
}

}  // namespace image
