// The md5 of a file in work. Nearly every file is hashed, and its 32
// hexadecimal digits as a text cost a heap block of about 100 bytes; kept as
// the 16 bytes they stand for, they cost nothing beyond the record. The text
// form is made only where it is written or shown.
//
// The text is given back exactly as it was set: hexadecimal digits keep
// their case (the system writes upper case; files.xml or a peer may hold
// lower case), and any other text (mixed case, another length: an edited
// files.xml) is kept as it is, on the heap, since nothing hashes to it.
//
// It reads like the QString it was (isEmpty, size, compare, ==, a QString by
// conversion), so that code comparing or printing a hash is unchanged.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class FileHash {
 public:
  using Digest = std::array<std::uint8_t, 16>;

  FileHash() = default;
  explicit FileHash(const QString& text) { set(text); }
  FileHash(const FileHash& other);
  FileHash& operator=(const FileHash& other);
  FileHash& operator=(const QString& text);
  ~FileHash() { dropText(); }

  // The digits (or the text) as set; empty until hashed.
  QString text() const;
  operator QString() const { return text(); }  // NOLINT: reads as the text it was
  std::string toStdString() const { return text().toStdString(); }

  bool isEmpty() const { return form_ == Form::none; }
  qsizetype size() const;
  void clear() { set(QString()); }
  // The 16 bytes when the text is 32 hexadecimal digits.
  std::optional<Digest> digest() const;

  int compare(const QString& other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;
  QString toUpper() const { return text().toUpper(); }

  friend bool operator==(const FileHash& a, const FileHash& b);
  friend bool operator==(const FileHash& a, const QString& b) { return a.compare(b) == 0; }

 private:
  // How the text is kept: none (empty), digits in one case (a text of
  // digits only counts as upper case), or the text itself.
  enum class Form : std::uint8_t { none, upper, lower, text };

  void set(const QString& text);
  void dropText();
  QString* heldText() const;

  // The digest, or (Form::text) the address of the held QString: bytes, so
  // that the class needs no alignment and packs among a record's small
  // fields (17 bytes instead of 24 for a pointer-aligned union).
  unsigned char bytes_[16] = {};
  Form form_ = Form::none;
};
