// A Mac resource fork: a 16-byte header (data area offset, map offset, data
// area length, map length), the resource data (each a 32-bit length and its
// bytes) and the map (type list, reference lists). The view checks every
// offset against the bytes it was given: a fork whose map, type list,
// reference list or resource data lies outside them is refused, never read.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::streams {

struct ResourceEntry {
  std::int16_t id = 0;
  QByteArrayView data;  // the resource's bytes, after its 32-bit length
};

class ResourceForkView {
 public:
  static constexpr qsizetype headerSize = 16;
  // The map's header copy and fields before the type list.
  static constexpr qsizetype mapFieldsSize = 30;

  // Throws FormatError when the header or the map lies outside `fork`. The
  // bytes must outlive the view.
  explicit ResourceForkView(QByteArrayView fork);

  // The resources of the last type entry named `type` (a fork may repeat a
  // type), in reference-list order; none when the type is missing. Throws
  // FormatError for a reference list or resource outside the fork.
  std::vector<ResourceEntry> resources(QByteArrayView type) const;
  bool hasType(QByteArrayView type) const { return findType(type) >= 0; }
  qsizetype size() const { return fork_.size(); }

 private:
  qsizetype findType(QByteArrayView type) const;

  QByteArrayView fork_;
  qsizetype dataOffset_ = 0;
  qsizetype typeList_ = 0;  // offset of the type count in fork_
  qsizetype typeCount_ = 0;
};

// The Type 1 font of the fork's "POST" resources as a PFB file: each
// resource's first byte is its segment type (1 text, 2 binary; 0 and 5 are
// skipped, 3 ends the font, 4 is reported through `note` and skipped), its
// bytes after the first two are the segment. Throws FormatError "No
// postscript resources", or when the segments would exceed the fork's size
// (resources that share their data).
QByteArray postScriptFontToPfb(const ResourceForkView& fork, const std::function<void(const char*)>& note = {});

// The picture of a PICT file (from its frame rectangle, 8 bytes before the
// version-2 opening 00 11 02 FF 0C found within the first 1,000 bytes, to the
// end); throws FormatError "pict file %s has wrong format " when there is none.
QByteArrayView pictureOfPictFile(QByteArrayView file, const QString& path);
// A fork holding `picture` as resource "PICT" 256.
QByteArray pictResourceFork(QByteArrayView picture);

}  // namespace platform::streams
