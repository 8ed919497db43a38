/*
 * Opens PDF documents through qpdf, from a file or from memory, and answers questions about their
 * pages. Both ways of opening check the header, let qpdf parse, and then list the pages once;
 * later calls look page numbers, counted from 1, up in that list. Exceptions of qpdf are turned
 * into PdfError where they arise, and its collected warnings are handed to the caller's sink after
 * opening and after reading a page's box or rotation.
 */
#include "pdf/PdfDocument.h"

#include "pdf/QpdfDocument.h"

#include <qpdf/QPDFPageDocumentHelper.hh>

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pdf {
namespace {

// The format lets the header start anywhere in the first kilobyte.
constexpr qsizetype headerWindow = 1024;

// The whole marker has to lie within the window, so it can start at offset 1019 at the latest.
bool hasPdfHeader(const QByteArray& start) { return start.left(headerWindow).contains("%PDF-"); }

// Opens a regular file for reading without following a symbolic link or
// blocking on a FIFO. The stream is owned by the caller.
FILE* openRegularFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  // O_NONBLOCK keeps open() from waiting for a writer when the path is a FIFO; O_NOFOLLOW makes it
  // fail when the last part of the path is a symbolic link.
  const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    throw PdfError(ErrorKind::openFailed,
                   QStringLiteral("Cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
  }
  struct stat st {};
  // Asks the descriptor, not the path, so the file tested is the one that was opened even if the
  // path has changed since.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw PdfError(ErrorKind::openFailed, QStringLiteral("%1 is not a regular file").arg(path));
  }
  // Non-blocking mode was wanted for open() only; the reads get the usual behaviour back.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  // From here the stream owns the descriptor and fclose() closes it; before, each failure has to
  // close it by hand.
  FILE* stream = ::fdopen(fd, "rb");
  if (!stream) {
    ::close(fd);
    throw PdfError(ErrorKind::openFailed, QStringLiteral("Cannot open %1").arg(path));
  }
  return stream;
}

QByteArray readStart(FILE* stream) {
  QByteArray start(headerWindow, '\0');
  const auto got = std::fread(start.data(), 1, std::size_t(headerWindow), stream);
  // A file shorter than the window must not leave zero bytes behind its content.
  start.truncate(qsizetype(got));
  // Parsing has to start at the first byte again.
  std::rewind(stream);
  return start;
}

std::unique_ptr<PdfDocument::Impl> newImpl(WarningSink warnings) {
  auto impl = std::make_unique<PdfDocument::Impl>();
  impl->warnings = std::move(warnings);
  // Warnings are collected and handed to the sink, never printed.
  impl->qpdf.setSuppressWarnings(true);
  return impl;
}

void readPages(PdfDocument::Impl& impl) {
  // Taken once while opening; the page count and each page lookup rely on this list.
  impl.pages = QPDFPageDocumentHelper(impl.qpdf).getAllPages();
}

}  // namespace

QPDFPageObjectHelper& PdfDocument::Impl::page(int number) {
  if (number < 1 || std::size_t(number) > pages.size()) {
    throw PdfError(ErrorKind::pageOutOfRange,
                   QStringLiteral("Page %1 is not in the document (%2 pages)").arg(number).arg(pages.size()));
  }
  return pages[std::size_t(number) - 1];
}

void PdfDocument::Impl::passWarningsOf(QPDF& qpdf, const WarningSink& sink) {
  if (!qpdf.anyWarnings()) return;
  // getWarnings() also empties qpdf's list, so each warning is passed on once. Without a sink they
  // are dropped.
  for (const auto& w : qpdf.getWarnings()) {
    if (sink) sink(QString::fromStdString(w.what()));
  }
}

PdfError errorFromQpdf(const QPDFExc& e, const QString& what) {
  // A password error is the one case callers can tell apart, and needsPassword() depends on it;
  // other qpdf errors count as damage.
  const auto kind = e.getErrorCode() == qpdf_e_password ? ErrorKind::passwordRequired : ErrorKind::damaged;
  return PdfError(kind, QStringLiteral("%1: %2").arg(what, QString::fromStdString(e.what())));
}

PdfError errorFromStd(const std::exception& e, const QString& what) {
  return PdfError(ErrorKind::damaged, QStringLiteral("%1: %2").arg(what, QString::fromStdString(e.what())));
}

PdfDocument::PdfDocument(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// The moves and the destructor are defined here because destroying the Impl needs its complete
// type. A moved-from document has no Impl and may only be assigned to or destroyed.
PdfDocument::PdfDocument(PdfDocument&&) noexcept = default;
PdfDocument& PdfDocument::operator=(PdfDocument&&) noexcept = default;
PdfDocument::~PdfDocument() = default;

PdfDocument PdfDocument::open(const QString& path, WarningSink warnings, const QByteArray& password) {
  FILE* stream = openRegularFile(path);
  auto impl = newImpl(std::move(warnings));
  try {
    if (!hasPdfHeader(readStart(stream))) {
      // qpdf has not been given the stream yet, so it is closed here.
      std::fclose(stream);
      throw PdfError(ErrorKind::notPdf, QStringLiteral("%1 is not a PDF file").arg(path));
    }
    // qpdf closes the stream from here on, also when it throws.
    const std::string description = path.toStdString();
    // The argument true hands the stream over to qpdf for closing. Without a password, qpdf tries
    // the empty one, so an encrypted file that opens without asking is read normally.
    impl->qpdf.processFile(description.c_str(), stream, true, password.isEmpty() ? nullptr : password.constData());
    readPages(*impl);
  } catch (const QPDFExc& e) {
    // Passed on before the throw, because the warnings are lost with impl.
    impl->passWarnings();
    throw errorFromQpdf(e, path);
  } catch (const PdfError&) {
    // Goes on unchanged, so the kind notPdf is not replaced by damaged.
    throw;
  } catch (const std::exception& e) {
    impl->passWarnings();
    throw errorFromStd(e, path);
  }
  impl->passWarnings();
  return PdfDocument(std::move(impl));
}

PdfDocument PdfDocument::fromBytes(const QByteArray& bytes, const QString& description, WarningSink warnings) {
  auto impl = newImpl(std::move(warnings));
  if (!hasPdfHeader(bytes)) throw PdfError(ErrorKind::notPdf, QStringLiteral("%1 is not a PDF file").arg(description));
  try {
    const std::string name = description.toStdString();
    // qpdf reads from this buffer without copying it and loads objects later on demand, so the
    // bytes have to live as long as the document.
    impl->memory = bytes;
    impl->qpdf.processMemoryFile(name.c_str(), impl->memory.constData(), std::size_t(impl->memory.size()));
    readPages(*impl);
  } catch (const QPDFExc& e) {
    impl->passWarnings();
    throw errorFromQpdf(e, description);
  } catch (const std::exception& e) {
    impl->passWarnings();
    throw errorFromStd(e, description);
  }
  impl->passWarnings();
  return PdfDocument(std::move(impl));
}

int PdfDocument::pageCount() const { return int(impl_->pages.size()); }

namespace {

// What qpdf throws while a page is read (a damaged page tree: a parent that is
// no dictionary, a box that is no array) is the document's damage.
template <typename Read>
auto readingPage(int page, Read&& read) -> decltype(read()) {
  // Gives the result of `read`, or a PdfError that names the page. A PdfError from inside keeps
  // its kind and message.
  try {
    return read();
  } catch (const PdfError&) {
    throw;
  } catch (const QPDFExc& e) {
    throw errorFromQpdf(e, QStringLiteral("page %1").arg(page));
  } catch (const std::exception& e) {
    throw errorFromStd(e, QStringLiteral("page %1").arg(page));
  }
}

}  // namespace

Box PdfDocument::pageBox(int page, BoxKind kind) const {
  // Looked up outside readingPage(), as a wrong number is the caller's error and not damage.
  auto& p = impl_->page(page);
  return readingPage(page, [&] {
    QPDFObjectHandle box;
    switch (kind) {
      case BoxKind::media: box = p.getMediaBox(); break;
      case BoxKind::crop: box = p.getCropBox(); break;
      case BoxKind::bleed: box = p.getBleedBox(); break;
      case BoxKind::trim: box = p.getTrimBox(); break;
      case BoxKind::art: box = p.getArtBox(); break;
    }
    // A missing crop box has already been replaced by the media box in qpdf, and the other missing
    // boxes by the crop box, so this fails when what was found is not four numbers.
    if (!box.isRectangle()) {
      throw PdfError(ErrorKind::damaged, QStringLiteral("Page %1 has no valid page box").arg(page));
    }
    // Normalised: some writers store the corners in another order.
    const auto r = box.getArrayAsRectangle();
    impl_->passWarnings();
    // Stored corners 612 792 0 0 become 0 0 612 792, so width and height are not negative.
    return Box{std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
  });
}

int PdfDocument::pageRotation(int page) const {
  auto& p = impl_->page(page);
  return readingPage(page, [&] {
    // getAttribute() also finds a value inherited from a parent node of the page tree.
    auto rotate = p.getAttribute("/Rotate", false);
    impl_->passWarnings();
    if (!rotate.isInteger()) return 0;
    // The remainder is taken before narrowing to int and keeps the sign: 450 gives 90, while -90
    // stays -90 and becomes 270 below.
    const int degrees = int(rotate.getIntValue() % 360);
    return degrees < 0 ? degrees + 360 : degrees;
  });
}

bool PdfDocument::isEncrypted() const { return impl_->qpdf.isEncrypted(); }

// Opens the document in full without a password. False also covers files that fail for another
// reason, such as a missing or damaged one, so it does not mean the file can be opened.
bool needsPassword(const QString& path) {
  try {
    PdfDocument::open(path);
  } catch (const PdfError& e) {
    return e.kind() == ErrorKind::passwordRequired;
  }
  return false;
}

}  // namespace pdf
