// The 60-byte AFP information block, the content of a file's AFP_AfpInfo
// stream: signature "AFP\0", version 0x00010000 (little-endian), and the 32
// bytes of Finder information (file type at 16, creator at 20).
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace platform::streams {

class AfpInfo {
 public:
  static constexpr qsizetype size = 60;
  static constexpr qsizetype finderInfoOffset = 16;
  static constexpr qsizetype finderInfoSize = 32;

  // A new block: zeros, signature and version.
  AfpInfo();
  // The first 60 bytes of a stream as they are (shorter: padded with zeros).
  static AfpInfo fromBytes(QByteArrayView bytes);

  const QByteArray& bytes() const { return bytes_; }
  QByteArray finderInfo() const { return bytes_.mid(finderInfoOffset, finderInfoSize); }
  // Copies up to 32 bytes of Finder information in.
  void setFinderInfo(QByteArrayView finderInfo);
  QByteArray fileType() const { return bytes_.mid(finderInfoOffset, 4); }
  QByteArray creator() const { return bytes_.mid(finderInfoOffset + 4, 4); }
  void setFileType(QByteArrayView type) { setCode(finderInfoOffset, type); }
  void setCreator(QByteArrayView creator) { setCode(finderInfoOffset + 4, creator); }

 private:
  void setCode(qsizetype at, QByteArrayView code);
  QByteArray bytes_;
};

}  // namespace platform::streams
