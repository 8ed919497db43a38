#include "standins/ActivePdfToolkit.h"

#include "standins/StandinFaults.h"

namespace platform::standin {

std::unique_ptr<ActivePdfToolkit> ActivePdfToolkit::load(pdf::WarningSink warnings) {
  if (faultSwitchOn("activepdf.load")) return nullptr;
  return std::unique_ptr<ActivePdfToolkit>(new ActivePdfToolkit(std::move(warnings)));
}

int ActivePdfToolkit::openInputFile(const QString& path) {
  input_.reset();
  try {
    input_ = pdf::PdfDocument::open(path, warnings_);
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

int ActivePdfToolkit::openOutputFile(const QString& path) {
  outputPath_ = path;
  output_.emplace(warnings_);
  merged_.clear();
  return 0;
}

int ActivePdfToolkit::mergeFile(const QString& file, int first, int last) {
  if (!output_) return -1;
  if (faultSwitchOn("activepdf.crash")) throw AutomationError("Catastrophic failure");
  try {
    merged_.push_back(pdf::PdfDocument::open(file, warnings_));
    output_->appendPages(merged_.back(), first, last);
  } catch (const pdf::PdfError& e) {
    throw AutomationError(e.what());
  }
  return 0;
}

void ActivePdfToolkit::closeOutputFile() {
  if (!output_) return;
  try {
    output_->write(outputPath_);
  } catch (const pdf::PdfError& e) {
    output_.reset();
    merged_.clear();
    throw AutomationError(e.what());
  }
  output_.reset();
  merged_.clear();
}

}  // namespace platform::standin
