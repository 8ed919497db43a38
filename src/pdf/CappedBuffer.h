// A qpdf pipeline stage that collects a stream's decoded bytes up to a limit
// and throws past it, while the filters are still inflating: a stream of a
// few kilobytes that decodes to gigabytes stops at the limit instead of being
// inflated whole and measured afterwards. It throws StreamTooLarge (qpdf may
// catch it and report the stream as undecodable; exceeded() tells either way).
#pragma once

#include "pdf/PdfError.h"

#include <QByteArray>

#include <qpdf/Pipeline.hh>

#include <cstddef>

namespace pdf {

class CappedBuffer final : public Pipeline {
 public:
  CappedBuffer(const char* identifier, std::size_t limit) : Pipeline(identifier, nullptr), limit_(limit) {}
  void write(unsigned char const* data, size_t length) override;
  void finish() override {}

  bool exceeded() const { return exceeded_; }
  const QByteArray& bytes() const { return bytes_; }

 private:
  std::size_t limit_;
  bool exceeded_ = false;
  QByteArray bytes_;
};

}  // namespace pdf
