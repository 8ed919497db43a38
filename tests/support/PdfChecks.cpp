#include "support/PdfChecks.h"

#include "support/ChildProcess.h"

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

}  // namespace testsupport
