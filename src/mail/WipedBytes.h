// Bytes that hold a secret (a user name, a password, an encoded login line):
// overwritten with zeros when they go away, so no copy of the secret stays
// behind in freed memory.
#pragma once

#include <QByteArray>

#include <openssl/crypto.h>

#include <algorithm>

class WipedBytes {
 public:
  WipedBytes() = default;
  explicit WipedBytes(QByteArray bytes) : bytes_(std::move(bytes)) { bytes_.detach(); }
  ~WipedBytes() { wipe(); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;

  // A protocol line: the prefix, the secret bytes (wiped here) and CR LF.
  static WipedBytes line(QByteArrayView prefix, QByteArray&& secret) {
    WipedBytes wiped(QByteArray(prefix.size() + secret.size() + 2, Qt::Uninitialized));
    auto at = std::copy(prefix.begin(), prefix.end(), wiped.bytes_.begin());
    at = std::copy(secret.cbegin(), secret.cend(), at);
    at[0] = '\r';
    at[1] = '\n';
    WipedBytes(std::move(secret)).wipe();
    return wiped;
  }
  WipedBytes(WipedBytes&& other) noexcept : bytes_(std::move(other.bytes_)) {}

  const QByteArray& bytes() const { return bytes_; }
  QByteArray& bytes() { return bytes_; }
  void wipe() {
    if (!bytes_.isEmpty()) OPENSSL_cleanse(bytes_.data(), static_cast<std::size_t>(bytes_.size()));
    bytes_.clear();
  }

 private:
  QByteArray bytes_;
};
