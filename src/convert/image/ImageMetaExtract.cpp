/*
 * Collects the metadata of one image file in a new CImageMeta. extractGdiplusMeta goes through the
 * file's property items: those with a table row are written by writePropertyItem, the Photoshop
 * layer data goes to applyPhotoshopLayers, and the rest are only traced. The IPTC record is read
 * last, so where it sets a property that a tag has already written, the IPTC value replaces it.
 */
#include "convert/image/ImageMetaExtract.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/image/CIptcData.h"
#include "convert/image/MetaPropertyTable.h"
#include "convert/image/PsdDataBlock.h"

#include <algorithm>

namespace image {

namespace {

constexpr std::uint16_t photoshopDataTag = 37724;
constexpr int userMaskChannel = -2;
constexpr int transparencyChannel = -1;

// Numbers in a row: only the last one remains, so only the last one is written.
std::int64_t lastNumber(const PropertyItem& item) {
  // The count must be at least 1, since 0 would wrap round to the largest index; writePropertyItem
  // returns early for empty items.
  const std::uint32_t last = item.count - 1;
  switch (item.type) {
    case typeByte: return std::uint8_t(item.value[qsizetype(last)]);
    case typeShort: return item.shortAt(last);
    case typeLong: return item.longAt(last);
    default: return std::int32_t(item.longAt(last));
  }
}

QString lastRational(const PropertyItem& item) {
  // Each rational takes two longs, so with a count of 3 the last one is at positions 4 and 5. The
  // fraction is written unreduced, and a denominator of 0 stays as it is.
  const std::uint32_t last = item.count - 1;
  const std::uint32_t numerator = item.longAt(last * 2);
  const std::uint32_t denominator = item.longAt(last * 2 + 1);
  if (item.type == typeRational) return QStringLiteral("%1/%2").arg(numerator).arg(denominator);
  return QStringLiteral("%1/%2").arg(std::int32_t(numerator)).arg(std::int32_t(denominator));
}

// The bytes as decimal numbers separated by blanks; no longer than a text
// property can hold.
QString byteList(const PropertyItem& item) {
  QString text;
  // The length is tested before a number is added, so the text may run a few characters over the
  // limit; addMetaText makes the exact cut.
  for (qsizetype i = 0; i < item.value.size() && text.size() <= CImageMeta::maxTextBytes; ++i) {
    if (i) text += QLatin1Char(' ');
    text += QString::number(std::uint8_t(item.value[i]));
  }
  return text;
}

void applyPhotoshopLayers(CImageMeta& meta, QByteArrayView value, ArgbBitmap* pixels) {
  try {
    CPsdDataBlock block(value);
    block.parse();
    // Checked only after parsing, so that errors in the layer data are recorded even without a
    // picture.
    if (!pixels) return;
    // The user mask wins over the transparency channel when both exist; 0 stands for neither.
    const int channel = block.hasChannel(userMaskChannel)      ? userMaskChannel
                        : block.hasChannel(transparencyChannel) ? transparencyChannel
                                                                : 0;
    if (channel == 0) return;
    if (block.applyChannelAsAlpha(channel, *pixels)) {
      meta.setMask();
    } else {
      meta.setErrorText(block.errorText());
    }
  } catch (const CWException& e) {
    meta.setErrorText(e.message());
  }
}

}  // namespace

void writePropertyItem(CImageMeta& meta, const PropertyItem& item) {
  const MetaProperty* row = findMetaProperty(item.id);
  if (!row || item.count == 0) return;
  const char* ns = *row->ns;
  QString text;
  QString error;
  bool written = true;
  switch (item.type) {
    case typeByte:
    case typeShort:
    case typeLong:
    case typeSignedLong:
      written = meta.setPropertyInt(ns, row->name, lastNumber(item), &error);
      break;
    case typeAscii: {
      // The text ends at the first NUL; without one the whole value is taken.
      const qsizetype end = item.value.indexOf('\0');
      addMetaText(meta, ns, row->name, end < 0 ? item.value : item.value.first(end), false);
      return;
    }
    case typeRational:
    case typeSignedRational:
      addMetaText(meta, ns, row->name, lastRational(item), false);
      return;
    case typeUndefined:
      addMetaText(meta, ns, row->name, byteList(item), false);
      return;
    default:
      debugLog("Extract medata received %i", int(item.type));
      return;
  }
  if (!written) debugLog("extractGdiplusMeta %hs %hs %hs error %hs", ns, row->name, text, error);
}

std::unique_ptr<CImageMeta> extractGdiplusMeta(QByteArrayView file, ArgbBitmap* pixels) {
  auto meta = std::make_unique<CImageMeta>();
  for (const PropertyItem& item : readImageProperties(file)) {
    if (findMetaProperty(item.id)) {
      writePropertyItem(*meta, item);
    } else if (item.id == photoshopDataTag) {
      applyPhotoshopLayers(*meta, item.value, pixels);
    } else {
      debugLog("extractGdiplusMeta unknown id tag %x type %i length %lu", int(item.id), int(item.type),
               qint64(item.value.size()));
    }
  }
  CIptcData iptc;
  iptc.setXmpTarget(meta.get());
  iptc.readJpegBytes(file);
  return meta;
}

bool hasPhotoshopLayers(QByteArrayView file) {
  const std::vector<PropertyItem> items = readImageProperties(file);
  // Looks for the tag alone and does not parse the layer data, so true does not promise a usable
  // mask.
  return std::any_of(items.begin(), items.end(), [](const PropertyItem& item) { return item.id == photoshopDataTag; });
}

}  // namespace image
