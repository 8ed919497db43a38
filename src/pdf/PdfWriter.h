// Builds a new PDF from pages of opened documents and writes it: one page per
// file (split), all pages of several files (merge), a page drawn onto another
// (templates, watermarks), with or without encryption. One object per output
// document; the documents it imports from must outlive it.
#pragma once

#include "io/WriteTarget.h"
#include "pdf/PdfDocument.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <cstdint>
#include <optional>

namespace pdf {

// What the owner allows a reader who opened the file with the user password.
struct Permissions {
  bool print = true;
  bool printHighQuality = true;
  bool modify = true;
  bool copy = true;             // extract text and graphics
  bool annotate = true;         // add and change annotations and form fields
  bool fillForms = true;
  bool accessibility = true;    // extract for accessibility
  bool assemble = true;         // insert, rotate, delete pages

  // From the permission value P of an encryption dictionary (bits 3 to 12
  // of the format; the other bits are ignored).
  static Permissions fromPdfValue(std::uint32_t value);
  std::uint32_t pdfValue() const;
};

enum class Cipher {
  aes256,  // revision 6
  rc4_128  // revision 3: the 128-bit key of the older readers
};

// Encryption; the owner password opens the file with every right.
struct Encryption {
  QByteArray userPassword;
  QByteArray ownerPassword;
  Permissions allowed;
  Cipher cipher = Cipher::aes256;
};

struct WriteOptions {
  std::optional<Encryption> encryption;
};

class PdfWriter {
 public:
  explicit PdfWriter(WarningSink warnings = {});
  PdfWriter(PdfWriter&&) noexcept;
  PdfWriter& operator=(PdfWriter&&) noexcept;
  ~PdfWriter();

  // Appends page `page` (1 is the first) of `source`, with its resources,
  // annotations and inherited attributes. Throws PdfError.
  void appendPage(const PdfDocument& source, int page);
  // Appends pages `first` to `last` of `source`.
  void appendPages(const PdfDocument& source, int first, int last);
  // Writes the document to `target`: a path, into a temporary file beside it
  // that replaces it only when complete, or a file reserved for it, in place.
  // Object streams as qpdf chooses, not linearised. Throws writeFailed.
  void write(const io::WriteTarget& target, const WriteOptions& options = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Writes all pages of `inputs`, in order, to `output`.
void mergeFiles(const QStringList& inputs, const QString& output, WarningSink warnings = {},
                const WriteOptions& options = {});

// Writes `document`, changed or not, to `target` as PdfWriter::write does.
void writeDocument(const PdfDocument& document, const io::WriteTarget& target, const WriteOptions& options = {},
                   WarningSink warnings = {});

// Writes `input` again, encrypted as `encryption` says.
void encryptFile(const QString& input, const QString& output, const Encryption& encryption,
                 WarningSink warnings = {}, const QByteArray& inputPassword = {});

}  // namespace pdf
