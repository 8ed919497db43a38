/*
 * Computes MD5 and CRC-32 over the same stream of chunks. update cuts the input into 64-byte
 * blocks and keeps the incomplete rest in block_; transform sends the blocks either through plain
 * MD5 or through transformFolding, which also advances the four CRC lanes. With folding the CRC
 * exists only as lanes plus the rest in block_, and foldedCrc brings them together on demand.
 * Without it, zlib updates crc_ directly in update. final must take the CRC before it writes the
 * padding, because both use block_.
 */
#include "app/cipher/Md5Crc.h"

#include "platform/TextCodec.h"

#include <zlib.h>

#include <immintrin.h>

#include <bit>
#include <cstring>
#include <limits>

namespace {

static_assert(std::endian::native == std::endian::little, "the md5 transform reads words little-endian");

// memcpy because the blocks may start at any address in the caller's buffer, where a cast pointer
// could be misaligned.
inline std::uint32_t loadWord(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// The round functions, written so that each step has a short dependency
// chain: F with one fewer operation, G as two additions of disjoint terms (the
// part not depending on b goes first), I with a single not.
#define MD5_F(x, y, z) ((((y) ^ (z)) & (x)) ^ (z))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Adds the round function, message word and constant to a, rotates the sum and adds b. Only a
// changes; the calls pass the four variables shifted by one place each time instead of moving
// their values.
#define MD5_STEP(f, a, b, c, d, w, k, s) \
  a += f(b, c, d) + (w) + (k);           \
  a = std::rotl(a, s) + b;
// (d & b) and (~d & c) never have a bit in common, so adding them one after the other gives the
// same sum as adding their combination.
#define MD5_STEP_G(a, b, c, d, w, k, s) \
  a += (w) + (k) + ((d) & (b));         \
  a += ~(d) & (c);                      \
  a = std::rotl(a, s) + b;

std::uint32_t crcUpdate(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  // zlib takes the length as uInt; feed very large spans in slices.
  constexpr std::size_t slice = std::numeric_limits<uInt>::max() & ~std::size_t{0xFFFF};
  // With a 32-bit uInt a slice is 0xFFFF0000 bytes, so a span of 5 GiB takes two calls. zlib
  // continues from the value passed in, so the cuts don't show in the result.
  while (size > 0) {
    const std::size_t n = std::min(size, slice);
    crc = static_cast<std::uint32_t>(::crc32(crc, data, static_cast<uInt>(n)));
    data += n;
    size -= n;
  }
  return crc;
}

// One 64-byte block of the md5 compression function.
[[gnu::always_inline]] inline void md5Block(std::uint32_t& a, std::uint32_t& b, std::uint32_t& c, std::uint32_t& d,
                                            const std::uint8_t* p) {
  const std::uint32_t w0 = loadWord(p), w1 = loadWord(p + 4), w2 = loadWord(p + 8), w3 = loadWord(p + 12),
                      w4 = loadWord(p + 16), w5 = loadWord(p + 20), w6 = loadWord(p + 24), w7 = loadWord(p + 28),
                      w8 = loadWord(p + 32), w9 = loadWord(p + 36), w10 = loadWord(p + 40), w11 = loadWord(p + 44),
                      w12 = loadWord(p + 48), w13 = loadWord(p + 52), w14 = loadWord(p + 56), w15 = loadWord(p + 60);
  // The values before the block are added back at the end; without that the rounds could be run
  // backwards from their result.
  const std::uint32_t aa = a, bb = b, cc = c, dd = d;

  MD5_STEP(MD5_F, a, b, c, d, w0, 0xd76aa478, 7)
  MD5_STEP(MD5_F, d, a, b, c, w1, 0xe8c7b756, 12)
  MD5_STEP(MD5_F, c, d, a, b, w2, 0x242070db, 17)
  MD5_STEP(MD5_F, b, c, d, a, w3, 0xc1bdceee, 22)
  MD5_STEP(MD5_F, a, b, c, d, w4, 0xf57c0faf, 7)
  MD5_STEP(MD5_F, d, a, b, c, w5, 0x4787c62a, 12)
  MD5_STEP(MD5_F, c, d, a, b, w6, 0xa8304613, 17)
  MD5_STEP(MD5_F, b, c, d, a, w7, 0xfd469501, 22)
  MD5_STEP(MD5_F, a, b, c, d, w8, 0x698098d8, 7)
  MD5_STEP(MD5_F, d, a, b, c, w9, 0x8b44f7af, 12)
  MD5_STEP(MD5_F, c, d, a, b, w10, 0xffff5bb1, 17)
  MD5_STEP(MD5_F, b, c, d, a, w11, 0x895cd7be, 22)
  MD5_STEP(MD5_F, a, b, c, d, w12, 0x6b901122, 7)
  MD5_STEP(MD5_F, d, a, b, c, w13, 0xfd987193, 12)
  MD5_STEP(MD5_F, c, d, a, b, w14, 0xa679438e, 17)
  MD5_STEP(MD5_F, b, c, d, a, w15, 0x49b40821, 22)

  MD5_STEP_G(a, b, c, d, w1, 0xf61e2562, 5)
  MD5_STEP_G(d, a, b, c, w6, 0xc040b340, 9)
  MD5_STEP_G(c, d, a, b, w11, 0x265e5a51, 14)
  MD5_STEP_G(b, c, d, a, w0, 0xe9b6c7aa, 20)
  MD5_STEP_G(a, b, c, d, w5, 0xd62f105d, 5)
  MD5_STEP_G(d, a, b, c, w10, 0x02441453, 9)
  MD5_STEP_G(c, d, a, b, w15, 0xd8a1e681, 14)
  MD5_STEP_G(b, c, d, a, w4, 0xe7d3fbc8, 20)
  MD5_STEP_G(a, b, c, d, w9, 0x21e1cde6, 5)
  MD5_STEP_G(d, a, b, c, w14, 0xc33707d6, 9)
  MD5_STEP_G(c, d, a, b, w3, 0xf4d50d87, 14)
  MD5_STEP_G(b, c, d, a, w8, 0x455a14ed, 20)
  MD5_STEP_G(a, b, c, d, w13, 0xa9e3e905, 5)
  MD5_STEP_G(d, a, b, c, w2, 0xfcefa3f8, 9)
  MD5_STEP_G(c, d, a, b, w7, 0x676f02d9, 14)
  MD5_STEP_G(b, c, d, a, w12, 0x8d2a4c8a, 20)

  MD5_STEP(MD5_H, a, b, c, d, w5, 0xfffa3942, 4)
  MD5_STEP(MD5_H, d, a, b, c, w8, 0x8771f681, 11)
  MD5_STEP(MD5_H, c, d, a, b, w11, 0x6d9d6122, 16)
  MD5_STEP(MD5_H, b, c, d, a, w14, 0xfde5380c, 23)
  MD5_STEP(MD5_H, a, b, c, d, w1, 0xa4beea44, 4)
  MD5_STEP(MD5_H, d, a, b, c, w4, 0x4bdecfa9, 11)
  MD5_STEP(MD5_H, c, d, a, b, w7, 0xf6bb4b60, 16)
  MD5_STEP(MD5_H, b, c, d, a, w10, 0xbebfbc70, 23)
  MD5_STEP(MD5_H, a, b, c, d, w13, 0x289b7ec6, 4)
  MD5_STEP(MD5_H, d, a, b, c, w0, 0xeaa127fa, 11)
  MD5_STEP(MD5_H, c, d, a, b, w3, 0xd4ef3085, 16)
  MD5_STEP(MD5_H, b, c, d, a, w6, 0x04881d05, 23)
  MD5_STEP(MD5_H, a, b, c, d, w9, 0xd9d4d039, 4)
  MD5_STEP(MD5_H, d, a, b, c, w12, 0xe6db99e5, 11)
  MD5_STEP(MD5_H, c, d, a, b, w15, 0x1fa27cf8, 16)
  MD5_STEP(MD5_H, b, c, d, a, w2, 0xc4ac5665, 23)

  MD5_STEP(MD5_I, a, b, c, d, w0, 0xf4292244, 6)
  MD5_STEP(MD5_I, d, a, b, c, w7, 0x432aff97, 10)
  MD5_STEP(MD5_I, c, d, a, b, w14, 0xab9423a7, 15)
  MD5_STEP(MD5_I, b, c, d, a, w5, 0xfc93a039, 21)
  MD5_STEP(MD5_I, a, b, c, d, w12, 0x655b59c3, 6)
  MD5_STEP(MD5_I, d, a, b, c, w3, 0x8f0ccc92, 10)
  MD5_STEP(MD5_I, c, d, a, b, w10, 0xffeff47d, 15)
  MD5_STEP(MD5_I, b, c, d, a, w1, 0x85845dd1, 21)
  MD5_STEP(MD5_I, a, b, c, d, w8, 0x6fa87e4f, 6)
  MD5_STEP(MD5_I, d, a, b, c, w15, 0xfe2ce6e0, 10)
  MD5_STEP(MD5_I, c, d, a, b, w6, 0xa3014314, 15)
  MD5_STEP(MD5_I, b, c, d, a, w13, 0x4e0811a1, 21)
  MD5_STEP(MD5_I, a, b, c, d, w4, 0xf7537e82, 6)
  MD5_STEP(MD5_I, d, a, b, c, w11, 0xbd3af235, 10)
  MD5_STEP(MD5_I, c, d, a, b, w2, 0x2ad7d2bb, 15)
  MD5_STEP(MD5_I, b, c, d, a, w9, 0xeb86d391, 21)

  a += aa;
  b += bb;
  c += cc;
  d += dd;
}

// Fold constants of the reflected CRC-32 polynomial: x^(512+-32/64) and
// x^(128+-32/64) modulo P, as in Intel's "Fast CRC Computation Using PCLMULQDQ".
constexpr std::uint64_t fold512Low = 0x154442bd4, fold512High = 0x1c6e41596;
constexpr std::uint64_t fold128Low = 0x1751997d0, fold128High = 0x0ccaa009e;

// Moves a 128-bit lane forward over the message: each 64-bit half is multiplied by its own
// constant and the two products are xored. The selectors 0x00 and 0x11 pair low with low and high
// with high, so the constants must be loaded in that order. The result isn't the same number but
// leaves the same CRC remainder.
[[gnu::target("pclmul,sse2")]] inline __m128i fold(__m128i lane, __m128i constants) {
  return _mm_xor_si128(_mm_clmulepi64_si128(lane, constants, 0x00), _mm_clmulepi64_si128(lane, constants, 0x11));
}

// Asked once per process. The answer must not change during a message, since it decides whether
// the CRC lives in crc_ or in the lanes.
bool canFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
  return supported;
}

}  // namespace

// block_ and lanes_ keep their old content: byteCount_ says how much of block_ counts, and with
// lanesStarted_ false the first block overwrites the lanes.
void Md5Crc::reset() {
  state_ = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
  byteCount_ = 0;
  crc_ = 0;
  finalised_ = false;
  lanesStarted_ = false;
}

void Md5Crc::update(const void* data, std::size_t size) {
  // An empty view may carry a null pointer, which must not reach memcpy.
  if (size == 0) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  if (!canFold()) crc_ = crcUpdate(crc_, bytes, size);

  // Taken before byteCount_ grows, because it is the fill level of block_ left by earlier calls.
  // Example: 100 bytes hash one block and leave 36; 50 more fill it up with 28, hash it and leave
  // 22, which is 150 % 64.
  const std::size_t used = byteCount_ % 64;
  byteCount_ += size;
  if (used > 0) {
    const std::size_t take = std::min(size, 64 - used);
    std::memcpy(block_.data() + used, bytes, take);
    bytes += take;
    size -= take;
    // The block still isn't full, and all the input is already in it.
    if (used + take < 64) return;
    transform(block_.data(), 1);
  }
  // Whole blocks are hashed straight from the caller's memory; just the ends of a chunk go through
  // block_.
  const std::size_t whole = size / 64;
  if (whole > 0) transform(bytes, whole);
  std::memcpy(block_.data(), bytes + whole * 64, size % 64);
}

Md5Digest Md5Crc::final() {
  // Must precede the padding, which overwrites the partial block that foldedCrc reads. From here
  // on crc() returns this stored value.
  crc_ = crc();
  finalised_ = true;
  const std::uint64_t bits = byteCount_ * 8;
  std::size_t used = byteCount_ % 64;
  block_[used++] = 0x80;
  // The length needs the last 8 bytes of a block. After 55 message bytes used is 56 and the length
  // still fits; after 60 it is 61, so the block is filled with 3 zero bytes and hashed, and the
  // length goes into a second one.
  if (used > 56) {
    std::memset(block_.data() + used, 0, 64 - used);
    // Passing false keeps the padding out of the CRC lanes.
    transform(block_.data(), 1, false);
    used = 0;
  }
  std::memset(block_.data() + used, 0, 56 - used);
  // MD5 stores the message length in bits, lowest byte first, and modulo 2^64.
  for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  transform(block_.data(), 1, false);

  Md5Digest digest;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (8 * j));
  }
  return digest;
}

void Md5Crc::transform(const std::uint8_t* p, std::size_t count, bool data) {
  // Padding takes the plain path below even where folding is available, so both paths must leave
  // state_ in the same form.
  if (data && canFold()) {
    transformFolding(p, count);
    return;
  }
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (; count > 0; --count, p += 64) md5Block(a, b, c, d, p);
  state_ = {a, b, c, d};
}

// The md5 rounds are one long dependency chain; the four independent
// carry-less multiplications of each block run in their shadow.
[[gnu::target("pclmul,sse2")]] void Md5Crc::transformFolding(const std::uint8_t* p, std::size_t count) {
  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  // The aligned loads and stores here rely on the alignas(16) of lanes_; the input blocks have no
  // such guarantee and are loaded unaligned.
  auto* lanes = reinterpret_cast<__m128i*>(lanes_.data());
  __m128i x0 = _mm_load_si128(lanes), x1 = _mm_load_si128(lanes + 1), x2 = _mm_load_si128(lanes + 2),
          x3 = _mm_load_si128(lanes + 3);
  // The first block starts the lanes; the CRC's initial all-ones register
  // goes into its first four bytes.
  const __m128i k = _mm_set_epi64x(static_cast<long long>(fold512High), static_cast<long long>(fold512Low));
  for (; count > 0; --count, p += 64) {
    const auto* in = reinterpret_cast<const __m128i*>(p);
    const __m128i d0 = _mm_loadu_si128(in), d1 = _mm_loadu_si128(in + 1), d2 = _mm_loadu_si128(in + 2),
                  d3 = _mm_loadu_si128(in + 3);
    // The flag outlives the call, so only the first block after a reset is taken in as it is. What
    // was loaded from lanes_ before that is discarded.
    if (!lanesStarted_) {
      // _mm_cvtsi32_si128 sets the lowest 32 bits to ones and the others to zero, so just the
      // first four message bytes are inverted.
      x0 = _mm_xor_si128(d0, _mm_cvtsi32_si128(-1));
      x1 = d1;
      x2 = d2;
      x3 = d3;
      lanesStarted_ = true;
    } else {
      // Each lane is carried 64 bytes forward and xored with the data found there, so it stands
      // for its 16-byte column of all the blocks so far.
      x0 = _mm_xor_si128(fold(x0, k), d0);
      x1 = _mm_xor_si128(fold(x1, k), d1);
      x2 = _mm_xor_si128(fold(x2, k), d2);
      x3 = _mm_xor_si128(fold(x3, k), d3);
    }
    md5Block(a, b, c, d, p);
  }
  // Stored back so that the next update can go on where this one stopped.
  _mm_store_si128(lanes, x0);
  _mm_store_si128(lanes + 1, x1);
  _mm_store_si128(lanes + 2, x2);
  _mm_store_si128(lanes + 3, x3);
  state_ = {a, b, c, d};
}

// The four lanes folded into one 128-bit remainder that leaves the same CRC
// as all the folded bytes; its CRC is then taken byte-wise, and the bytes of
// the partial block after it.
[[gnu::target("pclmul,sse2")]] std::uint32_t Md5Crc::foldedCrc() const {
  const std::size_t tail = byteCount_ % 64;
  // Fewer than 64 bytes so far: no block was folded and the whole message is still in block_.
  if (!lanesStarted_) return crcUpdate(0, block_.data(), tail);
  const auto* lanes = reinterpret_cast<const __m128i*>(lanes_.data());
  const __m128i k = _mm_set_epi64x(static_cast<long long>(fold128High), static_cast<long long>(fold128Low));
  // Lane 0 holds the earliest bytes. It is moved 16 bytes onto lane 1, the result onto lane 2 and
  // then lane 3; another order would give another CRC.
  __m128i x = _mm_xor_si128(fold(_mm_load_si128(lanes), k), _mm_load_si128(lanes + 1));
  x = _mm_xor_si128(fold(x, k), _mm_load_si128(lanes + 2));
  x = _mm_xor_si128(fold(x, k), _mm_load_si128(lanes + 3));
  alignas(16) std::uint8_t remainder[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(remainder), x);
  // zlib's crc32(c, ...) starts from ~c: an all-ones start is a zero register.
  return crcUpdate(crcUpdate(0xFFFFFFFFu, remainder, 16), block_.data(), tail);
}

// May be called in the middle of a message too: foldedCrc works on copies of the lanes, and later
// updates go on undisturbed.
std::uint32_t Md5Crc::crc() const {
  if (finalised_ || !canFold()) return crc_;
  return foldedCrc();
}

QString md5ToHex(const Md5Digest& digest) {
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest.data()), 16).toHex().toUpper());
}

std::optional<Md5Digest> hexToMd5(QStringView text) {
  if (text.size() != 32) return std::nullopt;
  Md5Digest digest;
  for (int i = 0; i < 16; ++i) {
    int value = 0;
    for (int j = 0; j < 2; ++j) {
      const char16_t c = text[2 * i + j].unicode();
      int nibble;
      if (c >= '0' && c <= '9')
        nibble = c - '0';
      else if (c >= 'a' && c <= 'f')
        nibble = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        nibble = c - 'A' + 10;
      else
        return std::nullopt;
      // The first digit is the high one: "7F" gives 7, then 7 * 16 + 15 = 127.
      value = value * 16 + nibble;
    }
    digest[i] = static_cast<std::uint8_t>(value);
  }
  return digest;
}

QString md5OfBytes(QByteArrayView bytes) {
  Md5Crc md5;
  md5.update(bytes);
  return md5ToHex(md5.final());
}

QString md5OfString(const QString& text) { return md5OfBytes(platform::toUtf16LE(text)); }
