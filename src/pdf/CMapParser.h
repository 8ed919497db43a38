// The CMaps a PDF font carries: a ToUnicode map (character code -> text) and
// an embedded encoding CMap of a composite font (character code -> CID),
// with their code-space ranges (how many bytes a code takes). Parsed from
// the stream's bytes; malformed parts are skipped, and the amount kept is
// bounded whatever the stream claims.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace pdf {

class CMap {
 public:
  static CMap parse(const QByteArray& bytes);
  // The identity map of two-byte codes (Identity-H and Identity-V).
  static CMap identity();

  // The length in bytes (1 to 4) of the code at the start of `bytes`.
  int codeLength(const char* bytes, qsizetype available) const;
  bool hasCodeSpace() const { return !codeSpaces_.empty(); }
  std::optional<QString> text(std::uint32_t code, int length) const;
  std::optional<std::uint32_t> cid(std::uint32_t code, int length) const;
  // The entries kept (single codes and ranges), for the document's budget.
  qsizetype entryCount() const {
    return texts_.size() + qsizetype(textRanges_.size()) + cids_.size() + qsizetype(cidRanges_.size());
  }
  bool empty() const { return texts_.isEmpty() && textRanges_.empty() && cids_.isEmpty() && cidRanges_.empty() && !identity_; }

 private:
  struct CodeSpace {
    int length;
    std::uint32_t low, high;
  };
  struct TextRange {
    int length;
    std::uint32_t low, high;
    QString first;  // the text of `low`; later codes increment its last unit
  };
  struct CidRange {
    int length;
    std::uint32_t low, high, firstCid;
  };
  static std::uint64_t key(std::uint32_t code, int length) { return (std::uint64_t(length) << 32) | code; }

  std::vector<CodeSpace> codeSpaces_;
  QHash<std::uint64_t, QString> texts_;
  std::vector<TextRange> textRanges_;
  QHash<std::uint64_t, std::uint32_t> cids_;
  std::vector<CidRange> cidRanges_;
  bool identity_ = false;

  friend class CMapReader;
};

}  // namespace pdf
