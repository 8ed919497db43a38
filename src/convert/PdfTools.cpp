/*
 * Opens a PDF, changes or inspects it in memory and writes the result to another path, turning PDF
 * library errors into the program's own exceptions. The library's detail goes to the debug log,
 * while the exception carries a fixed text. The throwing helper decides what becomes of the file:
 * throwFailAt for unreadable PDFs and for encrypted output, throwAt or throwW for the rest. Output
 * is written as the last step, so an earlier failure writes nothing.
 */
#include "convert/PdfTools.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/WatermarkImageReader.h"
#include "pdf/ColourScript.h"
#include "pdf/PdfEncryption.h"
#include "pdf/PdfWriter.h"
#include "pdf/Watermark.h"
#include "platform/TextCodec.h"

namespace pdftools {
namespace {

// The path is captured by value, so the sink stays valid even if it is kept longer than the
// caller's string.
pdf::WarningSink traceWarnings(const QString& path) {
  return [path](const QString& warning) { debugLog("PDF %s : %s", path, warning); };
}

// The two texts differ by the role of the PDF, so one open function can report an input and a
// watermark each in its own words.
struct OpenFailureTexts {
  const char* damaged;
  const char* password;
};
constexpr OpenFailureTexts inputTexts{pdf::damagedPdfText, pdf::passwordPdfText};
constexpr OpenFailureTexts watermarkTexts{pdf::damagedWatermarkText, pdf::passwordWatermarkText};

// A failure names the file `shownName` (the path itself when empty).
pdf::PdfDocument openInput(const QString& path, const OpenFailureTexts& texts, const QString& shownName = {}) {
  // Both kinds of failure set the fail-now flag; only the text depends on the kind. The real path
  // goes along as the first argument even when `shownName` replaces it in the message.
  try {
    return pdf::PdfDocument::open(path, traceWarnings(path));
  } catch (const pdf::PdfError& e) {
    debugLog("PDF %s : %s", path, e.text());
    throwFailAt(path, e.kind() == pdf::ErrorKind::passwordRequired ? texts.password : texts.damaged,
                shownName.isEmpty() ? path : shownName);
  }
}

// Encryption fails its file when the output cannot be written (fail-now flag);
// the other operations retry it.
enum class WriteFailure { retry, keep };

void writeOutput(const pdf::PdfDocument& document, const QString& output, const pdf::WriteOptions& options = {},
                 WriteFailure failure = WriteFailure::retry) {
  try {
    pdf::writeDocument(document, output, options, traceWarnings(output));
  } catch (const pdf::PdfError& e) {
    debugLog("PDF %s : %s", output, e.text());
    // The text is the same in both cases; only the flag differs, and with it whether the file
    // fails or is tried again.
    if (failure == WriteFailure::keep) throwFailAt(output, "Could not open output file %s", output);
    throwAt(output, "Could not open output file %s", output);
  }
}

bool isPdfName(const QString& path) { return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive); }

pdf::WatermarkStamp loadImage(pdf::PdfDocument& target, const QString& path) {
  const WatermarkImageResult read = readWatermarkImage(path);
  // An empty image means the reader gave up, and its status number ends up in the message: a
  // missing file reads "err 10".
  if (!read.image) throwAt(path, "Could not load %s in gdiplus err %lu", path, read.status);
  try {
    return pdf::WatermarkStamp::fromImage(target, *read.image);
  } catch (const pdf::PdfError& e) {
    debugLog("PDF %s : %s", path, e.text());
    throwAt(path, "Could not import file %s", path);
  }
}

}  // namespace

void insertWatermark(const QString& input, const QString& output, const QString& watermark, int position,
                     bool inFront, bool stretch, const QString& shownName) {
  debugLog("CPDF::insertWatermark %s -> %s mark %s position %i front %i stretch %i", input, output, watermark, position,
           int(inFront), int(stretch));
  pdf::PdfDocument document = openInput(input, inputTexts, shownName);
  // The watermark PDF stays open until the output is written: its page's
  // streams are copied then.
  std::optional<pdf::PdfDocument> markPdf;
  // Declared after markPdf, so it is destroyed first and the watermark document outlives the stamp
  // made from it.
  std::optional<pdf::WatermarkStamp> stamp;
  if (isPdfName(watermark)) {
    markPdf.emplace(openInput(watermark, watermarkTexts));
    try {
      stamp.emplace(pdf::WatermarkStamp::fromPdf(document, *markPdf));
    } catch (const pdf::PdfError& e) {
      debugLog("PDF %s : %s", watermark, e.text());
      throwAt(watermark, "Could not import file %s", watermark);
    }
  } else {
    stamp.emplace(loadImage(document, watermark));
  }
  const pdf::WatermarkLayout layout{position, inFront, stretch};
  // Pages count from 1. An error on one page ends the whole operation before writeOutput, so no
  // partly marked document is written.
  for (int page = 1; page <= document.pageCount(); ++page) {
    try {
      stamp->place(page, layout);
    } catch (const pdf::PdfError& e) {
      debugLog("PDF %s page %i : %s", input, page, e.text());
      throwW("Error inserting watermark");
    }
  }
  writeOutput(document, output);
}

int addColorConvertScript(const QString& input, const QString& output) {
  pdf::PdfDocument document = openInput(input, inputTexts);
  // The lambda is called on the spot, which lets the result be const although it is found inside a
  // try block. A failure here counts as a damaged input.
  const pdf::ColourClass found = [&] {
    try {
      return pdf::colourClass(document);
    } catch (const pdf::PdfError& e) {
      debugLog("PDF %s : %s", input, e.text());
      throwFailAt(input, pdf::damagedPdfText, input);
    }
  }();
  // Other classes, or an empty output path, write no file; the class is returned either way, so
  // the caller must not expect an output from the result 0 or 1.
  if (found == pdf::ColourClass::separations && !output.isEmpty()) {
    try {
      pdf::addDocumentJavaScript(document, QStringLiteral("startrun"), pdf::colourConvertScript());
    } catch (const pdf::PdfError& e) {
      debugLog("PDF %s : %s", input, e.text());
      throwW("Could not open output file %s", output);
    }
    writeOutput(document, output);
  }
  return int(found);
}

void encryptPDF(const QString& input, const QString& output, const QString& openPassword,
                const QString& ownerPassword, std::uint32_t permissions, const QString& shownName) {
  const pdf::PdfDocument document = openInput(input, inputTexts, shownName);
  pdf::Encryption encryption;
  encryption.userPassword = platform::toAnsi(openPassword);
  encryption.ownerPassword = platform::toAnsi(ownerPassword);
  encryption.allowed = pdf::fromRestrictionMask(permissions);
  encryption.cipher = pdf::Cipher::rc4_128;
  // The document itself is not changed: encryption is applied through the write options. `keep`
  // makes a failed write fail the file at once.
  writeOutput(document, output, pdf::WriteOptions{encryption}, WriteFailure::keep);
}

}  // namespace pdftools
