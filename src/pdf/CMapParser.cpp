/*
 * Turns the bytes of a CMap stream into lookup tables and answers which text or CID a code has.
 * CMapReader splits the bytes into tokens, fills the tables section by section and sorts the
 * ranges at the end, because the lookups search them by bisection. codeLength gives the number of
 * bytes in the next code; text and cid take the code together with that length, since the length
 * is part of the lookup keys.
 */
#include "pdf/CMapParser.h"

namespace pdf {

namespace {

// Entries beyond these are ignored: real maps stay far below them.
constexpr qsizetype maxEntries = 200000;
constexpr qsizetype maxTextLength = 64;

// One lexical unit. For hex the value holds the decoded bytes, for a name the characters after the
// slash; the default kind, end, marks the end of the data.
struct Token {
  enum Kind { end, hex, name, number, keyword, arrayStart, arrayEnd, other } kind = end;
  QByteArray value;
};

// strchr also finds the terminating zero, so a NUL byte counts as a delimiter as well as a blank.
bool isDelimiter(char c) { return std::strchr("()<>[]{}/%", c) != nullptr; }
bool isWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

}  // namespace

class CMapReader {
 public:
  explicit CMapReader(const QByteArray& bytes) : data_(bytes) {}

  CMap read() {
    CMap map;
    std::vector<Token> operands;
    for (Token t = next(); t.kind != Token::end; t = next()) {
      if (t.kind != Token::keyword) {
        if (operands.size() < 8) operands.push_back(t);
        if (t.kind == Token::arrayStart) skipArray();
        continue;
      }
      // Each reader consumes its section through the matching end word, or to the end of the data
      // if that word is missing.
      if (t.value == "begincodespacerange") readCodeSpaces(map);
      else if (t.value == "beginbfchar") readBfChars(map);
      else if (t.value == "beginbfrange") readBfRanges(map);
      else if (t.value == "begincidchar") readCidChars(map);
      else if (t.value == "begincidrange") readCidRanges(map);
      operands.clear();
    }
    // Sorted for a binary search by (length, first code).
    auto byStart = [](const auto& x, const auto& y) { return std::tie(x.length, x.low) < std::tie(y.length, y.low); };
    std::sort(map.textRanges_.begin(), map.textRanges_.end(), byStart);
    std::sort(map.cidRanges_.begin(), map.cidRanges_.end(), byStart);
    return map;
  }

 private:
  // Skips blanks and comments, then reads one token and leaves pos_ behind it. Every branch must
  // advance pos_, or the loops around next would never finish.
  Token next() {
    const qsizetype n = data_.size();
    while (pos_ < n) {
      const char c = data_[pos_];
      if (isWhite(c)) {
        ++pos_;
      } else if (c == '%') {
        while (pos_ < n && data_[pos_] != '\n' && data_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
    if (pos_ >= n) return {};
    const char c = data_[pos_];
    if (c == '<') {
      if (pos_ + 1 < n && data_[pos_ + 1] == '<') {
        pos_ += 2;
        return {Token::other, "<<"};
      }
      const qsizetype close = data_.indexOf('>', pos_);
      const qsizetype stop = close < 0 ? n : close;
      QByteArray digits;
      for (qsizetype i = pos_ + 1; i < stop; ++i) {
        if (std::isxdigit(static_cast<unsigned char>(data_[i]))) digits += data_[i];
      }
      // One past the closing bracket; without one it passes the end of the data, which the next
      // call reports as end.
      pos_ = stop + 1;
      // A missing last digit counts as 0: <4> is read as the byte 0x40.
      if (digits.size() % 2) digits += '0';
      return {Token::hex, QByteArray::fromHex(digits)};
    }
    if (c == '>') {
      pos_ += (pos_ + 1 < n && data_[pos_ + 1] == '>') ? 2 : 1;
      return {Token::other, ">>"};
    }
    if (c == '[') {
      ++pos_;
      return {Token::arrayStart, {}};
    }
    if (c == ']') {
      ++pos_;
      return {Token::arrayEnd, {}};
    }
    if (c == '(') {
      // Literal strings do not occur in the entries we read; skip them whole.
      int depth = 0;
      while (pos_ < n) {
        // The first round takes the opening bracket itself and raises depth to 1; an escaped
        // bracket is jumped over so that it does not change the depth.
        const char s = data_[pos_++];
        if (s == '\\') ++pos_;
        else if (s == '(') ++depth;
        else if (s == ')' && --depth == 0) break;
      }
      return {Token::other, {}};
    }
    const qsizetype start = c == '/' ? pos_ + 1 : pos_;
    qsizetype i = start;
    while (i < n && !isWhite(data_[i]) && !isDelimiter(data_[i])) ++i;
    // Takes the delimiter as a one-character word; otherwise pos_ would stay put and the same
    // token would come back forever.
    if (i == start && c != '/') i = start + 1;  // a stray delimiter
    pos_ = i;
    const QByteArray word = data_.mid(start, i - start);
    if (c == '/') return {Token::name, word};
    bool number = false;
    word.toDouble(&number);
    return {number ? Token::number : Token::keyword, word};
  }

  void skipArray() {
    int depth = 1;
    for (Token t = next(); t.kind != Token::end && depth > 0; t = next()) {
      if (t.kind == Token::arrayStart) ++depth;
      else if (t.kind == Token::arrayEnd) --depth;
    }
  }

  // Big-endian: the bytes 0x12 0x34 give 0x1234. Bytes after the fourth are ignored.
  static std::uint32_t codeOf(const QByteArray& bytes) {
    std::uint32_t code = 0;
    for (const char b : bytes.left(4)) code = (code << 8) | static_cast<unsigned char>(b);
    return code;
  }

  static QString textOf(const Token& t) {
    if (t.kind == Token::name) return QString::fromLatin1(t.value);
    QByteArray bytes = t.value.left(maxTextLength * 2);
    // A single byte such as <41> then reads as U+0041.
    if (bytes.size() % 2) bytes.prepend('\0');
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
      text += QChar(char16_t((static_cast<unsigned char>(bytes[i]) << 8) | static_cast<unsigned char>(bytes[i + 1])));
    }
    return text;
  }

  bool full(const CMap& map) const {
    return map.texts_.size() + qsizetype(map.textRanges_.size()) + map.cids_.size() + qsizetype(map.cidRanges_.size()) >=
           maxEntries;
  }

  // Reads entries until `endWord`; each entry is `arity` tokens (an array
  // counts as one, its elements collected).
  template <typename Handle>
  void readEntries(const char* endWord, int arity, Handle handle) {
    std::vector<Token> entry;
    std::vector<Token> array;
    for (Token t = next(); t.kind != Token::end; t = next()) {
      if (t.kind == Token::keyword && t.value == endWord) return;
      // An unexpected keyword drops the half-read entry, so the next one starts aligned.
      if (t.kind == Token::keyword) {
        entry.clear();
        continue;
      }
      // Cleared for each token, so handle sees elements only when the array is the entry's last
      // operand, as in bfrange.
      array.clear();
      if (t.kind == Token::arrayStart) {
        for (Token e = next(); e.kind != Token::end && e.kind != Token::arrayEnd; e = next()) {
          // Elements past 256 are dropped but still read, so that reading resumes after the
          // bracket.
          if (array.size() < 256) array.push_back(e);
        }
      }
      entry.push_back(t);
      if (int(entry.size()) == arity) {
        handle(entry, array);
        entry.clear();
      }
    }
  }

  void readCodeSpaces(CMap& map) {
    readEntries("endcodespacerange", 2, [&](const std::vector<Token>& e, const std::vector<Token>&) {
      if (e[0].kind != Token::hex || e[1].kind != Token::hex) return;
      const int length = int(e[0].value.size());
      if (length < 1 || length > 4 || map.codeSpaces_.size() > 64) return;
      map.codeSpaces_.push_back({length, codeOf(e[0].value), codeOf(e[1].value)});
    });
  }

  void readBfChars(CMap& map) {
    readEntries("endbfchar", 2, [&](const std::vector<Token>& e, const std::vector<Token>&) {
      if (e[0].kind != Token::hex || e[0].value.isEmpty() || e[0].value.size() > 4 || full(map)) return;
      if (e[1].kind != Token::hex && e[1].kind != Token::name) return;
      // The key holds the length too, so <41> and <0041> stay separate codes; a repeated code
      // takes the later text.
      map.texts_.insert(CMap::key(codeOf(e[0].value), int(e[0].value.size())), textOf(e[1]));
    });
  }

  void readBfRanges(CMap& map) {
    readEntries("endbfrange", 3, [&](const std::vector<Token>& e, const std::vector<Token>& array) {
      if (e[0].kind != Token::hex || e[1].kind != Token::hex || e[0].value.isEmpty() || e[0].value.size() > 4 ||
          full(map)) {
        return;
      }
      const int length = int(e[0].value.size());
      const std::uint32_t low = codeOf(e[0].value), high = codeOf(e[1].value);
      if (high < low) return;
      if (e[2].kind == Token::arrayStart) {
        // <05> <07> [<0041> <0042>] maps 5 to A and 6 to B; 7 stays unmapped because the array
        // ends first.
        for (std::uint32_t i = 0; i < array.size() && low + i <= high; ++i) {
          if (array[i].kind == Token::hex) map.texts_.insert(CMap::key(low + i, length), textOf(array[i]));
        }
      } else if (e[2].kind == Token::hex && !e[2].value.isEmpty()) {
        map.textRanges_.push_back({length, low, high, textOf(e[2])});
      }
    });
  }

  void readCidChars(CMap& map) {
    readEntries("endcidchar", 2, [&](const std::vector<Token>& e, const std::vector<Token>&) {
      if (e[0].kind != Token::hex || e[0].value.isEmpty() || e[0].value.size() > 4 || e[1].kind != Token::number ||
          full(map)) {
        return;
      }
      // toUInt gives 0 for a number it cannot hold, such as 1.5 or -1.
      map.cids_.insert(CMap::key(codeOf(e[0].value), int(e[0].value.size())), std::uint32_t(e[1].value.toUInt()));
    });
  }

  void readCidRanges(CMap& map) {
    readEntries("endcidrange", 3, [&](const std::vector<Token>& e, const std::vector<Token>&) {
      if (e[0].kind != Token::hex || e[1].kind != Token::hex || e[2].kind != Token::number || e[0].value.isEmpty() ||
          e[0].value.size() > 4 || full(map)) {
        return;
      }
      const std::uint32_t low = codeOf(e[0].value), high = codeOf(e[1].value);
      if (high >= low) map.cidRanges_.push_back({int(e[0].value.size()), low, high, std::uint32_t(e[2].value.toUInt())});
    });
  }

  // A reference: the bytes must outlive the reader.
  const QByteArray& data_;
  qsizetype pos_ = 0;
};

// The range of `ranges` (sorted by length and first code) holding `code`.
template <typename Range>
const Range* findRange(const std::vector<Range>& ranges, std::uint32_t code, int length) {
  // Finds the first range that starts after code, so the one before it is the only candidate. With
  // ranges 0x20-0x2F and 0x40-0x4F, code 0x35 steps back to the first and fails its upper bound.
  auto it = std::upper_bound(ranges.begin(), ranges.end(), std::make_pair(length, code),
                             [](const std::pair<int, std::uint32_t>& k, const Range& r) {
                               return std::tie(k.first, k.second) < std::tie(r.length, r.low);
                             });
  if (it == ranges.begin()) return nullptr;
  --it;
  return it->length == length && code >= it->low && code <= it->high ? &*it : nullptr;
}

CMap CMap::parse(const QByteArray& bytes) { return CMapReader(bytes).read(); }

CMap CMap::identity() {
  CMap map;
  map.codeSpaces_.push_back({2, 0, 0xFFFF});
  map.identity_ = true;
  return map;
}

int CMap::codeLength(const char* bytes, qsizetype available) const {
  if (codeSpaces_.empty()) return 1;
  std::uint32_t code = 0;
  // Shorter lengths are tried first. With one-byte 00-80 and two-byte 8140-9FFC, the bytes 81 40
  // miss at length 1 and match at length 2.
  for (int length = 1; length <= 4 && length <= available; ++length) {
    code = (code << 8) | static_cast<unsigned char>(bytes[length - 1]);
    for (const CodeSpace& space : codeSpaces_) {
      if (space.length == length && code >= space.low && code <= space.high) return length;
    }
  }
  // Not in any range: the shortest length the map uses.
  int shortest = 4;
  for (const CodeSpace& space : codeSpaces_) shortest = std::min(shortest, space.length);
  // At least 1 even when nothing is available, so a caller stepping by the result moves on.
  return int(std::min<qsizetype>(shortest, std::max<qsizetype>(available, 1)));
}

std::optional<QString> CMap::text(std::uint32_t code, int length) const {
  // Single codes win over ranges.
  if (const auto it = texts_.constFind(key(code, length)); it != texts_.cend()) return it.value();
  if (const TextRange* range = findRange(textRanges_, code, length)) {
    QString text = range->first;
    if (text.isEmpty()) return text;
    // For a range from 0x10 whose first text is "A", code 0x12 adds 2 and gives "C".
    text[text.size() - 1] = QChar(char16_t(text.back().unicode() + (code - range->low)));
    return text;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> CMap::cid(std::uint32_t code, int length) const {
  // The code is its own CID, whatever the length.
  if (identity_) return code;
  if (const auto it = cids_.constFind(key(code, length)); it != cids_.cend()) return it.value();
  if (const CidRange* range = findRange(cidRanges_, code, length)) return range->firstCid + (code - range->low);
  return std::nullopt;
}

}  // namespace pdf
