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

  // A protocol line: the secret bytes (wiped here) followed by CR LF.
  static WipedBytes line(QByteArray&& secret) {
    WipedBytes wiped(QByteArray(secret.size() + 2, Qt::Uninitialized));
    std::copy(secret.cbegin(), secret.cend(), wiped.bytes_.begin());
    wiped.bytes_[secret.size()] = '\r';
    wiped.bytes_[secret.size() + 1] = '\n';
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
