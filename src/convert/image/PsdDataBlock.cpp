/*
 * Walks the tagged blocks behind a fixed header, keeps the layer records among them, and unpacks
 * one channel of a chosen layer into a picture-sized buffer or a bitmap's alpha bytes. The
 * document block hands each block its own slice of the bytes, so a nested read cannot run into the
 * next one. Layer blocks store views of their channel data, and these are unpacked only when a
 * channel is asked for. The queries find nothing before parse() has run. Broken structure throws
 * during parsing, while broken channel data shows later as a false result.
 */
#include "convert/image/PsdDataBlock.h"

#include "app/CWException.h"
#include "convert/image/PackBits.h"

#include <algorithm>
#include <cstring>

namespace image {

namespace {

// The text has 35 characters; with its closing zero byte it fills the 36 bytes that parse()
// compares.
constexpr char header[CPsdDataBlock::headerLength + 1] = "Adobe Photoshop Document Data Block";
// Both tags are compared with numbers read in the block's own byte order: little-endian data
// stores 8BIM as MIB8, which reads back as the same value.
constexpr std::uint32_t layerKey = psdTag("Layr");
constexpr std::uint32_t blendSignature = psdTag("8BIM");
// A run-length row of n bytes needs at least 2 bytes per 128 of them.
constexpr std::int64_t maxRowExpansion = 64;

// Copies one row of a channel into the buffer row, clipped on both sides.
struct RowTarget {
  std::uint8_t* row = nullptr;  // null: the row lies outside the buffer
  std::int64_t windowStart = 0;  // first channel column that is visible
  std::int64_t windowSize = 0;
};

// For left -3, 10 columns and a buffer 5 wide, first is 0 and last is 5, so the window starts at
// channel column 3 and is 5 long. Without any overlap the row stays null.
RowTarget rowTarget(std::uint8_t* buffer, int width, int height, const psdRect& rect, std::int64_t r,
                    std::int64_t columns) {
  const std::int64_t y = std::int64_t(rect.top) + r;
  if (y < 0 || y >= height) return {};
  const std::int64_t first = std::max<std::int64_t>(rect.left, 0);
  const std::int64_t last = std::min<std::int64_t>(std::int64_t(rect.left) + columns, width);
  if (last <= first) return {};
  return {buffer + y * width + first, first - rect.left, last - first};
}

// False means the data is too short for the rectangle; rows unpacked before that stay in the
// buffer. An empty rectangle counts as success and writes nothing.
bool unpackChannel(const psdChannelStruct& channel, const psdRect& rect, std::uint8_t* buffer, int width, int height,
                   bool bigEndian) {
  const std::int64_t rows = std::int64_t(rect.bottom) - rect.top;
  const std::int64_t columns = std::int64_t(rect.right) - rect.left;
  if (rows <= 0 || columns <= 0) return true;
  const QByteArrayView data = channel.data;
  if (channel.compression == 1) {
    // Run-length data opens with a 16-bit byte count for each row. The width is bounded before
    // anything is unpacked: 10 bytes allow at most 768 columns.
    if (rows * 2 > data.size() || columns > maxRowExpansion * data.size() + 128) return false;
    std::int64_t at = rows * 2;
    for (std::int64_t r = 0; r < rows; ++r) {
      const std::int64_t count = readShortAt(data.data() + r * 2, bigEndian);
      if (count > data.size() - at) return false;
      const RowTarget target = rowTarget(buffer, width, height, rect, r, columns);
      if (target.row) {
        unpackBits(data.sliced(qsizetype(at), qsizetype(count)), columns, target.windowStart, target.row,
                   target.windowSize);
      }
      at += count;
    }
    return true;
  }
  // Dividing avoids the overflow that rows * columns could reach. With 10 bytes and 4 columns, 10
  // / 4 gives 2, so a third row is refused.
  if (rows > data.size() / columns) return false;
  for (std::int64_t r = 0; r < rows; ++r) {
    const RowTarget target = rowTarget(buffer, width, height, rect, r, columns);
    if (target.row) std::memcpy(target.row, data.data() + r * columns + target.windowStart, std::size_t(target.windowSize));
  }
  return true;
}

// Searches from the end, so of two channels with the same id the later one is taken.
const psdChannelStruct* findChannel(const psdLayerStruct& layer, int channelId) {
  for (auto c = layer.channels.rbegin(); c != layer.channels.rend(); ++c) {
    if (c->id == channelId) return &*c;
  }
  return nullptr;
}

bool isBackground(const QByteArray& name) { return name.compare("background ", Qt::CaseInsensitive) == 0; }

}  // namespace

std::uint32_t CPsdBlock::readDword() {
  const qsizetype at = cursor_.position();
  std::uint32_t value = 0;
  if (!cursor_.readDword(value)) throwFail("Error reading DWORD %lu %lu", qint64(at), qint64(cursor_.size()));
  return value;
}

std::uint16_t CPsdBlock::readShort() {
  const qsizetype at = cursor_.position();
  std::uint16_t value = 0;
  if (!cursor_.readShort(value)) throwFail("Error reading short %lu %lu", qint64(at), qint64(cursor_.size()));
  return value;
}

std::uint8_t CPsdBlock::readByte() {
  const qsizetype at = cursor_.position();
  std::uint8_t value = 0;
  if (!cursor_.readByte(value)) throwFail("Error reading byte %lu %lu", qint64(at), qint64(cursor_.size()));
  return value;
}

void CPsdBlock::skip(std::int64_t count) {
  if (!cursor_.skip(count)) throwFail("Error reading byte %lu %lu", qint64(cursor_.position()), qint64(cursor_.size()));
}

void CPsdBlock::seek(std::int64_t position) {
  if (!cursor_.seek(position)) throwFail("Error reading byte %lu %lu", qint64(position), qint64(cursor_.size()));
}

void CPsdLayerBlock::parse() {
  // Widened to int before abs(), -32768 becomes 32768 without overflow. A count of 0 still reads
  // one record.
  layerCount_ = std::int16_t(readShort());
  // A negative count says the first alpha channel holds the merged
  // transparency; the layers are as many as its magnitude.
  const int count = std::max(1, std::abs(int(layerCount_)));
  // Every record is read before it is stored, so the table grows only as
  // far as the block's bytes hold records.
  for (int i = 0; i < count; ++i) {
    psdLayerStruct layer;
    readRecord(layer);
    layers_.push_back(std::move(layer));
  }
  // The channel data starts behind the last record and follows the order of the records, so it
  // needs a second pass.
  for (psdLayerStruct& layer : layers_) readChannelData(layer);
}

psdRect CPsdLayerBlock::readRect() {
  psdRect rect;
  rect.top = readLong();
  rect.left = readLong();
  rect.bottom = readLong();
  rect.right = readLong();
  return rect;
}

void CPsdLayerBlock::readRecord(psdLayerStruct& layer) {
  layer.rect = readRect();
  const auto channelCount = std::int16_t(readShort());
  for (int c = 0; c < channelCount; ++c) {
    psdChannelStruct channel;
    channel.id = std::int16_t(readShort());
    channel.length = readDword();
    layer.channels.push_back(channel);
  }
  const std::uint32_t signature = readDword();
  if (signature != blendSignature) throwFail("Illegal blend mode signature %x", signature);
  readDword();  // the blend mode key
  layer.opacity = readByte();
  layer.clipping = readByte();
  layer.flags = readByte();
  readByte();
  const std::uint32_t extraLength = readDword();
  // The end is fixed before the variable parts are read; the final seek then lands on the next
  // record, however much the mask, the skipped section and the name took up.
  const std::int64_t extraEnd = cursor_.position() + std::int64_t(extraLength);
  const std::uint32_t maskLength = readDword();
  if (maskLength != 0) {
    layer.hasMask = true;
    layer.mask = readRect();
    layer.maskDefaultColour = readByte();
    layer.maskFlags = readByte();
    // The rectangle and the two bytes make 18, so a mask length of 20 skips 2 more; lengths below
    // 18 skip nothing.
    skip(std::max<std::int64_t>(0, std::int64_t(maskLength) - 18));
  }
  skip(readDword());
  const std::uint8_t nameLength = readByte();
  QByteArrayView name;
  if (!cursor_.take(nameLength, name)) throwFail("Error reading byte %lu %lu", qint64(cursor_.position()), qint64(cursor_.size()));
  layer.name = name.toByteArray();
  seek(extraEnd);
}

void CPsdLayerBlock::readChannelData(psdLayerStruct& layer) {
  for (psdChannelStruct& channel : layer.channels) {
    channel.compression = readShort();
    // The recorded length includes the 2-byte compression code just read: 1002 becomes 1000, and 0
    // or 1 becomes 0. A second run over the same layer would subtract again.
    channel.length = channel.length >= 2 ? channel.length - 2 : 0;
    const qsizetype at = cursor_.position();
    skip(channel.length);
    channel.data = cursor_.bytes().sliced(at, qsizetype(channel.length));
  }
}

void CPsdDataBlock::parse() {
  if (data_.size() < headerLength) throwFail("Block is too short to be 953c type, len %lu", qint64(data_.size()));
  if (std::memcmp(data_.data(), header, headerLength) != 0) throwFail("Illegal block start");
  seek(headerLength);
  QByteArrayView firstSignature;
  // Signature, key and length take 12 bytes; a shorter remainder at the end is ignored.
  while (cursor_.remaining() >= 12) {
    const QByteArrayView signatureBytes = data_.sliced(cursor_.position(), 4);
    const std::uint32_t signature = readDword();
    if (firstSignature.isNull()) {
      // The first signature decides the byte order, so its raw bytes are compared, and the order
      // is set before key and length are read. MIB8 keeps the constructor's little-endian order.
      if (signatureBytes == QByteArrayView("8BIM")) {
        cursor_.setBigEndian(true);
      } else if (signatureBytes != QByteArrayView("MIB8")) {
        throwFail("Illegal signature %x", signature);
      }
      firstSignature = signatureBytes;
    } else if (signatureBytes != firstSignature) {
      throwFail("Illegal signature %x", signature);
    }
    const std::uint32_t key = readDword();
    const std::uint32_t length = readDword();
    if (length > std::uint64_t(cursor_.remaining())) throwFail("Illegal length in block %lu", qint64(length));
    const QByteArrayView blockData = data_.sliced(cursor_.position(), qsizetype(length));
    auto block = key == layerKey ? std::unique_ptr<CPsdBlock>(new CPsdLayerBlock(blockData, cursor_.bigEndian()))
                                 : std::make_unique<CPsdBlock>(otherBlock, blockData, cursor_.bigEndian());
    blocks_.push_back(std::move(block));
    blocks_.back()->parse();
    // Blocks are padded to multiples of 4 from the start of the data: 5 bytes at position 48 end
    // at 53, and the next block begins at 56. The minimum accepts a last block without padding.
    const std::int64_t next = (std::int64_t(cursor_.position()) + length + 3) & ~std::int64_t(3);
    seek(std::min<std::int64_t>(next, data_.size()));
  }
}

// Unlike copyChannel, this does not stop at the background layer, so true does not promise a copy.
bool CPsdDataBlock::hasChannel(int channelId) const {
  for (const auto& block : blocks_) {
    if (block->kind() != layerInformation) continue;
    for (const psdLayerStruct& layer : static_cast<const CPsdLayerBlock&>(*block).layers()) {
      if (findChannel(layer, channelId)) return true;
    }
  }
  return false;
}

bool CPsdDataBlock::copyChannel(int channelId, std::uint8_t* buffer, int width, int height) const {
  for (const auto& block : blocks_) {
    if (block->kind() != layerInformation) continue;
    const auto& layerBlock = static_cast<const CPsdLayerBlock&>(*block);
    const psdLayerStruct* chosen = nullptr;
    const psdChannelStruct* channel = nullptr;
    const auto& layers = layerBlock.layers();
    // Goes from the last record to the first and overwrites the choice at each match. With records
    // A, background, B, C and the channel in A, B and C, the result is B, as the search ends at
    // the background layer.
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
      if (const psdChannelStruct* found = findChannel(*layer, channelId)) {
        chosen = &*layer;
        channel = found;
      }
      if (isBackground(layer->name)) break;
    }
    if (chosen) {
      const psdRect& rect = channelId == -2 ? chosen->mask : chosen->rect;
      return unpackChannel(*channel, rect, buffer, width, height, layerBlock.bigEndianNumbers());
    }
  }
  return false;
}

bool CPsdDataBlock::applyChannelAsAlpha(int channelId, ArgbBitmap& bitmap) {
  // Unpacking into a separate buffer leaves the bitmap untouched when the data fails halfway.
  std::vector<std::uint8_t> alpha(std::size_t(bitmap.width()) * bitmap.height(), 0);
  if (!copyChannel(channelId, alpha.data(), bitmap.width(), bitmap.height())) {
    errorText_ = QStringLiteral("Error decomprerssinhg alpha channel");
  } else {
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        bitmap.pixel(x, y)[ArgbBitmap::alphaByte] = alpha[std::size_t(y) * bitmap.width() + x];
      }
    }
  }
  return errorText_.isEmpty();
}

}  // namespace image
