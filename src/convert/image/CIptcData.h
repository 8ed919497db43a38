// The IPTC record that Photoshop and other tools keep in a JPEG file (the
// "Photoshop 3.0" segment, image resource 0x0404), its datasets of record 2
// stored as XMP properties of the caller's metadata object.
//
// Nothing is reported: a file that is no JPEG, a missing segment or
// resource and a malformed dataset end the reading with what was stored so
// far. Every read stays inside the file's bytes.
#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace image {

class CImageMeta;

class CIptcData {
 public:
  // The target is the caller's; it must outlive the reading.
  void setXmpTarget(CImageMeta* meta) { meta_ = meta; }

  // 1 when the file was a JPEG file that could be read whole, else 0.
  int readJpegBytes(QByteArrayView file);

  qint64 fileLength() const { return fileLength_; }

 private:
  // The resource's data (the low 16 bits of its size, within the segment);
  // null when the segment has none.
  static QByteArrayView findResource(QByteArrayView segment);
  void parseIptc(QByteArrayView resource);
  void store(std::uint8_t dataset, QByteArrayView value);

  CImageMeta* meta_ = nullptr;
  qint64 fileLength_ = 0;
  bool utf8_ = false;
};

}  // namespace image
