// An opened PDF: page count, page boxes, and the source of the pages that a
// PdfWriter imports. One object per job, used by one thread at a time;
// nothing is shared between objects. A damaged file that qpdf can repair
// opens, and the repair is reported to the warning sink.
#pragma once

#include "pdf/PdfError.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace pdf {

// A rectangle in default user space (points), as a page box holds it.
struct Box {
  double left = 0, bottom = 0, right = 0, top = 0;
  double width() const { return right - left; }
  double height() const { return top - bottom; }
  bool operator==(const Box&) const = default;
};

enum class BoxKind { media, crop, bleed, trim, art };

class PdfDocument {
 public:
  // Opens `path` (a regular file; symbolic links are refused). `password`
  // opens an encrypted file; without it only files without a user password
  // open. Throws PdfError.
  static PdfDocument open(const QString& path, WarningSink warnings = {}, const QByteArray& password = {});
  // Parses bytes held in memory (tests, fuzzing).
  static PdfDocument fromBytes(const QByteArray& bytes, const QString& description, WarningSink warnings = {});

  PdfDocument(PdfDocument&&) noexcept;
  PdfDocument& operator=(PdfDocument&&) noexcept;
  ~PdfDocument();

  int pageCount() const;
  // The effective box of page `page` (1 is the first; inherited values and
  // the fall-backs of the format applied). Throws pageOutOfRange.
  Box pageBox(int page, BoxKind kind = BoxKind::media) const;
  // The page's rotation in degrees (0, 90, 180, 270).
  int pageRotation(int page) const;
  bool isEncrypted() const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  explicit PdfDocument(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// True when `path` is a PDF that opens only with its user password: for the
// callers whose engines report a failed opening without its reason.
bool needsPassword(const QString& path);

}  // namespace pdf
