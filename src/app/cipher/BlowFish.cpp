/*
 * Expands a key into the Blowfish subkeys and substitution tables, then runs buffers through them
 * block by block. The constructor is the sole writer of the tables, and already uses encryptBlock
 * on them while they are half replaced. The buffer functions turn eight bytes into one 64-bit
 * number, split it into halves for the block functions and write the result back. The chain of CBC
 * and CFB lives in a local variable, so calls don't influence each other.
 */
#include "app/cipher/BlowFish.h"

#include "app/cipher/BlowFishTables.h"

#include <algorithm>
#include <cstring>

namespace {

std::uint64_t loadBlock(const std::uint8_t* p) {
  std::uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
  return v;
}

void storeBlock(std::uint64_t v, std::uint8_t* p) {
  for (int i = 7; i >= 0; --i) {
    p[i] = static_cast<std::uint8_t>(v);
    v >>= 8;
  }
}

void checkLength(std::size_t size) {
  if (size == 0 || size % 8 != 0) throw std::invalid_argument("Incorrect buffer length");
}

}  // namespace

CBlowFish::CBlowFish(QByteArrayView key, std::uint64_t initialChain)
    : initialChain_(initialChain), p_(blowfish_tables::initialP), s_(blowfish_tables::initialS) {
  // Has to come before the loop below, where an empty key would mean a modulo by zero.
  if (key.isEmpty()) throw std::invalid_argument("Incorrect key length");
  const auto keyLength = std::min<qsizetype>(key.size(), 56);
  qsizetype k = 0;
  for (auto& entry : p_) {
    std::uint32_t word = 0;
    for (int i = 0; i < 4; ++i) {
      // The key repeats cyclically over the 18 entries: an 8-byte key gives its bytes 0-3 to the
      // even entries and 4-7 to the odd ones. The cast keeps bytes above 127 from being
      // sign-extended over the word.
      word = (word << 8) | static_cast<std::uint8_t>(key[k]);
      k = (k + 1) % keyLength;
    }
    entry ^= word;
  }
  std::uint32_t left = 0, right = 0;
  // Each result is the input of the next encryption and at once replaces two table entries, so the
  // order is part of the algorithm. left and right run on from here into the boxes.
  for (std::size_t i = 0; i < p_.size(); i += 2) {
    encryptBlock(left, right);
    p_[i] = left;
    p_[i + 1] = right;
  }
  for (auto& box : s_) {
    for (std::size_t i = 0; i < box.size(); i += 2) {
      encryptBlock(left, right);
      box[i] = left;
      box[i + 1] = right;
    }
  }
}

std::uint32_t CBlowFish::f(std::uint32_t x) const {
  return ((s_[0][x >> 24] + s_[1][(x >> 16) & 0xFF]) ^ s_[2][(x >> 8) & 0xFF]) + s_[3][x & 0xFF];
}

void CBlowFish::encryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  for (int i = 0; i < 16; i += 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i + 1];
    l ^= f(r);
  }
  l ^= p_[16];
  r ^= p_[17];
  // The loop does two rounds per pass with the halves changing roles instead of places, which is
  // why they are stored crosswise here.
  left = r;
  right = l;
}

void CBlowFish::decryptBlock(std::uint32_t& left, std::uint32_t& right) const {
  std::uint32_t l = left, r = right;
  // The same network as in encryptBlock with the subkeys in reverse: 17 down to 2 here, then 1 and
  // 0.
  for (int i = 17; i > 1; i -= 2) {
    l ^= p_[i];
    r ^= f(l);
    r ^= p_[i - 1];
    l ^= f(r);
  }
  l ^= p_[1];
  r ^= p_[0];
  left = r;
  right = l;
}

void CBlowFish::encrypt(std::uint8_t* buffer, std::size_t size, Mode mode) const {
  encrypt(buffer, buffer, size, mode);
}
void CBlowFish::decrypt(std::uint8_t* buffer, std::size_t size, Mode mode) const {
  decrypt(buffer, buffer, size, mode);
}

void CBlowFish::encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size, Mode mode) const {
  checkLength(size);
  std::uint64_t chain = initialChain_;
  for (std::size_t at = 0; at < size; at += 8) {
    std::uint64_t block = loadBlock(in + at);
    if (mode == CBC) block ^= chain;
    // After the swap block holds the previous cipher text and chain the plain text, which is xored
    // in after the encryption.
    if (mode == CFB) std::swap(block, chain);  // encrypt the feedback, xor the plain text
    auto l = static_cast<std::uint32_t>(block >> 32), r = static_cast<std::uint32_t>(block);
    encryptBlock(l, r);
    block = (std::uint64_t{l} << 32) | r;
    if (mode == CFB) block ^= chain;
    chain = block;
    storeBlock(block, out + at);
  }
}

void CBlowFish::decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size, Mode mode) const {
  checkLength(size);
  std::uint64_t chain = initialChain_;
  for (std::size_t at = 0; at < size; at += 8) {
    // Kept in a local because with in == out the store below overwrites these bytes, and the next
    // block still needs them as its chain.
    const std::uint64_t cipher = loadBlock(in + at);
    std::uint64_t block = mode == CFB ? chain : cipher;
    auto l = static_cast<std::uint32_t>(block >> 32), r = static_cast<std::uint32_t>(block);
    // CFB only xors with the encrypted chain, so both directions need encryptBlock.
    if (mode == CFB)
      encryptBlock(l, r);
    else
      decryptBlock(l, r);
    block = (std::uint64_t{l} << 32) | r;
    if (mode == CBC || mode == CFB) block ^= mode == CBC ? chain : cipher;
    chain = cipher;
    storeBlock(block, out + at);
  }
}
