/*
 * Splits and merges PDFs with calls that answer in numbers: an input is opened for counting, an
 * output is opened, page ranges are appended to it, and closing the output hands the target to the
 * writer. openInputFile() and mergeFile() read through sourceDocument(), which keeps the last
 * parsed file for reuse.
 */
#include "standins/ActivePdfToolkit.h"

#include "standins/StandinFaults.h"

#include <QFile>

namespace platform::standin {

std::unique_ptr<ActivePdfToolkit> ActivePdfToolkit::load(pdf::WarningSink warnings) {
  if (faultSwitchOn("activepdf.load")) return nullptr;
  return std::unique_ptr<ActivePdfToolkit>(new ActivePdfToolkit(std::move(warnings)));
}

int ActivePdfToolkit::openInputFile(const QString& path) {
  input_.reset();
  try {
    input_ = sourceDocument(path);
  } catch (const pdf::PdfError& e) {
    if (warnings_) warnings_(e.text());
    return -1;
  }
  return 0;
}

int ActivePdfToolkit::numberOfPages(const QString& name) {
  if (name.isEmpty()) return input_ ? input_->pageCount() : 0;
  try {
    return pdf::PdfDocument::open(name, warnings_).pageCount();
  } catch (const pdf::PdfError& e) {
    if (warnings_) warnings_(e.text());
    return -1;
  }
}

void ActivePdfToolkit::closeInputFile() { input_.reset(); }

int ActivePdfToolkit::openOutputFile(const io::WriteTarget& target) {
  outputTarget_.emplace(target);
  output_.emplace(warnings_);
  merged_.clear();
  return 0;
}

int ActivePdfToolkit::mergeFile(const QString& file, int first, int last) {
  if (!output_) return -1;
  if (faultSwitchOn("activepdf.crash")) throw AutomationError("Catastrophic failure");
  try {
    // The list holds its own share, so the document outlives lastSource_ moving on to another
    // file. A file merged page by page is listed once per call, as the same document.
    merged_.push_back(sourceDocument(file));
    output_->appendPages(*merged_.back(), first, last);
  } catch (const pdf::PdfError& e) {
    throw AutomationError(e.what());
  }
  return 0;
}

bool ActivePdfToolkit::Source::sameFileAs(const Source& other) const {
  return path == other.path && device == other.device && inode == other.inode && size == other.size &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::shared_ptr<const pdf::PdfDocument> ActivePdfToolkit::sourceDocument(const QString& file) {
  Source now;
  now.path = file;
  struct stat status {};
  // The stamp is taken before the file is read: a change in between makes the next comparison
  // fail, and the file is read again.
  if (::stat(QFile::encodeName(file).constData(), &status) == 0) {
    now.device = status.st_dev;
    now.inode = status.st_ino;
    now.size = status.st_size;
    now.modified = status.st_mtim;
    if (lastSource_.document && now.sameFileAs(lastSource_)) return lastSource_.document;
  }
  // Forget the old file first, so that a failing open leaves nothing cached.
  lastSource_ = {};
  now.document = std::make_shared<const pdf::PdfDocument>(pdf::PdfDocument::open(file, warnings_));
  lastSource_ = now;
  return now.document;
}

void ActivePdfToolkit::closeOutputFile() {
  if (!output_) return;
  try {
    output_->write(*outputTarget_);
  } catch (const pdf::PdfError& e) {
    // A failed write ends the output too: mergeFile() then returns -1 until openOutputFile() is
    // called.
    output_.reset();
    merged_.clear();
    throw AutomationError(e.what());
  }
  output_.reset();
  merged_.clear();
}

}  // namespace platform::standin
