/*
 * Renders the first page of a PDF to a bitmap by running a helper program through the caller's
 * runner, and reports an error as text, success as an empty optional. initAcrobat must succeed
 * first, because render refuses until it has. The resolution is read at each render, so a later
 * setResolution affects the next call.
 */
#include "platform/standin/AcrobatRenderWindow.h"

#include "platform/standin/StandinFaults.h"

#include <QFileInfo>

namespace platform::standin {

AcrobatRenderWindow::AcrobatRenderWindow(ProgramRunner runner, QString helper)
    : runner_(std::move(runner)), helper_(std::move(helper)) {}

std::optional<QString> AcrobatRenderWindow::initAcrobat() {
  if (faultSwitchOn("acrobat.create")) return QStringLiteral("Could not Init AcroExch.App %s");
  initialised_ = true;
  return std::nullopt;
}

std::optional<QString> AcrobatRenderWindow::render(const QString& pdfPath, const QString& bmpPath) {
  if (!initialised_) return QStringLiteral("Acrobat could not open file");
  if (!QFileInfo::exists(pdfPath)) return QStringLiteral("Could not find file %1").arg(pdfPath);
  if (faultSwitchOn("acrobat.render")) return QStringLiteral("Acrobat could not open file");
  // Overprint preview is what the display settings turn on; the library's
  // display device simulates overprint in any case.
  const int code = runner_(helper_, {bmpPath, QString::number(dpi_), pdfPath, QStringLiteral("-dFirstPage=1"),
                                     QStringLiteral("-dLastPage=1")});
  // Exit code 0 is not enough on its own: without a file at bmpPath the render still counts as
  // failed.
  if (code != 0 || !QFileInfo::exists(bmpPath)) return QStringLiteral("Acrobat could not process pdf correctly");
  return std::nullopt;
}

}  // namespace platform::standin
