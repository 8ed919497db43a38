/*
 * Splits a PDF through one of three interchangeable engines, chosen by number in makeSplitEngine.
 * The PDF is opened once to learn its page count, then pages are written one at a time, and
 * close() ends the work. Engine 0 keeps its input open between these calls; the other two keep the
 * path and go back to the file for each page. A PDF that cannot be opened is normally reported by
 * false, while a failed page or an engine that cannot be made throws.
 */
#include "actions/split/SplitEngines.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfWriter.h"
#include "standins/AcrobatPDDoc.h"
#include "standins/ActivePdfToolkit.h"
#include "standins/StandinFaults.h"

#include <optional>

namespace actions {
namespace {

void traceWarning(const QString& warning) { debugLog("PDF warning: %s", warning); }

// Engine 0: the PDF layer. The input stays open from the count to the last page.
class InternalEngine : public SplitEngine {
 public:
  bool open(const QString& path, int& pages) override {
    path_ = path;
    try {
      input_ = pdf::PdfDocument::open(path, traceWarning);
    } catch (const pdf::PdfError& e) {
      debugLog("Could not open PDF %s: %s", path, e.text());
      return false;
    }
    pages = input_->pageCount();
    return true;
  }
  void writePage(int page, const io::WriteTarget& target) override {
    try {
      pdf::PdfWriter writer(traceWarning);
      writer.appendPage(*input_, page);
      writer.write(target);
    } catch (const pdf::PdfError& e) {
      debugLog("Split page %i: %s", page, e.text());
      // A failed write is reported against the target's path; the other PDF errors are reported
      // with the page and the input path.
      if (e.kind() == pdf::ErrorKind::writeFailed) throwAt(target.path(), "Could not open output file %s", target.path());
      throwFail("Error importing page %i in %s", page, path_);
    }
  }
  void close() override { input_.reset(); }

 private:
  QString path_;
  // Optional so that close() can release the input before the engine itself is destroyed.
  std::optional<pdf::PdfDocument> input_;
};

// Engine 1: Acrobat's PDDoc. Each page is the whole file opened again with
// the other pages deleted, saved to the target; the input itself is never saved.
class AcrobatEngine : public SplitEngine {
 public:
  AcrobatEngine() {
    QString error;
    // A null result ends construction with the text from error, so the methods below use doc_
    // without a null check.
    doc_ = platform::standin::AcrobatPDDoc::create(error, traceWarning);
    if (!doc_) throwFail("Could initialize Acrobat interface %s", error);
  }
  bool open(const QString& path, int& pages) override {
    path_ = path;
    if (!doc_->open(path)) return false;
    // The count is kept because writePage needs it to find the pages behind the wanted one.
    pages_ = pages = doc_->numPages();
    doc_->close();
    return true;
  }
  void writePage(int page, const io::WriteTarget& target) override {
    try {
      if (!doc_->open(path_)) throwFail("Acrobat could not open PDF");
      // Zero-based index of the page. The pages behind it are deleted first, so the indices in
      // front of it stay valid. For page 3 of 5, i is 2: indices 3 to 4 go, then 0 to 1, and one
      // page is left.
      const int i = page - 1;
      // The result -1 means success here; other values are treated as a failure. The last page has
      // nothing behind it and skips this step.
      if (page < pages_ && doc_->deletePages(i + 1, pages_ - 1) != -1) {
        doc_->close();
        throwFail("Acrobat could not delete page range %i - %i in pdf", i + 1, pages_);
      }
      if (i > 0 && doc_->deletePages(0, i - 1) != -1) {
        doc_->close();
        throwFail("Acrobat could not delete page range 1 - %i in pdf", i);
      }
      if (!doc_->save(platform::standin::AcrobatPDDoc::fullSaveCollectGarbage, target)) {
        doc_->close();
        throwFailAt(target.path(), "Acrobat could not save pdf %s", target.path());
      }
      doc_->close();
    } catch (const platform::standin::AutomationError& e) {
      // The error can strike while the document is open, so it is closed before the failure is
      // passed on with at most 300 characters of its text.
      doc_->close();
      throwFail("Acrobat error %s", QString::fromStdString(e.what()).left(300));
    }
  }
  void close() override { doc_->close(); }

 private:
  std::unique_ptr<platform::standin::AcrobatPDDoc> doc_;
  QString path_;
  int pages_ = 0;
};

// Engine 2: the ActivePDF Toolkit. Each page is merged alone into a new output file.
class ActivePdfEngine : public SplitEngine {
 public:
  ActivePdfEngine() : toolkit_(platform::standin::ActivePdfToolkit::load(traceWarning)) {
    if (!toolkit_) throwFail("ActivePDF splitter not loaded please select a diffent splitter in split action");
  }
  bool open(const QString& path, int& pages) override {
    path_ = path;
    // Zero means success here, unlike Acrobat's open, which gives true.
    if (toolkit_->openInputFile(path) != 0) return false;
    pages = toolkit_->numberOfPages();
    toolkit_->closeInputFile();
    return true;
  }
  void writePage(int page, const io::WriteTarget& target) override {
    try {
      // The toolkit's results are not checked: its failures are COM errors.
      toolkit_->openOutputFile(target);
      // First and last page are the same, so page 7 is merged as the range 7 to 7.
      toolkit_->mergeFile(path_, page, page);
      toolkit_->closeOutputFile();
    } catch (const platform::standin::AutomationError& e) {
      debugLog("ASplit::doaction  COMcrash %lu apt error %s %s %s", 0ul, QString::fromStdString(e.what()),
               QStringLiteral("APToolkit"), QString());
      throwFail("Error in apttoolkit");
    }
  }
  void close() override { toolkit_->closeInputFile(); }

 private:
  std::unique_ptr<platform::standin::ActivePdfToolkit> toolkit_;
  QString path_;
};

}  // namespace

std::unique_ptr<SplitEngine> makeSplitEngine(int splitter) {
  switch (splitter) {
    case 0: return std::make_unique<InternalEngine>();
    case 1: return std::make_unique<AcrobatEngine>();
    case 2: return std::make_unique<ActivePdfEngine>();
    // An unknown number such as 3 throws instead of falling back to engine 0, so the caller gets
    // no null pointer.
    default: throwFail("Splitter method not supported");
  }
}

}  // namespace actions
