// MD5 (RFC 1321) and CRC-32 (IEEE 802.3, as zlib computes it) in one pass:
// every file in work is read once for both values. Any chunk size is
// accepted; the result equals that of one update over the concatenation.
// Where the processor multiplies carry-less (PCLMULQDQ), the CRC is folded
// 64 bytes at a time inside the md5 block loop, whose long dependency chain
// leaves the execution units idle: the CRC then costs next to nothing.
#pragma once

#include "app/bytes/ByteStage.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

using Md5Digest = std::array<std::uint8_t, 16>;

class Md5Crc : public ByteStage {
 public:
  Md5Crc() { reset(); }

  void reset();
  void update(const void* data, std::size_t size);
  void update(QByteArrayView bytes) { update(bytes.data(), static_cast<std::size_t>(bytes.size())); }
  // Pads and returns the digest; the object must be reset before reuse.
  // The CRC-32 is not touched by the padding and stays readable.
  Md5Digest final();
  std::uint32_t crc() const;

  // As a pipeline stage the digest is taken with final() after finish().
  bool write(QByteArrayView bytes) override {
    update(bytes);
    return true;
  }
  bool finish() override { return true; }

 private:
  // `data` blocks are message bytes (their CRC is folded); the padding is not.
  void transform(const std::uint8_t* blocks, std::size_t count, bool data = true);
  void transformFolding(const std::uint8_t* blocks, std::size_t count);
  std::uint32_t foldedCrc() const;

  std::array<std::uint32_t, 4> state_{};
  std::uint64_t byteCount_ = 0;
  std::array<std::uint8_t, 64> block_{};
  // Without folding: the CRC so far. With it: the CRC once final() ran.
  std::uint32_t crc_ = 0;
  bool finalised_ = false;
  bool lanesStarted_ = false;
  // Four 128-bit fold lanes (two words each) over the whole 64-byte blocks.
  alignas(16) std::array<std::uint64_t, 8> lanes_{};
};

// 32 upper-case hexadecimal digits, no separators.
QString md5ToHex(const Md5Digest& digest);
// 32 hexadecimal digits of either case; nothing for any other text.
std::optional<Md5Digest> hexToMd5(QStringView text);
// The text form of the md5 of the bytes.
QString md5OfBytes(QByteArrayView bytes);
// The md5 of a text's UTF-16LE code units (the wide text as stored in memory).
QString md5OfString(const QString& text);
