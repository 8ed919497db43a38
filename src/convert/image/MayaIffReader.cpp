/*
 * Reads a picture stored as nested, tagged chunks: a header chunk gives the size, the channel
 * flags and the tile count, and tile chunks then carry rectangles of colour or depth that are
 * decoded and copied into one image. A Parse object serves a single read and holds the cursor, the
 * stack of open chunks and the header's values. Opening a chunk pushes it; ending it pops it and
 * moves the cursor past it. The order of steps is fixed, since tiles need the image that the
 * header sized. A failed step leaves its code in the reader.
 */
#include "convert/image/MayaIffReader.h"

#include "convert/image/ByteCursor.h"

#include <QFile>

#include <algorithm>

namespace image {

namespace {

// Packs four characters into a number, the first in the highest byte: "FOR4" is 0x464F5234. The
// array size of 5 includes the closing null, so a literal of another length does not compile.
constexpr std::uint32_t tag(const char (&text)[5]) {
  return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16 |
         std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

constexpr std::uint32_t groupTag = tag("FOR4");
constexpr std::uint32_t imageType = tag("CIMG");
constexpr std::uint32_t headerTag = tag("TBHD");
constexpr std::uint32_t tilesType = tag("TBMP");
constexpr std::uint32_t colourTag = tag("RGBA");
constexpr std::uint32_t depthTag = tag("ZBUF");

struct Tile {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// One run-length plane per byte of a pixel, the last byte's plane first; a
// run that would overfill its plane or whose bytes are missing ends the
// plane, and what a plane lacks stays zero.
std::vector<std::uint8_t> decodePlanes(QByteArrayView data, std::int64_t pixels, int bytesPerPixel) {
  std::vector<std::uint8_t> out(std::size_t(pixels * bytesPerPixel), 0);
  qsizetype at = 0;
  for (int plane = 0; plane < bytesPerPixel; ++plane) {
    const int channel = bytesPerPixel - 1 - plane;
    std::int64_t produced = 0;
    while (produced < pixels && at < data.size()) {
      const auto control = std::uint8_t(data[at++]);
      // The low seven bits hold the count less one, the top bit the kind: 0x83 repeats the next
      // byte four times, 0x03 copies the next four bytes.
      const int count = (control & 0x7F) + 1;
      // The control byte is already consumed here, so the next plane starts reading right after
      // it.
      if (produced + count > pixels) break;
      if (control & 0x80) {
        if (at >= data.size()) break;
        const auto value = std::uint8_t(data[at++]);
        for (int i = 0; i < count; ++i) out[std::size_t((produced + i) * bytesPerPixel + channel)] = value;
      } else {
        if (count > data.size() - at) break;
        for (int i = 0; i < count; ++i) {
          out[std::size_t((produced + i) * bytesPerPixel + channel)] = std::uint8_t(data[at + i]);
        }
        at += count;
      }
      produced += count;
    }
  }
  return out;
}

// Raw tiles store each pixel's bytes last first.
std::vector<std::uint8_t> readRaw(QByteArrayView data, std::int64_t pixels, int bytesPerPixel) {
  std::vector<std::uint8_t> out(std::size_t(pixels * bytesPerPixel));
  for (std::int64_t p = 0; p < pixels; ++p) {
    for (int k = 0; k < bytesPerPixel; ++k) {
      // No bounds check: readTile comes here only when the chunk is large enough for every pixel.
      out[std::size_t(p * bytesPerPixel + k)] = std::uint8_t(data[qsizetype(p * bytesPerPixel + bytesPerPixel - 1 - k)]);
    }
  }
  return out;
}

}  // namespace

class MayaIffReader::Parse {
 public:
  Parse(MayaIffReader& reader, QByteArrayView file) : reader_(reader), file_(file), cursor_(file, true) {}

  std::unique_ptr<IffImage> run() {
    Chunk first;
    if (!open(first)) return nullptr;
    // This outer group is never ended, so the chunks opened next are the ones inside it.
    if (!first.group || first.type != imageType) return fail(unexpectedTag);
    Chunk header;
    if (!openTagged(header, [](const Chunk& c) { return c.tag == headerTag; })) return nullptr;
    if (!readHeader()) return nullptr;
    end();
    // Values 0 and 1 both pass; how a tile is decoded depends on its size, not on this field.
    if (compression_ >= 2) return fail(unknownCompression);
    if (!makeImage()) return nullptr;
    Chunk tiles;
    if (!openTagged(tiles, [](const Chunk& c) { return c.group && c.type == tilesType; })) return nullptr;
    if (!readTiles()) return nullptr;
    return std::move(image_);
  }

 private:
  std::nullptr_t fail(int code) {
    reader_.setError(code);
    return nullptr;
  }
  bool refuse(int code) {
    reader_.setError(code);
    return false;
  }

  bool open(Chunk& chunk) {
    // A chunk is pushed only once its header has been read whole, so a failed open leaves the
    // stack as it was.
    if (int(stack_.size()) >= maxOpenChunks) return refuse(tagStackCorrupt);
    chunk.start = cursor_.position();
    if (!cursor_.readDword(chunk.tag) || !cursor_.readDword(chunk.size)) return refuse(cannotRead);
    chunk.group = chunk.tag == groupTag;
    if (chunk.group && !cursor_.readDword(chunk.type)) return refuse(cannotRead);
    stack_.push_back(chunk);
    return true;
  }

  // Ends the innermost chunk: on past its data, aligned to 4 bytes; a chunk
  // that claims more than the file holds leaves the position at the end.
  void end() {
    const Chunk chunk = stack_.back();
    stack_.pop_back();
    std::int64_t next = chunk.start + 8 + std::int64_t(chunk.size) + (chunk.group ? 4 : 0);
    // The file position is rounded up, not the size: a plain chunk at 20 with 33 bytes of data
    // ends at 61, and the next is sought at 64.
    next = (next + 3) & ~std::int64_t(3);
    cursor_.seek(std::min<std::int64_t>(next, file_.size()));
  }

  // Opens chunks, ending each that does not match, until one matches.
  template <class Match>
  bool openTagged(Chunk& chunk, Match match) {
    // The match stays open for the caller. Without one, the search runs to the end of the file,
    // where open fails with cannotRead.
    for (;;) {
      if (!open(chunk)) return false;
      if (match(chunk)) return true;
      end();
    }
  }

  bool readHeader() {
    std::uint16_t skipped = 0;
    // Fields must be read in the file's order; the unused ones are read only to move the cursor
    // on.
    if (!cursor_.readDword(width_) || !cursor_.readDword(height_) || !cursor_.readShort(skipped) ||
        !cursor_.readShort(skipped) || !cursor_.readDword(flags_) || !cursor_.readShort(skipped) ||
        !cursor_.readShort(tileCount_) || !cursor_.readDword(compression_)) {
      return refuse(cannotRead);
    }
    return true;
  }

  bool makeImage() {
    if (width_ == 0 || height_ == 0 || width_ > std::uint32_t(maxSide) || height_ > std::uint32_t(maxSide)) {
      return refuse(cannotRead);
    }
    // Flags 3 give four bytes per pixel, flags 7 the same plus depth; flags 4 alone give depth
    // without colour.
    const int channels = (flags_ & 1 ? 3 : 0) + (flags_ & 2 ? 1 : 0);
    const bool depth = flags_ & 4;
    pixelCount_ = std::int64_t(width_) * height_;
    const std::int64_t bytes = pixelCount_ * channels + (depth ? pixelCount_ * 4 : 0);
    // Checked before anything is allocated, so a tiny file cannot claim a huge picture. With flags
    // 7, 1000 x 1000 pixels count as 8,000,000 bytes.
    if (bytes > std::int64_t(file_.size()) * maxExpansion) return refuse(cannotRead);
    image_ = std::make_unique<IffImage>();
    image_->width = int(width_);
    image_->height = int(height_);
    image_->bytesPerPixel = channels;
    // Pixels that no tile covers stay zero.
    image_->pixels.assign(std::size_t(pixelCount_ * channels), 0);
    if (depth) image_->depth.assign(std::size_t(pixelCount_), 0);
    // Tiles cover the picture once; twice that for each kind is refused, so
    // overlapping tiles cannot make the work grow beyond the picture's size.
    areaLeft_ = 2 * pixelCount_ * ((channels ? 1 : 0) + (depth ? 1 : 0));
    return true;
  }

  bool readTiles() {
    // The tile count applies to each kind separately. A kind the image lacks starts as finished,
    // so the loop does not wait for it.
    int colourRead = image_->bytesPerPixel ? 0 : tileCount_;
    int depthRead = image_->depth.empty() ? tileCount_ : 0;
    while (colourRead < tileCount_ || depthRead < tileCount_) {
      Chunk chunk;
      if (!open(chunk)) return false;
      // Unlike openTagged, this loop does not skip foreign chunks.
      if (chunk.tag != colourTag && chunk.tag != depthTag) return refuse(unexpectedChunk);
      Tile tile;
      if (!readCorners(tile)) return false;
      const bool colour = chunk.tag == colourTag;
      // Tiles of a kind the header did not announce have nowhere to go.
      if (colour ? image_->bytesPerPixel == 0 : image_->depth.empty()) {
        // Such a tile is neither counted nor charged to areaLeft_, though its corners had to be
        // valid.
        end();
        continue;
      }
      if (!readTile(chunk, tile, colour ? image_->bytesPerPixel : 4)) return false;
      ++(colour ? colourRead : depthRead);
      end();
    }
    return true;
  }

  bool readCorners(Tile& tile) {
    std::uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (!cursor_.readShort(x1) || !cursor_.readShort(y1) || !cursor_.readShort(x2) || !cursor_.readShort(y2)) {
      return refuse(cannotRead);
    }
    // The copy functions do no bounds checks of their own and rely on this one to stay inside the
    // image.
    if (x2 < x1 || y2 < y1 || x2 >= width_ || y2 >= height_) return refuse(cannotRead);
    // Corners are inclusive: x from 0 to 63 is a width of 64.
    tile = Tile{x1, y1, x2 - x1 + 1, y2 - y1 + 1};
    return true;
  }

  bool readTile(const Chunk& chunk, const Tile& tile, int bytesPerPixel) {
    const std::int64_t pixels = std::int64_t(tile.width) * tile.height;
    // Charged before decoding, so a tile over the limit costs no work.
    areaLeft_ -= pixels;
    // The chunk's size includes the 8 bytes of corners already read.
    if (chunk.size < 8 || areaLeft_ < 0) return refuse(cannotRead);
    QByteArrayView data;
    if (!cursor_.take(std::int64_t(chunk.size) - 8, data)) return refuse(cannotRead);
    // A tile is run-length coded exactly when it is smaller than its raw form: for 64 x 64 pixels
    // of 4 bytes, anything below 16,392 bytes.
    const bool compressed = std::int64_t(chunk.size) < pixels * bytesPerPixel + 8;
    const std::vector<std::uint8_t> decoded =
        compressed ? decodePlanes(data, pixels, bytesPerPixel) : readRaw(data, pixels, bytesPerPixel);
    if (chunk.tag == colourTag) {
      copyColour(decoded, tile);
    } else {
      copyDepth(decoded, tile);
    }
    return true;
  }

  void copyColour(const std::vector<std::uint8_t>& decoded, const Tile& tile) {
    const int n = image_->bytesPerPixel;
    const std::size_t rowBytes = std::size_t(tile.width) * n;
    for (int row = 0; row < tile.height; ++row) {
      // Offset of the tile's row in the whole picture: in one 100 pixels wide with 4 bytes each, a
      // tile at (10, 2) starts at byte 840.
      const std::size_t to = (std::size_t(tile.y + row) * width_ + tile.x) * n;
      std::copy_n(decoded.begin() + std::ptrdiff_t(row * rowBytes), rowBytes, image_->pixels.begin() + std::ptrdiff_t(to));
    }
  }

  void copyDepth(const std::vector<std::uint8_t>& decoded, const Tile& tile) {
    for (int row = 0; row < tile.height; ++row) {
      for (int column = 0; column < tile.width; ++column) {
        const std::uint8_t* b = &decoded[(std::size_t(row) * tile.width + column) * 4];
        // Both decoders reverse the stored byte order, so b[0] is the lowest byte: raw bytes 00 01
        // 02 03 give 0x00010203.
        image_->depth[std::size_t(tile.y + row) * width_ + tile.x + column] =
            std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
      }
    }
  }

  MayaIffReader& reader_;
  QByteArrayView file_;
  ByteCursor cursor_;
  // Chunks now open, the innermost last.
  std::vector<Chunk> stack_;
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t flags_ = 0;
  std::uint16_t tileCount_ = 0;
  std::uint32_t compression_ = 0;
  std::int64_t pixelCount_ = 0;
  // Tile pixels that may still be decoded; below zero the read is refused.
  std::int64_t areaLeft_ = 0;
  // Handed out by run only after the last tile; on a failure it is dropped with the Parse.
  std::unique_ptr<IffImage> image_;
};

std::unique_ptr<IffImage> MayaIffReader::load(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    setError(cannotOpen);
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  // readAll returns what it got even when reading fails midway, so the error has to be asked for.
  if (file.error() != QFileDevice::NoError) {
    setError(cannotRead);
    return nullptr;
  }
  return read(bytes);
}

std::unique_ptr<IffImage> MayaIffReader::read(QByteArrayView file) { return Parse(*this, file).run(); }

void MayaIffReader::setError(int code) {
  // The first code is kept until lastError collects it, even across later reads.
  if (error_ == noError) error_ = code;
}

// Clears the code as it returns it: a second call gives noError.
int MayaIffReader::lastError() { return std::exchange(error_, int(noError)); }

QString MayaIffReader::errorText(int code) {
  switch (code) {
    case noError: return QStringLiteral("no error");
    case cannotOpen: return QStringLiteral("cannot open file");
    case cannotRead: return QStringLiteral("cannot read file");
    case unexpectedTag: return QStringLiteral("unexpected tag");
    case unknownCompression: return QStringLiteral("unknown compression format");
    case tagStackCorrupt: return QStringLiteral("tag stack corrupt");
    case unexpectedChunk: return QStringLiteral("unexpected chunk");
    default: return {};
  }
}

}  // namespace image
