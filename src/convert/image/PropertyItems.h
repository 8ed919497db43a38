// The tags of an image file as property items (id, type, count, value
// bytes): the main directory of a TIFF file, or of the EXIF block of a JPEG
// file, with its EXIF and GPS sub-directories. The values are views into the
// file's bytes (no copies), read in the file's byte order.
#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace image {

enum PropertyType : std::uint16_t {
  typeByte = 1,
  typeAscii = 2,
  typeShort = 3,
  typeLong = 4,
  typeRational = 5,
  typeSignedByte = 6,
  typeUndefined = 7,
  typeSignedShort = 8,
  typeSignedLong = 9,
  typeSignedRational = 10,
  typeFloat = 11,
  typeDouble = 12,
};

struct PropertyItem {
  std::uint16_t id = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;  // values of the type
  QByteArrayView value;  // count x the type's size
  bool bigEndian = false;

  std::uint16_t shortAt(std::uint32_t index) const;
  std::uint32_t longAt(std::uint32_t index) const;  // 32-bit values and halves of rationals
};

// Bytes per value of a type; 0 for a type no file should carry.
int propertyTypeSize(std::uint16_t type);

// The items of a TIFF structure ("II*\0" or "MM\0*"), directories in the
// order main, EXIF, GPS and entries in file order. The pointer tags of the
// sub-directories are not items. Entries whose type is unknown or whose
// value lies outside the bytes are left out; a directory is read once, so
// pointers that loop end there.
std::vector<PropertyItem> readTiffProperties(QByteArrayView tiff);

// The items of a file: a TIFF file's own, a JPEG file's from its EXIF
// segment ("Exif\0\0" in APP1); none for other files.
std::vector<PropertyItem> readImageProperties(QByteArrayView file);

}  // namespace image
