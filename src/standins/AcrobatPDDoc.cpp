/*
 * Opens a PDF, drops pages from it and writes the rest to a target. The opened document is not
 * altered: deletePages() only shortens pages_, the list of original page numbers, and save()
 * copies the listed pages in order. Both report failure unless open() has succeeded first.
 */
#include "standins/AcrobatPDDoc.h"

#include "pdf/PdfWriter.h"
#include "standins/StandinFaults.h"

#include <numeric>

namespace platform::standin {

std::unique_ptr<AcrobatPDDoc> AcrobatPDDoc::create(QString& error, pdf::WarningSink warnings) {
  if (faultSwitchOn("acrobat.create")) {
    error = QStringLiteral("Class not registered");
    return nullptr;
  }
  return std::unique_ptr<AcrobatPDDoc>(new AcrobatPDDoc(std::move(warnings)));
}

bool AcrobatPDDoc::open(const QString& path) {
  // Closing first means a failed open leaves no document and no pages, not the previous file's.
  close();
  if (faultSwitchOn("acrobat.open")) return false;
  try {
    document_ = pdf::PdfDocument::open(path, warnings_);
  } catch (const pdf::PdfError& e) {
    if (warnings_) warnings_(e.text());
    return false;
  }
  pages_.resize(std::size_t(document_->pageCount()));
  std::iota(pages_.begin(), pages_.end(), 1);
  return true;
}

void AcrobatPDDoc::close() {
  document_.reset();
  pages_.clear();
}

int AcrobatPDDoc::deletePages(int first, int last) {
  if (!document_ || faultSwitchOn("acrobat.delete")) return 0;
  if (first < 0 || last < first || std::size_t(last) >= pages_.size()) return 0;
  // Acrobat refuses to delete every page.
  if (first == 0 && std::size_t(last) + 1 == pages_.size()) return 0;
  // erase() excludes its end, hence the + 1. From pages 1 to 5, deleting 1 to 2 leaves 1, 4, 5;
  // later indexes count in this shortened list.
  pages_.erase(pages_.begin() + first, pages_.begin() + last + 1);
  return -1;
}

int AcrobatPDDoc::numPages() const { return int(pages_.size()); }

bool AcrobatPDDoc::save(int /*flags*/, const io::WriteTarget& target) {
  if (!document_ || faultSwitchOn("acrobat.save")) return false;
  if (faultSwitchOn("acrobat.crash")) throw AutomationError("The remote procedure call failed.");
  try {
    pdf::PdfWriter writer(warnings_);
    for (int page : pages_) writer.appendPage(*document_, page);
    writer.write(target);
  } catch (const pdf::PdfError& e) {
    if (warnings_) warnings_(e.text());
    return false;
  }
  return true;
}

}  // namespace platform::standin
