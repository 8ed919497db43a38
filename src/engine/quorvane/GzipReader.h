// Decodes a gzip stream (RFC 1952) as it arrives: raw deflate through zlib,
// each member's CRC-32 checked, concatenated members read one after another.
// Data that does not start with the gzip magic passes through unchanged.
// After an error or a premature end, what was decoded so far is kept.
// The output never grows beyond its limit: a stream that would inflate
// further (a "gzip bomb") fails with limitExceeded() set.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <limits>
#include <memory>

class GzipReader {
 public:
  explicit GzipReader(qint64 outputLimit = std::numeric_limits<qint64>::max());
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  void write(QByteArrayView data);
  // Ends the input; false when the stream was in error or ended early.
  bool finish();

  const QByteArray& output() const { return output_; }
  bool failed() const { return failed_; }
  bool limitExceeded() const { return limitExceeded_; }

  static QByteArray decode(QByteArrayView data, bool* ok = nullptr);

 private:
  enum class Stage { magic, header, body, trailer, passThrough, done };
  bool parseHeader();
  void inflateBody();
  bool readTrailer();
  // False (and failed) when the bytes would take the output beyond its limit.
  bool appendOutput(const char* data, qsizetype size);

  struct Inflater;
  std::unique_ptr<Inflater> inflater_;
  qint64 outputLimit_;
  Stage stage_ = Stage::magic;
  QByteArray pending_;
  QByteArray output_;
  quint32 memberCrc_ = 0;
  quint32 memberLength_ = 0;
  bool failed_ = false;
  bool sawMember_ = false;
  bool limitExceeded_ = false;
};
