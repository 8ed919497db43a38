/*
 * Packs a text into 16 bytes when it is 32 hexadecimal digits in one case, and otherwise holds
 * non-empty text as a QString on the heap. Text assignments go through set, which picks the form;
 * form_ tells how bytes_ must be read, so the two change together. Each held QString has one
 * owner, and dropText deletes it.
 */
#include "model/files/FileHash.h"

#include <cstring>

namespace {

int nibble(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

}  // namespace

// The member defaults apply first, so the assignment finds form_ none and no stray pointer to
// delete.
FileHash::FileHash(const FileHash& other) { *this = other; }

FileHash& FileHash::operator=(const FileHash& other) {
  if (this == &other) return *this;
  // Copying the bytes of a text form would give two owners the same pointer, and both would delete
  // it.
  if (other.form_ == Form::text) {
    set(*other.heldText());
  } else {
    dropText();
    std::memcpy(bytes_, other.bytes_, sizeof bytes_);
    form_ = other.form_;
  }
  return *this;
}

FileHash& FileHash::operator=(const QString& text) {
  set(text);
  return *this;
}

QString* FileHash::heldText() const {
  QString* held = nullptr;
  std::memcpy(&held, bytes_, sizeof held);
  return held;
}

void FileHash::dropText() {
  if (form_ == Form::text) delete heldText();
  form_ = Form::none;
  // Zeroed bytes let operator== compare two empty hashes with memcmp.
  std::memset(bytes_, 0, sizeof bytes_);
}

void FileHash::set(const QString& text) {
  // Read before dropping what is held: `text` may be that very QString.
  bool upper = false, lower = false, digits = text.size() == 32;
  Digest parsed{};
  for (qsizetype i = 0; digits && i < 32; ++i) {
    const char16_t c = text[i].unicode();
    const int value = nibble(c);
    if (value < 0) {
      digits = false;
      break;
    }
    upper |= c >= u'A' && c <= u'F';
    lower |= c >= u'a' && c <= u'f';
    // The high digit comes first: "4F" gives 4, then 4 << 4 | 15 = 0x4F.
    parsed[std::size_t(i / 2)] = std::uint8_t(parsed[std::size_t(i / 2)] << 4 | value);
  }
  if (digits && !(upper && lower)) {
    dropText();
    std::memcpy(bytes_, parsed.data(), sizeof bytes_);
    form_ = lower ? Form::lower : Form::upper;
  } else if (text.isEmpty()) {
    dropText();
  } else {
    // Allocated before the drop, so a throwing allocation leaves the old value whole.
    auto* held = new QString(text);
    dropText();
    std::memcpy(bytes_, &held, sizeof held);
    form_ = Form::text;
  }
}

QString FileHash::text() const {
  switch (form_) {
    case Form::none: return {};
    case Form::text: return *heldText();
    case Form::upper:
    case Form::lower: break;
  }
  const char* const digits = form_ == Form::lower ? "0123456789abcdef" : "0123456789ABCDEF";
  QString result(32, Qt::Uninitialized);
  QChar* out = result.data();
  for (unsigned char byte : bytes_) {
    *out++ = QLatin1Char(digits[byte >> 4]);
    *out++ = QLatin1Char(digits[byte & 15]);
  }
  return result;
}

qsizetype FileHash::size() const {
  switch (form_) {
    case Form::none: return 0;
    case Form::text: return heldText()->size();
    case Form::upper:
    case Form::lower: break;
  }
  return 32;
}

std::optional<FileHash::Digest> FileHash::digest() const {
  if (form_ != Form::upper && form_ != Form::lower) return std::nullopt;
  Digest result;
  std::memcpy(result.data(), bytes_, sizeof bytes_);
  return result;
}

int FileHash::compare(const QString& other, Qt::CaseSensitivity cs) const { return text().compare(other, cs); }

// Different forms compare as text, so the same digits in upper and lower case are unequal when
// they contain letters.
bool operator==(const FileHash& a, const FileHash& b) {
  if (a.form_ == FileHash::Form::text || b.form_ == FileHash::Form::text || a.form_ != b.form_) {
    return a.text() == b.text();
  }
  return std::memcmp(a.bytes_, b.bytes_, sizeof a.bytes_) == 0;
}
