#include "pdf/PdfWriter.h"

#include "io/WriteTarget.h"
#include "pdf/QpdfDocument.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace pdf {
namespace {

QString writeErrorText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// qpdf's output goes into a file written beside the target, renamed over it
// only when complete (or into the file reserved for it, renamed by its holder). qpdf hands over the file in pieces of a few bytes (a
// number, a keyword): they go to the file in blocks, not one write(2) each.
class AsideFilePipeline : public Pipeline {
 public:
  explicit AsideFilePipeline(io::TargetFile& file) : Pipeline("aside file", nullptr), file_(file) {
    buffer_.reserve(blockSize);
  }
  void write(unsigned char const* data, size_t length) override {
    if (buffer_.size() + length > blockSize) writeBuffered();
    if (length >= blockSize) {
      writeOut(QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(length)));
      return;
    }
    buffer_.append(reinterpret_cast<const char*>(data), length);
  }
  void finish() override { writeBuffered(); }

 private:
  static constexpr std::size_t blockSize = 64 * 1024;

  void writeBuffered() {
    if (buffer_.empty()) return;
    writeOut(QByteArrayView(buffer_.data(), qsizetype(buffer_.size())));
    buffer_.clear();
  }
  void writeOut(QByteArrayView bytes) {
    if (!file_.write(bytes)) {
      throw PdfError(ErrorKind::writeFailed, QStringLiteral("Cannot write %1: %2").arg(file_.target(), writeErrorText()));
    }
  }

  io::TargetFile& file_;
  std::string buffer_;
};

void applyEncryption(QPDFWriter& writer, const Encryption& e) {
  const auto& a = e.allowed;
  const auto print = !a.print ? qpdf_r3p_none : a.printHighQuality ? qpdf_r3p_full : qpdf_r3p_low;
  if (e.cipher == Cipher::rc4_128) {
    writer.setR3EncryptionParametersInsecure(e.userPassword.constData(), e.ownerPassword.constData(), a.accessibility,
                                             a.copy, a.assemble, a.annotate, a.fillForms, a.modify, print);
    return;
  }
  writer.setR6EncryptionParameters(e.userPassword.constData(), e.ownerPassword.constData(), a.accessibility, a.copy,
                                   a.assemble, a.annotate, a.fillForms, a.modify, print, true);
}

// What a new document keeps of the documents its pages came from: the
// highest of their versions, and the first one's encryption.
struct SourceFacts {
  std::vector<std::pair<std::string, int>> versions;
  QPDF* encryptedSource = nullptr;
};

// Writes the whole document to `target` through the safe writer.
void writeQpdf(QPDF& qpdf, const io::WriteTarget& target, const WriteOptions& options, const WarningSink& warnings,
               const SourceFacts& sources = {}) {
  const QString& path = target.path();
  io::TargetFile file(target, io::deliveryMode());
  if (!file.valid()) {
    throw PdfError(ErrorKind::writeFailed, QStringLiteral("Cannot create %1: %2").arg(path, writeErrorText()));
  }
  try {
    AsideFilePipeline output(file);
    QPDFWriter writer(qpdf);
    writer.setOutputPipeline(&output);
    writer.setLinearization(false);
    for (const auto& [version, extension] : sources.versions) writer.setMinimumPDFVersion(version, extension);
    if (options.encryption) {
      applyEncryption(writer, *options.encryption);
    } else if (sources.encryptedSource) {
      writer.copyEncryptionParameters(*sources.encryptedSource);
    }
    writer.write();
    output.finish();
  } catch (const PdfError&) {
    PdfDocument::Impl::passWarningsOf(qpdf, warnings);
    throw;
  } catch (const std::exception& e) {
    PdfDocument::Impl::passWarningsOf(qpdf, warnings);
    throw PdfError(ErrorKind::writeFailed,
                   QStringLiteral("Cannot write %1: %2").arg(path, QString::fromStdString(e.what())));
  }
  PdfDocument::Impl::passWarningsOf(qpdf, warnings);
  if (!file.finish(true)) {
    throw PdfError(ErrorKind::writeFailed, QStringLiteral("Cannot write %1: %2").arg(path, writeErrorText()));
  }
}

// `object` of another document, copied into `target`: indirect objects
// through qpdf's foreign copy, direct arrays and dictionaries item by item
// (an output intent is often direct, and the copy takes only indirect ones).
QPDFObjectHandle copyInto(QPDF& target, QPDFObjectHandle object) {
  if (object.isIndirect()) return target.copyForeignObject(object);
  if (object.isArray()) {
    auto copy = QPDFObjectHandle::newArray();
    for (auto& item : object.aitems()) copy.appendItem(copyInto(target, item));
    return copy;
  }
  if (object.isDictionary()) {
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [key, value] : object.ditems()) copy.replaceKey(key, copyInto(target, value));
    return copy;
  }
  return object.shallowCopy();
}

// The catalogue entries that say what the document claims to be: its
// metadata (a PDF/A or PDF/X identification lies there) and its output intents.
constexpr const char* keptCatalogueKeys[] = {"/Metadata", "/OutputIntents"};

// Bits of the permission value, numbered from 1 as the format numbers them.
constexpr std::uint32_t bit(int n) { return std::uint32_t{1} << (n - 1); }

}  // namespace

Permissions Permissions::fromPdfValue(std::uint32_t value) {
  Permissions p;
  p.print = value & bit(3);
  p.modify = value & bit(4);
  p.copy = value & bit(5);
  p.annotate = value & bit(6);
  p.fillForms = value & bit(9);
  p.accessibility = value & bit(10);
  p.assemble = value & bit(11);
  p.printHighQuality = p.print && (value & bit(12));
  return p;
}

std::uint32_t Permissions::pdfValue() const {
  // Bits 1-2 are zero, 7-8 and 13-32 one, as the format requires.
  std::uint32_t value = 0xFFFFF0C0u;
  if (print) value |= bit(3);
  if (modify) value |= bit(4);
  if (copy) value |= bit(5);
  if (annotate) value |= bit(6);
  if (fillForms) value |= bit(9);
  if (accessibility) value |= bit(10);
  if (assemble) value |= bit(11);
  if (print && printHighQuality) value |= bit(12);
  return value;
}

struct PdfWriter::Impl {
  QPDF qpdf;
  WarningSink warnings;
  // Set from the first source's pages on: its metadata is in the catalogue.
  bool firstSourceSeen = false;
  SourceFacts sources;

  // The first source gives its metadata and output intents (and, when it is
  // encrypted, its encryption); every source its version.
  void keepFactsOf(QPDF& source) {
    sources.versions.emplace_back(source.getPDFVersion(), source.getExtensionLevel());
    if (firstSourceSeen) return;
    firstSourceSeen = true;
    if (source.isEncrypted()) sources.encryptedSource = &source;
    auto root = qpdf.getRoot();
    for (const char* key : keptCatalogueKeys) {
      auto value = source.getRoot().getKey(key);
      if (!value.isNull()) root.replaceKey(key, copyInto(qpdf, value));
    }
  }

  void passWarnings(const PdfDocument& source) {
    PdfDocument::Impl::passWarningsOf(qpdf, warnings);
    source.impl().passWarnings();
  }
};

PdfWriter::PdfWriter(WarningSink warnings) : impl_(std::make_unique<Impl>()) {
  impl_->warnings = std::move(warnings);
  impl_->qpdf.setSuppressWarnings(true);
  impl_->qpdf.emptyPDF();
}
PdfWriter::PdfWriter(PdfWriter&&) noexcept = default;
PdfWriter& PdfWriter::operator=(PdfWriter&&) noexcept = default;
PdfWriter::~PdfWriter() = default;

void PdfWriter::appendPage(const PdfDocument& source, int page) { appendPages(source, page, page); }

void PdfWriter::appendPages(const PdfDocument& source, int first, int last) {
  auto& from = source.impl();
  from.page(first);
  from.page(last);
  QPDFPageDocumentHelper pages(impl_->qpdf);
  try {
    // A foreign page is copied with what it refers to; its inherited
    // attributes are pushed down to it first. The form fields of its widgets
    // go into this document's form, a name another source already took
    // renamed (qpdf's rule), so the fields can still be filled.
    QPDFAcroFormDocumentHelper sourceForm(from.qpdf);
    const bool hasForm = sourceForm.hasAcroForm();
    for (int n = first; n <= last; ++n) {
      pages.addPage(from.page(n), false);
      if (hasForm) {
        QPDFAcroFormDocumentHelper(impl_->qpdf).fixCopiedAnnotations(pages.getAllPages().back().getObjectHandle(),
                                                                     from.page(n).getObjectHandle(), sourceForm);
      }
    }
    impl_->keepFactsOf(from.qpdf);
  } catch (const QPDFExc& e) {
    impl_->passWarnings(source);
    throw errorFromQpdf(e, QStringLiteral("Importing pages %1-%2").arg(first).arg(last));
  } catch (const std::exception& e) {
    impl_->passWarnings(source);
    throw errorFromStd(e, QStringLiteral("Importing pages %1-%2").arg(first).arg(last));
  }
  impl_->passWarnings(source);
}

void PdfWriter::write(const io::WriteTarget& target, const WriteOptions& options) {
  writeQpdf(impl_->qpdf, target, options, impl_->warnings, impl_->sources);
}

void mergeFiles(const QStringList& inputs, const QString& output, WarningSink warnings, const WriteOptions& options) {
  // The sources stay open until the write: their stream data is copied then.
  std::vector<PdfDocument> sources;
  sources.reserve(std::size_t(inputs.size()));
  PdfWriter writer(warnings);
  for (const auto& input : inputs) {
    sources.push_back(PdfDocument::open(input, warnings));
    if (sources.back().pageCount() > 0) writer.appendPages(sources.back(), 1, sources.back().pageCount());
  }
  writer.write(output, options);
}

void writeDocument(const PdfDocument& document, const io::WriteTarget& target, const WriteOptions& options,
                   WarningSink warnings) {
  writeQpdf(document.impl().qpdf, target, options, warnings);
}

void encryptFile(const QString& input, const QString& output, const Encryption& encryption, WarningSink warnings,
                 const QByteArray& inputPassword) {
  // The document is written again as a whole, so forms, outlines and
  // metadata stay.
  const auto source = PdfDocument::open(input, warnings, inputPassword);
  writeQpdf(source.impl().qpdf, output, WriteOptions{encryption}, warnings);
}

}  // namespace pdf
