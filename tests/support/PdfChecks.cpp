/*
 * Runs qpdf, pdftotext and pdftoppm on a written PDF and turns what they report into values a test
 * can compare. The exit code decides for qpdf and pdftoppm, while pdftotext's output is taken as
 * it comes. A rendering whose header or size does not add up becomes an empty page.
 */
#include "support/PdfChecks.h"

#include "support/ChildProcess.h"

#include <QList>

#include <cctype>

namespace testsupport {

QString qpdfCheckFailure(const QString& path) {
  const auto run = runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), path});
  // Exit code 3 means warnings only: a written file must have none.
  if (run.exitCode == 0) return {};
  return QString::fromUtf8(run.output + run.errors);
}

QString pdfPageText(const QString& path, int page) {
  const auto number = QString::number(page);
  const auto run = runProgram(QStringLiteral("pdftotext"),
                              {QStringLiteral("-f"), number, QStringLiteral("-l"), number, path, QStringLiteral("-")});
  return QString::fromUtf8(run.output).trimmed();
}

unsigned RenderedPage::pixel(int x, int y) const {
  // Rows follow each other without padding, 3 bytes a pixel: (2, 1) on a page 10 wide starts at
  // byte 36.
  const auto* p = reinterpret_cast<const uchar*>(rgb.constData()) + (qsizetype(y) * width + x) * 3;
  return unsigned(p[0]) << 16 | unsigned(p[1]) << 8 | p[2];
}

RenderedPage renderPage(const QString& path, int page, int dpi) {
  const auto number = QString::number(page);
  // P6 on standard output: "P6\n<width> <height>\n255\n" and the samples.
  const auto run = runProgram(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                                           number, QStringLiteral("-l"), number, path});
  RenderedPage rendered;
  const QByteArray& out = run.output;
  QList<QByteArray> fields;
  qsizetype at = 0;
  while (fields.size() < 4 && at < out.size()) {
    while (at < out.size() && std::isspace(uchar(out[at]))) ++at;
    const qsizetype start = at;
    while (at < out.size() && !std::isspace(uchar(out[at]))) ++at;
    fields << out.mid(start, at - start);
  }
  if (run.exitCode != 0 || fields.size() < 4 || fields[0] != "P6") return rendered;
  rendered.width = fields[1].toInt();
  rendered.height = fields[2].toInt();
  // Exactly one white-space byte separates the header from the samples; skipping more could eat
  // samples that look like white space.
  rendered.rgb = out.mid(at + 1);
  // A 2 by 3 page needs 18 bytes; pixel() relies on this, as it checks nothing itself.
  if (rendered.rgb.size() != qsizetype(rendered.width) * rendered.height * 3) return {};
  return rendered;
}

}  // namespace testsupport
