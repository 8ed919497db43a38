// Inside the PDF layer only: the qpdf objects behind a PdfDocument, and the
// warning hand-over. No header outside src/pdf includes qpdf.
#pragma once

#include "pdf/PdfDocument.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <vector>

namespace pdf {

struct PdfDocument::Impl {
  QPDF qpdf;
  WarningSink warnings;
  QByteArray memory;  // the bytes of a document parsed from memory (read lazily)
  // The pages in order, read once (qpdf's own list is a cache as well).
  std::vector<QPDFPageObjectHelper> pages;

  QPDFPageObjectHelper& page(int number);
  void passWarnings() { passWarningsOf(qpdf, warnings); }
  static void passWarningsOf(QPDF& qpdf, const WarningSink& sink);
};

// The PdfError for a failure qpdf reported while working on `what`.
PdfError errorFromQpdf(const QPDFExc& e, const QString& what);
PdfError errorFromStd(const std::exception& e, const QString& what);

}  // namespace pdf
