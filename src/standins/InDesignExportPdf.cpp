/*
 * Writes each requested page as its own text PDF in a temporary folder, then merges these parts
 * into the target in the order requested. The text comes from frameText, which joins ranges and
 * table cells without any separator.
 */
#include "standins/InDesignExport.h"

#include "pdf/PdfTextDocument.h"
#include "pdf/PdfWriter.h"

#include <QDir>
#include <QTemporaryDir>

namespace platform::standin {

namespace {

QString rangesText(const std::vector<IdRange>& ranges) {
  QString text;
  for (const IdRange& range : ranges) text += range.special ? QStringLiteral("?") : range.contents;
  return text;
}

}  // namespace

QString frameText(const IdFrame& frame) {
  QString text = rangesText(frame.ranges);
  for (const IdTable& table : frame.tables) {
    for (const IdCell& cell : table.cells) text += rangesText(cell.ranges);
  }
  return text;
}

void exportPdf(const IdDocumentModel& document, const std::vector<std::size_t>& pages, const QString& to) {
  if (pages.empty()) throw std::runtime_error("no pages to export");
  // The folder and its parts go when this object leaves scope, also on an exception, so the merge
  // has to happen inside this function.
  QTemporaryDir work(QDir::tempPath() + QStringLiteral("/indesign-export-XXXXXX"));
  if (!work.isValid()) throw std::runtime_error("no temporary folder for the export");
  QStringList parts;
  try {
    for (const std::size_t index : pages) {
      const IdPage& page = document.pages.at(index);
      QStringList lines;
      // A frame without text still adds one empty line, since splitting an empty string gives one
      // empty part.
      for (const IdFrame& frame : page.frames) lines += frameText(frame).split(QLatin1Char('\n'));
      // Numbered by position in the request, so a page requested twice gets two part files.
      const QString part = work.filePath(QStringLiteral("page%1.pdf").arg(parts.size() + 1));
      pdf::writeTextDocument(part, QStringLiteral("Page %1").arg(page.name), lines);
      parts.append(part);
    }
    pdf::mergeFiles(parts, to);
  } catch (const pdf::PdfError& e) {
    throw std::runtime_error(e.what());
  }
}

}  // namespace platform::standin
