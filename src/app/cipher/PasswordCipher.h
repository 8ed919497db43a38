// Passwords in the settings are stored only ciphered, in attributes whose
// names end in "c2": Base64 of a 4-byte little-endian length n followed by
// the Blowfish-ECB encryption of the password's UTF-16LE text with its
// terminator, padded with zero bytes to n, a multiple of 8.
//
// The key is a setting ("passwordkey") whose default is the key every stored
// value so far was written with, so existing files keep decoding. The
// settings reader installs another key with setPasswordKey before any
// password is read; after that the cipher is only read.
#pragma once

#include "app/cipher/BlowFish.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class PasswordCipher {
 public:
  static constexpr qsizetype maxPasswordLength = 4999;
  static QByteArray defaultKey();

  explicit PasswordCipher(const QByteArray& key = defaultKey());

  // Texts longer than maxPasswordLength are cut to it.
  QString encode(const QString& password) const;
  // Nothing for a value that is not a stored password: a length field of 0,
  // not a multiple of 8, beyond the bytes that follow or beyond the longest
  // password.
  std::optional<QString> decode(const QString& stored) const;

 private:
  CBlowFish cipher_;
};

// The key of a key file (setting "passwordkeyfile"), kept apart from the
// values it protects: the file's bytes without a final line end. Nothing,
// with the reason in `error`, unless it is a regular file (not a symlink) of
// this user that no one else may read or write, holding 1 to 56 bytes.
std::optional<QByteArray> readPasswordKeyFile(const QString& path, QString* error);

// The process-wide cipher, keyed with the default key until the settings
// say otherwise.
std::shared_ptr<const PasswordCipher> passwordCipher();
void setPasswordKey(const QByteArray& key);

QString encodePassword(const QString& password);
std::optional<QString> decodePassword(const QString& stored);

// The password of a settings record that may hold the ciphered form (c2) or,
// in older files, the plain form: the ciphered one wins when present and
// valid, else the plain one.
QString passwordFromSettings(const QString& storedC2, const QString& plain);
