// Gathers an image file's metadata into one XMP packet: its EXIF, GPS and
// TIFF tags by the property table, the transparency of its Photoshop layers
// (tag 37724) and its IPTC record.
#pragma once

#include "convert/image/ArgbBitmap.h"
#include "convert/image/CImageMeta.h"
#include "convert/image/PropertyItems.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

namespace image {

// Never throws: failures are traced or kept in the object. `pixels` is the
// decoded picture, whose alpha the Photoshop layer data may replace; without
// it the layer data is still read (and its errors kept), but nothing applied.
std::unique_ptr<CImageMeta> extractGdiplusMeta(QByteArrayView file, ArgbBitmap* pixels);

// Whether the file carries Photoshop layer data, which may give the
// picture its transparency.
bool hasPhotoshopLayers(QByteArrayView file);

// Writes one property item into the packet by its row of the table.
void writePropertyItem(CImageMeta& meta, const PropertyItem& item);

}  // namespace image
