// The pixel comparison of two uncompressed BMP files (8 or 24 bits per
// pixel): the sizes, then every pixel's components, the first difference
// larger than the allowed maximum ends it.
#pragma once

#include <QString>

class CBmpFile {
 public:
  // True when the comparison finished: `different()` then says whether the
  // files differ and `text()` names the first difference. False, with the
  // flag clear, when a file cannot be read or is of another kind (the text
  // says why).
  bool compare(const QString& path1, const QString& path2, int maxPixelDifference);
  bool different() const { return different_; }
  const QString& text() const { return text_; }

 private:
  bool different_ = false;
  QString text_;
};
