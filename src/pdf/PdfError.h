// Failures of the PDF layer. The layer sits below every other library (it
// wraps qpdf and nothing of ours), so it has an exception of its own; callers
// turn it into their own errors with the kind deciding which.
#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <stdexcept>

namespace pdf {

enum class ErrorKind {
  openFailed,        // the file cannot be opened for reading (missing, not a regular file)
  notPdf,            // no PDF header in the file's first kilobyte
  damaged,           // qpdf could not read or repair the file
  passwordRequired,  // encrypted with a user password we were not given
  pageOutOfRange,    // a page number outside the document
  writeFailed,       // the output could not be written or committed
};

// What a file that the layer cannot read fails with (its path or name for
// %s): the reader's own reason goes to the trace.
inline constexpr char damagedPdfText[] = "Could not open PDF %s: the file is damaged";
inline constexpr char damagedWatermarkText[] = "Could not open watermark PDF %s: the file is damaged";
inline constexpr char pdfWithoutPagesText[] = "Could not read the number of pages of PDF %s: the file is damaged";
// A file encrypted with a user password opens only with it, and no action
// is given one: it is not damaged, and the user is told what it lacks.
inline constexpr char passwordPdfText[] = "Could not open PDF %s: the file needs a password";
inline constexpr char passwordWatermarkText[] = "Could not open watermark PDF %s: the file needs a password";

class PdfError : public std::runtime_error {
 public:
  PdfError(ErrorKind kind, const QString& text) : std::runtime_error(text.toStdString()), kind_(kind) {}
  ErrorKind kind() const { return kind_; }
  QString text() const { return QString::fromStdString(what()); }

 private:
  ErrorKind kind_;
};

// The text for a PDF the layer could not open, by the failure's kind.
inline const char* unreadablePdfText(ErrorKind kind) {
  return kind == ErrorKind::passwordRequired ? passwordPdfText : damagedPdfText;
}

// A document that asks for more work than any real one needs (fonts, widths
// or content past the caps of one document): the file is hostile, so it
// fails at once with the cap it passed instead of being read in part.
class DocumentTooLarge : public PdfError {
 public:
  explicit DocumentTooLarge(const QString& reason) : PdfError(ErrorKind::damaged, reason) {}
};

// A stream that decodes to more than its reader's limit (a decompression bomb).
class StreamTooLarge : public DocumentTooLarge {
 public:
  explicit StreamTooLarge(std::size_t limit)
      : DocumentTooLarge(QStringLiteral("a stream decodes to more than %1 bytes").arg(limit)) {}
};

// Receives qpdf's warnings (a repaired file, a damaged object) as one line
// each; the caller logs them. May be empty: the warnings are then dropped.
using WarningSink = std::function<void(const QString& warning)>;

}  // namespace pdf
