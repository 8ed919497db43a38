// Blowfish (Schneier 1993), 16 rounds, 8-byte blocks whose halves are read
// big-endian, as in the published test vectors. Buffer operations take ECB,
// CBC or CFB-64; CBC and CFB start from the initial chain on every call.
// After setKey the object is only read, so one keyed instance may serve any
// number of threads.
#pragma once

#include <QByteArrayView>

#include <array>
#include <cstdint>
#include <stdexcept>

class CBlowFish {
 public:
  enum Mode { ECB = 0, CBC = 1, CFB = 2 };

  // Keys longer than 56 bytes are cut to 56; an empty key throws
  // std::invalid_argument("Incorrect key length").
  CBlowFish(QByteArrayView key, std::uint64_t initialChain = 0);

  void encryptBlock(std::uint32_t& left, std::uint32_t& right) const;
  void decryptBlock(std::uint32_t& left, std::uint32_t& right) const;

  // `size` must be a non-zero multiple of 8, else
  // std::invalid_argument("Incorrect buffer length") before any byte changes.
  void encrypt(std::uint8_t* buffer, std::size_t size, Mode mode = ECB) const;
  void decrypt(std::uint8_t* buffer, std::size_t size, Mode mode = ECB) const;
  void encrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size, Mode mode = ECB) const;
  void decrypt(const std::uint8_t* in, std::uint8_t* out, std::size_t size, Mode mode = ECB) const;

 private:
  std::uint32_t f(std::uint32_t x) const;

  std::uint64_t initialChain_;
  std::array<std::uint32_t, 18> p_;
  std::array<std::array<std::uint32_t, 256>, 4> s_;
};
