// Photoshop's copy of its layers in a TIFF file (tag 37724, "Adobe Photoshop
// Document Data Block"): the blocks after the header, the layer records of
// the "Layr" blocks and their channels, so that a layer's user mask (-2) or
// transparency (-1) becomes the alpha channel of the picture.
//
// The reader does not copy the data: the bytes must outlive it. Malformed
// data ends parse() with a CWException (fail-now flag); every read stays inside
// its block, and nothing is allocated beyond what the block's bytes hold.
#pragma once

#include "convert/image/ArgbBitmap.h"
#include "convert/image/ByteCursor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace image {

// A four-character tag as a big-endian read of its bytes gives it.
constexpr std::uint32_t psdTag(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

struct psdChannelStruct {
  std::int16_t id = 0;  // 0, 1, 2 ... colour, -1 transparency, -2 user mask
  std::uint32_t length = 0;  // of the image data, without the compression code
  std::uint16_t compression = 0;  // 1 run-length, anything else raw
  QByteArrayView data;
};

struct psdRect {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
};

struct psdLayerStruct {
  psdRect rect;
  std::vector<psdChannelStruct> channels;
  std::uint8_t opacity = 0;
  std::uint8_t clipping = 0;
  std::uint8_t flags = 0;
  bool hasMask = false;
  psdRect mask;
  std::uint8_t maskDefaultColour = 0;
  std::uint8_t maskFlags = 0;
  QByteArray name;
};

class CPsdBlock {
 public:
  enum Kind { documentBlock = 0, layerInformation = 1, otherBlock = 2 };

  CPsdBlock(Kind kind, QByteArrayView data, bool bigEndian) : kind_(kind), cursor_(data, bigEndian) {}
  virtual ~CPsdBlock() = default;
  CPsdBlock(const CPsdBlock&) = delete;
  CPsdBlock& operator=(const CPsdBlock&) = delete;

  virtual void parse() {}
  Kind kind() const { return kind_; }
  bool bigEndianNumbers() const { return cursor_.bigEndian(); }

 protected:
  // Each read throws "Error reading ..." with the position and the length
  // when it would pass the end of the block.
  std::uint32_t readDword();
  std::uint16_t readShort();
  std::uint8_t readByte();
  std::int32_t readLong() { return std::int32_t(readDword()); }
  void skip(std::int64_t count);
  void seek(std::int64_t position);

  Kind kind_;
  ByteCursor cursor_;
};

class CPsdLayerBlock : public CPsdBlock {
 public:
  CPsdLayerBlock(QByteArrayView data, bool bigEndian) : CPsdBlock(layerInformation, data, bigEndian) {}
  void parse() override;

  const std::vector<psdLayerStruct>& layers() const { return layers_; }

 private:
  psdRect readRect();
  void readRecord(psdLayerStruct& layer);
  void readChannelData(psdLayerStruct& layer);

  std::int16_t layerCount_ = 0;
  std::vector<psdLayerStruct> layers_;
};

class CPsdDataBlock : public CPsdBlock {
 public:
  static constexpr qsizetype headerLength = 36;

  explicit CPsdDataBlock(QByteArrayView data) : CPsdBlock(documentBlock, data, false), data_(data) {}
  // The reader keeps a view: a temporary would be gone before it is read.
  explicit CPsdDataBlock(QByteArray&&) = delete;
  void parse() override;

  bool hasChannel(int channelId) const;
  // Writes the channel into the alpha byte of every pixel (0 outside the
  // channel's rectangle); false with the error text set when it could not.
  bool applyChannelAsAlpha(int channelId, ArgbBitmap& bitmap);
  // Unpacks the channel into a buffer of `width` x `height` bytes, clipped.
  bool copyChannel(int channelId, std::uint8_t* buffer, int width, int height) const;

  // Empty until a bitmap operation failed; never cleared after that.
  const QString& errorText() const { return errorText_; }
  const std::vector<std::unique_ptr<CPsdBlock>>& blocks() const { return blocks_; }

 private:
  QByteArrayView data_;
  QString errorText_;
  std::vector<std::unique_ptr<CPsdBlock>> blocks_;
};

}  // namespace image
