// Which EXIF, GPS and TIFF tag becomes which XMP property: 88 rows, searched
// from the first (the first row with the id wins). GPS tags have ids of
// their own directory (0x0000 to 0x001A), apart from the others.
#pragma once

#include <array>
#include <cstdint>

namespace image {

struct MetaProperty {
  std::uint16_t id;
  const char* const* ns;  // one of the namespaces of CImageMeta.h
  const char* name;  // with its prefix, as the toolkit takes it
};

extern const std::array<MetaProperty, 88> metaPropertyTable;

// The first row with the id, or null.
const MetaProperty* findMetaProperty(std::uint16_t id);

}  // namespace image
