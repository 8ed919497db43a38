// The body of the Split PDF convert type (ConvertTypes.h): every page of the
// file in work becomes a PDF of its own in the destination folder, named
// after the file with "_001", "_002", ... before the extension. The action's
// `splittype` chooses the engine: 0 the PDF layer, 1 Acrobat, 2 and 3 the
// ActivePDF Toolkit 3.5 and 4 (the engines of the Split action).
#include "actions/AConvert.h"
#include "actions/split/SplitEngines.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/CConvert.h"
#include "io/DeferredSync.h"
#include "io/StagedFiles.h"
#include "model/files/OutputJournal.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "pdf/PdfDocument.h"
#include "pdf/PdfError.h"
#include "platform/Clock.h"
#include "platform/Paths.h"
#include "platform/SystemError.h"

#include <array>
#include <cerrno>
#include <cstdint>

namespace {

struct EngineTexts {
  int splitter;             // the Split action's engine doing the work
  const char* createFailed;  // the engine slot's text when it cannot be made
  const char* openFailed;
  const char* noPages;
  const char* trace;
};

constexpr std::array<EngineTexts, 4> engineTexts{{
    {0, "Could not init dynapdf", pdf::damagedPdfText, pdf::pdfWithoutPagesText,
     "dyna split file %s took %lu ms total %lu %lu files processed"},
    {1, "Could not Init AcroExch.PDDoc %s", "Acrobat could not open PDF", "Acrobat could not read number of pages",
     "acrobat split file %s took %lu ms total %lu %lu files processed"},
    {2, "Could not load APTOOLKIT.OCX 3.5.2 SP6 (5208)", "Active toolkit could not open pdf",
     "Active toolkit could read number of pages in pdf", "apt 352 split file %s took %lu ms total %lu %lu files processed"},
    {2, "Could not load APTK4S.dll", "Active toolkit 4 could not open pdf",
     "Active toolkit 4 could read number of pages in pdf", "apt 4 split file %s took %lu ms total %lu %lu files processed"},
}};

// "_%03i" before the name's last dot, or at its end when it has none.
QString pageFileName(const QString& name, int page) {
  const QString number = QString::asprintf("_%03d", page);
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot < 0 ? name + number : name.left(dot) + number + name.mid(dot);
}

std::unique_ptr<actions::SplitEngine> makeEngine(const EngineTexts& texts) {
  try {
    return actions::makeSplitEngine(texts.splitter);
  } catch (const CWException& e) {
    debugLog("AConvert::splitToPDF engine: %s", e.message());
    if (texts.splitter == 1) throwFail(texts.createFailed, QStringLiteral("(not installed)"));
    throwFail("%s", QString::fromLatin1(texts.createFailed));
  }
}

}  // namespace

void splitToPdf(ConvertJob& job) {
  File& file = job.file;
  debugLog("AConvert::splitToPDF %s%s %x", file.folder, file.name, traceAddress(&file));
  const int splitType = int(job.action.typeSettings<actions::SplitPdfSettings>().type);
  if (splitType < 0 || splitType >= int(engineTexts.size())) throwFail("Splitter method not supported");
  const FolderNode* destination = job.action.destinationFolder;
  if (!destination) throwFail("The action has no destination folder");
  const EngineTexts& texts = engineTexts[std::size_t(splitType)];
  const std::unique_ptr<actions::SplitEngine> engine = makeEngine(texts);
  const std::uint64_t start = platform::tickCount();
  int pages = 0;
  // The library's own texts name no file; ours do (%s).
  const auto named = [&](const char* text) { return QString::fromLatin1(text).replace(QLatin1String("%s"), file.name); };
  if (!engine->open(file.tempName, pages)) {
    if (pdf::needsPassword(file.tempName)) throwFail(pdf::passwordPdfText, file.name);
    throwFail("%s", named(texts.openFailed));
  }
  if (pages < 1) throwFail("%s", named(texts.noPages));
  QStringList targets;
  for (int page = 1; page <= pages; ++page) targets << platform::joinPath(destination->path(), pageFileName(file.name, page));
  // The pages are written hidden and appear together after one record
  // (model/files/OutputJournal.h): a kill never splits the file again into
  // pages already delivered. The last use of the file ends with its source.
  OutputJob output(job.outputJournal, file.tempName, file.actionIndex(),
                   isLastUse(file));
  output.stage(targets);
  io::StagedFiles pageFiles;
  // One flush of the destination's file system for all pages, not one per page.
  io::DeferredSync pagesOnDisk(destination->path());
  for (int page = 1; page <= pages; ++page) {
    file.bytesDone = file.size * std::uint64_t(page) / std::uint64_t(pages);
    debugLog("AConvert::splitToPDF page %i", page);
    io::AsideFile* staged = pageFiles.reserve(targets[page - 1]);
    if (!staged) throwAt(targets[page - 1], "Could not open output file %s (%s)", targets[page - 1], platform::systemErrorText(errno));
    engine->writePage(page, *staged);
  }
  engine->close();
  // The pages are on disk before they are named and their source goes.
  if (!pagesOnDisk.sync()) {
    throwAt(file.tempName, "Could not write the pages of %s to disk: %s", file.tempName, platform::systemErrorText(errno));
  }
  for (const QString& target : output.commit(pageFiles)) {
    writelog("Could not write page %s (%s)", target, platform::systemErrorText(errno));
  }
  ConvertTotals::Split& totals = job.totals.splits[std::size_t(splitType)];
  const std::uint64_t took = platform::tickCount() - start;
  totals.milliseconds += took;
  ++totals.files;
  debugLog(texts.trace, file.name, took, totals.milliseconds, totals.files);
}
