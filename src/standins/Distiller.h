// Stand-in for the Acrobat Distiller automation object: turns PostScript and
// EPS into PDF with Ghostscript's pdfwrite device, the job options mapped
// onto pdfwrite's settings (JobOptions.h), and reports to the event sink that
// is advised on it, as Distiller's event interface does: the job's start, its
// log messages, the page numbers and percentages, its end or failure.
//
// Ghostscript runs through the caller's runner (its time limit and stop),
// always with -dSAFER; the PDF is written where the caller asks (aside, in
// its temporary folder) and is only reported as made when qpdf opens it with
// at least one page.
//
// One object per user thread; the sink is called on that thread, during
// FileToPDF.
//
// Fault switches: distiller.create (the object cannot be made),
// distiller.crash (an automation error from FileToPDF), distiller.hang
// (Ghostscript runs for ever), distiller.fail (the job fails with a
// PostScript error).
#pragma once

#include "standins/ProgramRunner.h"

#include <QString>

#include <memory>

namespace platform::standin {

// Distiller's event interface, in its dispatch order.
class DistillerEvents {
 public:
  virtual ~DistillerEvents() = default;
  virtual void OnLogMessage(const QString& message) = 0;
  virtual void OnJobStart(const QString& input, const QString& output) = 0;
  virtual void OnJobDone(const QString& input, const QString& output) = 0;
  virtual void OnJobFail(const QString& input, const QString& output) = 0;
  virtual void OnPercentDone(int percent) = 0;
  virtual void OnPageNumber(int page) = 0;
};

class PdfDistiller {
 public:
  // Null when the object cannot be made. `ghostscript` is the console program.
  static std::unique_ptr<PdfDistiller> create(QString ghostscript);

  // The connection point: one sink at a time; false when one is advised.
  bool advise(DistillerEvents* sink);
  void unadvise() { sink_ = nullptr; }
  bool advised() const { return sink_ != nullptr; }

  // Converts `input` into the PDF `output` with the job options at
  // `jobOptions` (empty: Ghostscript's defaults). 1 when the PDF was made,
  // 0 when the job failed (the reason went to the log). Throws
  // AutomationError when Distiller crashes.
  int FileToPDF(const QString& input, const QString& output, const QString& jobOptions, const ProgramRunner& run);

 private:
  explicit PdfDistiller(QString ghostscript) : ghostscript_(std::move(ghostscript)) {}
  void log(const QString& message);
  void report(const QString& output);
  int fail(const QString& input, const QString& output, const QString& reason);

  QString ghostscript_;
  DistillerEvents* sink_ = nullptr;
};

}  // namespace platform::standin
