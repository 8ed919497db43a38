/*
 * Finds the IPTC resource in the Photoshop segments of a JPEG file and turns its datasets into XMP
 * properties. readJpegBytes hands each such segment to findResource, parseIptc walks the datasets
 * found there, and store picks the property for each one and writes it through addMetaText. The
 * target must be set before reading, or the values are dropped. The views passed along point into
 * the caller's file bytes, which must stay alive for the whole call.
 */
#include "convert/image/CIptcData.h"

#include "convert/image/ByteCursor.h"
#include "convert/image/CImageMeta.h"
#include "convert/image/JpegSegments.h"


namespace image {

namespace {

// `ns` points to the namespace variable, not to its text: the variables are defined in another
// source file, so their addresses can stand in a constexpr table but their values cannot.
struct DatasetProperty {
  std::uint8_t dataset;
  const char* const* ns;
  const char* name;
  bool append;
};

// Rows with true gather repeated datasets as array items; in the others a later dataset replaces
// the earlier value.
constexpr DatasetProperty datasetTable[] = {
    {4, &iptcCoreNamespace, "Iptc4xmpCore:IntellectualGenre", false},
    {5, &dcNamespace, "dc:title", false},
    {10, &photoshopNamespace, "photoshop:Urgency", false},
    {12, &iptcCoreNamespace, "Iptc4xmpCore:SubjectCode", false},
    {15, &photoshopNamespace, "photoshop:Category", false},
    {20, &photoshopNamespace, "photoshop:SupplementalCategories", true},
    {25, &dcNamespace, "dc:subject", true},
    {40, &photoshopNamespace, "photoshop:Instructions", false},
    {55, &photoshopNamespace, "photoshop:DateCreated", false},
    {80, &dcNamespace, "dc:creator", true},
    {85, &photoshopNamespace, "photoshop:AuthorsPosition", false},
    {90, &photoshopNamespace, "photoshop:City", false},
    {92, &iptcCoreNamespace, "Iptc4xmpCore:Location", false},
    {95, &photoshopNamespace, "photoshop:State", false},
    {100, &iptcCoreNamespace, "Iptc4xmpCore:CountryCode", false},
    {101, &photoshopNamespace, "photoshop:Country", false},
    {103, &photoshopNamespace, "photoshop:TransmissionReference", false},
    {105, &photoshopNamespace, "photoshop:Headline", false},
    {110, &photoshopNamespace, "photoshop:Credit", false},
    {115, &photoshopNamespace, "photoshop:Source", false},
    {116, &dcNamespace, "dc:rights", false},
    {120, &dcNamespace, "dc:description", false},
    {122, &photoshopNamespace, "photoshop:CaptionWriter", false},
};

constexpr std::uint8_t tagMarker = 0x1C;
constexpr std::uint8_t applicationRecord = 2;
constexpr std::uint8_t envelopeRecord = 1;
constexpr std::uint8_t recordVersion = 0;
constexpr std::uint8_t codedCharacterSet = 90;
// ISO 2022's designation of UTF-8.
const QByteArrayView utf8Designation("\x1B%G", 3);

}  // namespace

int CIptcData::readJpegBytes(QByteArrayView file) {
  if (file.size() < 11 || !isJpeg(file)) return 0;
  fileLength_ = file.size();
  const QByteArrayView photoshop("Photoshop 3.0");
  forEachJpegSegment(file, [&](std::uint8_t, QByteArrayView data) {
    if (data.startsWith(photoshop)) {
      const QByteArrayView resource = findResource(data);
      if (!resource.isNull()) parseIptc(resource);
    }
    return true;
  });
  return 1;
}

QByteArrayView CIptcData::findResource(QByteArrayView segment) {
  const QByteArrayView signature("8BIM\x04\x04", 6);
  const qsizetype at = segment.indexOf(signature);
  if (at < 0) return {};
  ByteCursor cursor(segment, true);
  cursor.seek(at + signature.size());
  std::uint8_t nameLength = 0;
  std::uint32_t size = 0;
  // An empty name skips 1 byte of padding (1 + 0 + 1 = 2), a name of 3 none (1 + 3 = 4), a name of
  // 4 one (1 + 4 + 1 = 6).
  QByteArrayView data;
  // The name's length byte and the name make an even number of bytes.
  if (!cursor.readByte(nameLength) || !cursor.skip(nameLength + ((1 + nameLength) % 2)) || !cursor.readDword(size)) {
    return {};
  }
  // A size beyond the segment's end is cut to what remains: 500 declared with 300 left gives 300.
  const std::int64_t length = std::min<std::int64_t>(size & 0xFFFF, cursor.remaining());
  cursor.take(length, data);
  return data;
}

void CIptcData::parseIptc(QByteArrayView resource) {
  ByteCursor cursor(resource, true);
  // The sizes are signed, so a resource of less than 3 bytes gives a limit of 0 or below and the
  // loop never starts.
  while (cursor.position() < resource.size() - 2) {
    std::uint8_t marker = 0, record = 0, dataset = 0;
    std::uint16_t length = 0;
    QByteArrayView value;
    if (!cursor.readByte(marker) || !cursor.readByte(record) || !cursor.readByte(dataset) ||
        !cursor.readShort(length) || marker != tagMarker || !cursor.take(length, value)) {
      return;
    }
    // Values are decoded as they arrive, so this affects only the datasets that follow it. Any
    // other character set turns UTF-8 off again.
    if (record == envelopeRecord && dataset == codedCharacterSet) utf8_ = value == utf8Designation;
    if (record != applicationRecord || value.isEmpty()) continue;
    store(dataset, value);
  }
}

void CIptcData::store(std::uint8_t dataset, QByteArrayView value) {
  if (dataset == recordVersion || !meta_) return;
  const QString text = utf8_ ? QString::fromUtf8(value) : QString();
  auto add = [&](const char* ns, const char* name, bool append) {
    if (utf8_) {
      addMetaText(*meta_, ns, name, text, append);
    } else {
      addMetaText(*meta_, ns, name, value, append);
    }
  };
  for (const DatasetProperty& row : datasetTable) {
    if (row.dataset == dataset) return add(*row.ns, row.name, row.append);
  }
  // A dataset without a row keeps its number in the name: 7 becomes "Iptc4xmpCore:IptcCode7".
  add(iptcCoreNamespace, QStringLiteral("Iptc4xmpCore:IptcCode%1").arg(dataset).toLatin1().constData(), false);
}

}  // namespace image
