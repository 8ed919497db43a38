#include "convert/types/PageRenders.h"

#include "convert/ConvertJob.h"
#include "convert/ExternalProgram.h"
#include "convert/types/GhostscriptRun.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfError.h"
#include "platform/Paths.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace render {

int pageRenderers(int pages) { return std::clamp(std::min(QThread::idealThreadCount(), pages), 1, 16); }

int pdfPageCount(const QString& path) {
  try {
    return pdf::PdfDocument::open(path).pageCount();
  } catch (const pdf::PdfError&) {
    return 0;
  }
}

QStringList renderPages(ConvertJob& job, const QString& input, const PageRender& request, int pages, int renderers,
                        const QString& base) {
  const int runs = pages > 1 ? std::clamp(renderers, 1, pages) : 1;
  std::vector<std::unique_ptr<CRedirect>> programs;
  QStringList outputs;
  for (int run = 0; run < runs; ++run) {
    CRedirect::Command command;
    command.program = consoleProgram();
    command.arguments = consoleStart(request.device) + request.settings;
    command.arguments << QStringLiteral("-r%1").arg(request.dpi);
    if (runs > 1) {
      // Even ranges: the first (pages % runs) runs get one page more.
      const int first = 1 + run * (pages / runs) + std::min(run, pages % runs);
      const int count = pages / runs + (run < pages % runs ? 1 : 0);
      command.arguments << QStringLiteral("-dFirstPage=%1").arg(first)
                        << QStringLiteral("-dLastPage=%1").arg(first + count - 1);
    }
    const QString name = base + QStringLiteral(".%1").arg(run);
    if (request.filePerPage) {
      // The page number format goes after the name, whose own "%" is doubled.
      const QString pattern = platform::joinPath(job.tempFolder, name);
      command.arguments << outputFileArgument(pattern) + QStringLiteral("-%d.") + request.extension << input;
    } else {
      const QString output = platform::joinPath(job.tempFolder, name + u'.' + request.extension);
      command.arguments << outputFileArgument(output) << input;
      outputs << output;
    }
    programs.push_back(std::make_unique<CRedirect>());
    startGhostscript(*programs.back(), command, {});
  }
  // One time limit for the whole render: each wait gets what is left of it.
  // A throw ends the programs still running (their destructors).
  QElapsedTimer elapsed;
  elapsed.start();
  for (auto& program : programs) {
    const qint64 left = std::max<qint64>(1, qint64(job.limits.programMs) - elapsed.elapsed());
    waitForProgram(*program, job, "Vandrel disconnecting", std::uint32_t(left));
  }
  return outputs;
}

}  // namespace render
