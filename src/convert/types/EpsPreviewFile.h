// EPS files with and without the DOS EPS binary header (32 bytes,
// little-endian: magic C5 D0 D3 C6, PostScript offset and length, metafile
// offset and length, TIFF offset and length, checksum 0xFFFF): reading the
// header, writing a file with a TIFF preview, taking an embedded TIFF out.
// Every range is checked against the file's length before it is read.
// Errors are CWExceptions: throwW (the file is retried) for files that cannot
// be opened or read, throwFail (the file fails) for files that are not valid.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class epsFileType {
 public:
  static constexpr qsizetype headerSize = 32;

  enum Kind {
    withPreview = 0,      // binary header; PostScript and TIFF inside the file
    plainPostScript = 1,  // no binary header, starts with "%!"
    previewOutside = 2,   // binary header; the TIFF range is outside the file
    notEps = 3,
  };

  // Reads the header and sets the kind; throwW "Could not open %s", "Could
  // not read header from %s"; throwFail "eps file is not valid" when the
  // PostScript range lies outside the file.
  void open(const QString& path);
  // The kind of a file of `length` bytes starting with `header` (at least
  // 32 bytes); throwFail "eps file is not valid" as open.
  static Kind classify(const QByteArray& header, std::uint64_t length);

  // Writes a DOS EPS with `tiffPath` as its preview to `outputPath`.
  void writeWithPreview(const QString& outputPath, const QString& tiffPath) const;
  // Copies the TIFF preview of a withPreview file out.
  void extractPreview(const QString& outputPath) const;

  Kind kind() const { return kind_; }
  std::uint32_t postScriptOffset() const { return field(4); }
  std::uint32_t postScriptLength() const { return field(8); }
  std::uint32_t tiffOffset() const { return field(20); }
  std::uint32_t tiffLength() const { return field(24); }

 private:
  std::uint32_t field(qsizetype at) const;

  QString path_;
  QByteArray header_;
  Kind kind_ = notEps;
};
