// Our own minimal reader of a PDF's classic cross-reference tables: from the
// newest section (the last "startxref" of the file's tail) along the "/Prev"
// chain, it gives for every object number the byte offset of the object's
// header. It never parses objects and never writes. Used where bytes are
// patched in place, so a file it cannot index exactly (a cross-reference
// stream, a broken table) is refused with a reason rather than indexed
// approximately.
//
// One object per file, used by one thread; nothing is shared between readers.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

class QIODevice;

namespace pdf {

class XrefInput;

struct pdfObjectEntry {
  std::int64_t offset = -1;
  std::uint16_t generation = 0;
  std::int32_t objectNumber = -1;
};

class CPdfReader {
 public:
  // Opens `path` read-only, indexes it and closes it again; the outcome is in
  // status().
  explicit CPdfReader(const QString& path);
  // Indexes bytes held in memory (tests, fuzzing).
  static CPdfReader fromBytes(const QByteArray& bytes);

  // True once the whole cross-reference chain was read.
  bool status() const { return status_; }
  // Why status() is false (empty when it is true).
  const QString& failure() const { return failure_; }
  // The largest first object number + entry count of any subsection header.
  std::uint32_t objectCount() const { return objectCount_; }
  // The newest in-use entry of `objectNumber`; null when there is none.
  const pdfObjectEntry* entry(std::uint32_t objectNumber) const;
  // Every indexed entry by object number.
  const std::map<std::uint32_t, pdfObjectEntry>& entries() const { return index_; }

 private:
  CPdfReader() = default;
  void read(QIODevice& file);
  // Reads the section at `offset` into the index; `previous` gets its
  // "/Prev" offset, or -1 at the end of the chain.
  bool parseXref(XrefInput& input, qint64 offset, qint64& previous);
  bool fail(const QString& reason);

  bool status_ = false;
  QString failure_;
  std::uint32_t objectCount_ = 0;
  std::map<std::uint32_t, pdfObjectEntry> index_;
};

}  // namespace pdf
