/*
 * Turns PostScript into PDF through Ghostscript and retells the job's course to the advised sink.
 * FileToPDF() builds the command line, hands it to the caller's runner, passes the output to
 * report() once the run is over, then opens the PDF to count its pages. Failed jobs end in fail(),
 * crashes in an exception. Without a sink the conversion is the same and the events are dropped.
 */
#include "standins/Distiller.h"

#include "pdf/PdfDocument.h"
#include "standins/JobOptions.h"
#include "standins/StandinFaults.h"

#include <QFile>

namespace platform::standin {

std::unique_ptr<PdfDistiller> PdfDistiller::create(QString ghostscript) {
  if (faultSwitchOn("distiller.create") || ghostscript.isEmpty()) return nullptr;
  return std::unique_ptr<PdfDistiller>(new PdfDistiller(std::move(ghostscript)));
}

bool PdfDistiller::advise(DistillerEvents* sink) {
  // A second sink is refused, not swapped in: unadvise() must come first.
  if (sink_) return false;
  sink_ = sink;
  return true;
}

void PdfDistiller::log(const QString& message) {
  if (sink_) sink_->OnLogMessage(message);
}

// Ghostscript's progress lines as Distiller's events; its messages as log lines.
void PdfDistiller::report(const QString& output) {
  for (const QString& rawLine : output.split(QLatin1Char('\n'))) {
    const QString line = rawLine.trimmed();
    // Ghostscript's banner says nothing about the job, so it stays out of the log.
    if (line.isEmpty() || line.startsWith(QLatin1String("GPL Ghostscript")) ||
        line.startsWith(QLatin1String("Copyright (C)")) || line.startsWith(QLatin1String("This software"))) {
      continue;
    }
    log(line + QLatin1Char('\n'));
  }
}

int PdfDistiller::fail(const QString& input, const QString& output, const QString& reason) {
  // A half-written PDF must not stay where the caller could take it for a result.
  QFile::remove(output);
  if (!reason.isEmpty()) log(reason + QLatin1Char('\n'));
  log(QStringLiteral("%%[ Warning: PostScript error. No PDF file produced. ] %%\n"));
  if (sink_) sink_->OnJobFail(input, output);
  return 0;
}

int PdfDistiller::FileToPDF(const QString& input, const QString& output, const QString& jobOptions,
                            const ProgramRunner& run) {
  if (faultSwitchOn("distiller.crash")) throw AutomationError("The server threw an exception.");
  if (sink_) sink_->OnJobStart(input, output);
  QStringList arguments{QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                        QStringLiteral("-sDEVICE=pdfwrite"), QStringLiteral("-dEPSCrop")};
  if (!jobOptions.isEmpty()) {
    const JobOptionsSettings settings = readJobOptions(jobOptions);
    arguments += settings.switches;
    if (!settings.ignored.isEmpty()) {
      log(QStringLiteral("%%[ Warning: job options not applied: %1 ]%%\n").arg(settings.ignored.join(QLatin1Char(' '))));
    }
  }
  // "%d" in a name would be read as a page number.
  arguments << QStringLiteral("-sOutputFile=") + QString(output).replace(QLatin1Char('%'), QLatin1String("%%"));
  // What follows -c runs as PostScript before the input named after -f, so the endless loop keeps
  // the job from reaching it.
  if (faultSwitchOn("distiller.hang")) arguments << QStringLiteral("-c") << QStringLiteral("{ } loop");
  if (faultSwitchOn("distiller.fail")) arguments << QStringLiteral("-c") << QStringLiteral("vandrelstandinfault");
  arguments << QStringLiteral("-f") << input;
  const ProgramResult result = run(ghostscript_, arguments);
  report(result.output);
  // A Ghostscript ended by a signal is Distiller crashing.
  if (result.exitCode >= 128) {
    // This path throws instead of calling fail(): the sink has had OnJobStart but gets no
    // OnJobFail. A code of 139 comes here, a code of 1 goes to fail() below.
    QFile::remove(output);
    throw AutomationError("The remote procedure call failed.", AutomationError::callFailed);
  }
  // No reason is passed, since report() has already logged Ghostscript's own messages.
  if (result.exitCode != 0) return fail(input, output, {});
  int pages = 0;
  try {
    pages = pdf::PdfDocument::open(output).pageCount();
  } catch (const pdf::PdfError& e) {
    return fail(input, output, QStringLiteral("%%[ Error: %1 ]%%").arg(QString::fromUtf8(e.what())));
  }
  if (pages < 1) return fail(input, output, QStringLiteral("%%[ Error: no pages ]%%"));
  if (sink_) {
    // Ghostscript names no pages of PostScript as it goes: the PDF's pages are.
    for (int page = 1; page <= pages; ++page) sink_->OnPageNumber(page);
    sink_->OnPercentDone(100);
    sink_->OnJobDone(input, output);
  }
  return 1;
}

}  // namespace platform::standin
