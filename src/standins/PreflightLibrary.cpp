/*
 * Checks PDF documents against rule files and keeps configurations, opened documents and reports
 * in three maps, addressed by handles from one shared counter. The usual path is to initialise,
 * create a configuration, name a rule file and make the configuration current, then open a
 * document, process it, and read or save the report. Rules can also force a step to answer a
 * chosen code, which forcedFailure looks up in the current configuration. Results are returned as
 * codes, and PdfError from the PDF layer is translated into them.
 */
#include "standins/PreflightLibrary.h"

#include "pdf/PdfDocument.h"
#include "pdf/PdfInspection.h"
#include "pdf/PdfTextDocument.h"
#include "pdf/PdfWriter.h"
#include "standins/StandinFaults.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <unordered_set>

namespace platform::standin {
namespace {

// How often a long processing step reports progress (and hears a stop).
constexpr std::chrono::milliseconds progressSlice{50};

struct Finding {
  PreflightSeverity severity;
  QString text;
};

QString pathOf(const EPL_Text& text) { return QString::fromUtf8(text.text); }

}  // namespace

// Rules pile up here: each pair of EPL_SetFilePathToSetting and EPL_SetAsCurrentConfiguration adds
// one more file to those already merged.
struct PreflightLibrary::Configuration {
  QString pendingFile;  // set by EPL_SetFilePathToSetting, read by EPL_SetAsCurrentConfiguration
  QStringList files;    // the profile and Action Lists read so far
  PreflightRules rules;
};

struct PreflightLibrary::Document {
  QString path;
  pdf::PdfDocument pdf;
};

// Holds its own copies of names, page count and findings, so it stays usable after the document
// and the configuration have been closed.
struct PreflightLibrary::Report {
  QString documentName;
  QStringList ruleFiles;
  int pages = 0;
  std::vector<Finding> findings;

  std::uint32_t count(PreflightSeverity severity) const {
    return std::uint32_t(std::count_if(findings.begin(), findings.end(),
                                       [severity](const Finding& f) { return f.severity == severity; }));
  }
};

PreflightLibrary::PreflightLibrary() = default;
PreflightLibrary::~PreflightLibrary() = default;

EPL_Result PreflightLibrary::EPL_Initialize(const EPL_InitRecord& init) {
  // The sizes are fixed numbers of the record layout, not sizeof values, so they must match the
  // defaults in the header.
  if (init.size != 36 || !init.identity || init.identity->size != 28) return eplInitializeFailed;
  if (faultSwitchOn("pitstop.initialize") || !QFileInfo(init.serverFolder).isDir()) return eplInitializeFailed;
  initialized_ = true;
  return eplOk;
}

// The handle counter is not reset, so handles from before do not name new objects after another
// EPL_Initialize. The registered progress callback stays as well.
EPL_Result PreflightLibrary::EPL_Finalize() {
  reports_.clear();
  documents_.clear();
  configurations_.clear();
  current_ = 0;
  initialized_ = false;
  return eplOk;
}

EPL_Result PreflightLibrary::EPL_RegisterProgressCallback(const EPL_ProgressRecord& progress) {
  if (!initialized_) return eplNotInitialized;
  progress_ = progress;
  return eplOk;
}

// Handles start at 1, which leaves 0 free to mean that no configuration is current.
EPL_Result PreflightLibrary::EPL_CreateConfiguration(EPL_Handle* configuration) {
  if (!initialized_) return eplNotInitialized;
  *configuration = newHandle();
  configurations_.emplace(*configuration, std::make_unique<Configuration>());
  return eplOk;
}

// Only notes the path after checking that the file exists; reading waits for
// EPL_SetAsCurrentConfiguration. A second path set before then replaces the first, whose rules are
// never read.
EPL_Result PreflightLibrary::EPL_SetFilePathToSetting(EPL_Handle configuration, std::uint32_t setting,
                                                      const EPL_Text& path) {
  if (!initialized_) return eplNotInitialized;
  const auto found = configurations_.find(configuration);
  if (found == configurations_.end()) return eplUnknownHandle;
  if (setting != eplProfileSetting) return eplUnknownSetting;
  if (!QFileInfo(pathOf(path)).isFile()) return eplFileNotFound;
  found->second->pendingFile = pathOf(path);
  return eplOk;
}

EPL_Result PreflightLibrary::EPL_SetAsCurrentConfiguration(EPL_Handle configuration) {
  if (!initialized_) return eplNotInitialized;
  const auto found = configurations_.find(configuration);
  if (found == configurations_.end()) return eplUnknownHandle;
  Configuration& c = *found->second;
  // Without a pending file the call just switches to this configuration. If reading or parsing
  // fails, the merged rules, the pending path and the current configuration all stay as they were.
  if (!c.pendingFile.isEmpty()) {
    QFile file(c.pendingFile);
    if (!file.open(QIODevice::ReadOnly)) return eplFileNotFound;
    // One byte more than a rule file may hold, so a larger one is refused.
    const auto rules = parsePreflightRules(file.read(PreflightRules::maxFileSize + 1), nullptr);
    if (!rules) return eplUnreadableRules;
    c.rules.merge(*rules);
    c.files.append(c.pendingFile);
    // Cleared so that making the configuration current again does not merge the same file twice.
    c.pendingFile.clear();
  }
  current_ = configuration;
  return eplOk;
}

EPL_Result PreflightLibrary::EPL_CloseConfiguration(EPL_Handle configuration) {
  if (configurations_.erase(configuration) == 0) return eplUnknownHandle;
  // With no current configuration EPL_Process answers eplUnknownHandle until another one is made
  // current.
  if (current_ == configuration) current_ = 0;
  return eplOk;
}

// Answers eplOk when there is no current configuration or no failure is set for the step. Callers
// test the result as a condition, so any non-zero code, warnings included, ends their step early.
EPL_Result PreflightLibrary::forcedFailure(PreflightStep step) const {
  const auto found = configurations_.find(current_);
  if (found == configurations_.end()) return eplOk;
  const auto failure = found->second->rules.failures.find(step);
  return failure == found->second->rules.failures.end() ? eplOk : failure->second;
}

EPL_Result PreflightLibrary::EPL_CreatePdfHandle(const EPL_Text& path, EPL_Handle* document) {
  if (!initialized_) return eplNotInitialized;
  if (const EPL_Result forced = forcedFailure(PreflightStep::open)) return forced;
  bool repaired = false;
  try {
    // Opening comes before the handle is taken, so a PdfError leaves the caller's handle variable
    // untouched. The callback sets the flag when the PDF layer reports a repair.
    auto opened = std::make_unique<Document>(
        Document{pathOf(path), pdf::PdfDocument::open(pathOf(path), [&repaired](const QString&) { repaired = true; })});
    *document = newHandle();
    documents_.emplace(*document, std::move(opened));
  } catch (const pdf::PdfError&) {
    return eplNotPdf;
  }
  // eplRepaired still comes with a valid handle, which the caller has to delete like any other.
  return repaired ? eplRepaired : eplOk;
}

// Runs in a fixed order: checks, simulated working time, forced failure, rules, report. The report
// handle is written only at the very end, so after any failure or stop the caller has nothing to
// delete.
EPL_Result PreflightLibrary::EPL_Process(EPL_ProcessRecord& process) {
  if (!initialized_) return eplNotInitialized;
  if (process.size != 16 || !process.document || !process.report) return eplUnknownHandle;
  const auto document = documents_.find(*process.document);
  const auto configuration = configurations_.find(current_);
  if (document == documents_.end() || configuration == configurations_.end()) return eplUnknownHandle;
  const PreflightRules& rules = configuration->second->rules;
  // Without a registered callback nothing can ask for a stop.
  const auto stopAsked = [this](double fraction) {
    return progress_.callback && progress_.callback(fraction) != 0;
  };

  if (stopAsked(0.0)) return eplStopped;
  const auto started = std::chrono::steady_clock::now();
  const std::chrono::milliseconds sleep(rules.sleepMs);
  // Sleeps in slices so that a stop is heard within about 50 ms. With sleepMs at 120 the slices
  // are about 50, 50 and 20 ms, reporting roughly 0.21, 0.42 and 0.5. At 0 the loop is skipped,
  // which also avoids dividing by zero below.
  for (auto elapsed = std::chrono::milliseconds(0); elapsed < sleep;) {
    std::this_thread::sleep_for(std::min(progressSlice, sleep - elapsed));
    // Time is taken from the clock instead of adding up slices, so late wake-ups and slow
    // callbacks count towards the total. The min below keeps the fraction from passing 0.5.
    elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    if (stopAsked(0.5 * double(std::min(elapsed, sleep).count()) / double(sleep.count()))) return eplStopped;
  }
  // Checked after the wait, so a forced failure also takes its configured time and can be stopped
  // during it.
  if (const EPL_Result forced = forcedFailure(PreflightStep::process)) return forced;

  auto report = std::make_unique<Report>();
  const pdf::PdfDocument& pdf = document->second->pdf;
  report->documentName = QFileInfo(document->second->path).fileName();
  report->ruleFiles = configuration->second->files;
  report->pages = pdf.pageCount();
  for (const auto& limit : rules.pageLimits) {
    // The limit itself is allowed: with a limit of 10, ten pages pass and eleven give a finding.
    // Every limit is tested, so one document can exceed several and get a finding for each.
    if (report->pages > limit.pages) {
      report->findings.push_back(
          {limit.severity, QStringLiteral("The document has %1 pages, more than %2").arg(report->pages).arg(limit.pages)});
    }
  }
  // The resources are inspected only if a rule needs them, so a document checked for page limits
  // alone cannot fail here.
  if (rules.embeddedFonts || rules.noRgb) {
    pdf::PdfResourceUse use;
    try {
      use = pdf::inspectResources(pdf);
    } catch (const pdf::PdfError&) {
      return eplNotPdf;
    }
    if (rules.embeddedFonts) {
      // One finding per font name (where it is first used), however many
      // font objects of that name the pages carry.
      std::unordered_set<QString> reported;
      for (const auto& font : use.fonts) {
        // Embedded fonts are skipped before the name is recorded, so an embedded font does not
        // hide a later one of the same name that is not embedded.
        if (font.embedded || !reported.insert(font.name).second) continue;
        report->findings.push_back(
            {*rules.embeddedFonts, QStringLiteral("Font %1 (page %2) is not embedded").arg(font.name).arg(font.page)});
      }
    }
    if (rules.noRgb) {
      // Unlike fonts, images are not merged by name: each RGB entry in the list gives its own
      // finding.
      for (const auto& image : use.images) {
        if (!image.rgb) continue;
        report->findings.push_back({*rules.noRgb, QStringLiteral("Image %1 (page %2) uses the RGB colour space %3")
                                                      .arg(image.name)
                                                      .arg(image.page)
                                                      .arg(image.colourSpace)});
      }
    }
  }
  // Last chance to stop; the finished findings are then dropped with the local report.
  if (stopAsked(1.0)) return eplStopped;
  *process.report = newHandle();
  reports_.emplace(*process.report, std::move(report));
  return eplOk;
}

// The handle is checked before the forced failure, so a wrong handle is reported as such even when
// the rules force another code. On any failure both counts keep the caller's values.
EPL_Result PreflightLibrary::EPL_GetReportStatsForReport(EPL_ReportStats& stats) {
  if (!initialized_) return eplNotInitialized;
  if (stats.size != 28 || !stats.report) return eplUnknownHandle;
  const auto report = reports_.find(*stats.report);
  if (report == reports_.end()) return eplUnknownHandle;
  if (const EPL_Result forced = forcedFailure(PreflightStep::stats)) return forced;
  stats.errors = report->second->count(PreflightSeverity::error);
  stats.warnings = report->second->count(PreflightSeverity::warning);
  return eplOk;
}

// Writes the header lines, a blank line and then the findings in the order EPL_Process added them:
// page limits, fonts, images. The report itself is not changed, so it can be saved again to
// another path.
EPL_Result PreflightLibrary::EPL_SaveReport(EPL_Handle report, const EPL_Text& path) {
  if (!initialized_) return eplNotInitialized;
  const auto found = reports_.find(report);
  if (found == reports_.end()) return eplUnknownHandle;
  if (const EPL_Result forced = forcedFailure(PreflightStep::report)) return forced;
  const Report& r = *found->second;
  QStringList lines{QStringLiteral("Document: %1").arg(r.documentName), QStringLiteral("Pages: %1").arg(r.pages)};
  for (const QString& file : r.ruleFiles) lines << QStringLiteral("Checked with: %1").arg(QFileInfo(file).fileName());
  lines << QStringLiteral("Errors: %1, warnings: %2")
               .arg(r.count(PreflightSeverity::error))
               .arg(r.count(PreflightSeverity::warning))
        << QString();
  for (const Finding& f : r.findings) {
    lines << (f.severity == PreflightSeverity::error ? QStringLiteral("Error: ") : QStringLiteral("Warning: ")) + f.text;
  }
  if (r.findings.empty()) lines << QStringLiteral("No problems found");
  try {
    pdf::writeTextDocument(pathOf(path), QStringLiteral("Preflight report"), lines);
  } catch (const pdf::PdfError&) {
    return eplWriteFailed;
  }
  return eplOk;
}

// EPL_Process reads the document through a const reference, so no finding alters what is written
// here.
EPL_Result PreflightLibrary::EPL_SavePdf(EPL_Handle document, const EPL_Text& path) {
  if (!initialized_) return eplNotInitialized;
  const auto found = documents_.find(document);
  if (found == documents_.end()) return eplUnknownHandle;
  if (const EPL_Result forced = forcedFailure(PreflightStep::save)) return forced;
  try {
    pdf::writeDocument(found->second->pdf, pathOf(path));
  } catch (const pdf::PdfError&) {
    return eplWriteFailed;
  }
  return eplOk;
}

// Needs no initialised check: EPL_Finalize empties the maps, so a late delete simply answers
// eplUnknownHandle. The same holds for EPL_DeletePdfHandle.
EPL_Result PreflightLibrary::EPL_DeleteReportHandle(EPL_Handle report) {
  return reports_.erase(report) == 0 ? eplUnknownHandle : eplOk;
}

EPL_Result PreflightLibrary::EPL_DeletePdfHandle(EPL_Handle document) {
  return documents_.erase(document) == 0 ? eplUnknownHandle : eplOk;
}

// Works without initialisation, so the code of a failed EPL_Initialize can still be turned into
// text. A null `text` gives eplNoErrorText too, and codes forced by a rule file have a text only
// if they are in this table.
EPL_Result PreflightLibrary::EPL_GetErrorString(EPL_Result code, EPL_Text* text) {
  static const std::map<EPL_Result, const char*> texts{
      {eplOk, "No error"},
      {eplRepaired, "The document was damaged and has been repaired"},
      {eplNotInitialized, "The library has not been initialized"},
      {eplInitializeFailed, "The library could not be initialized"},
      {eplUnknownHandle, "Unknown handle"},
      {eplUnknownSetting, "Unknown setting"},
      {eplFileNotFound, "The file could not be found"},
      {eplUnreadableRules, "The profile or Action List could not be read"},
      {eplStopped, "Processing was stopped by the application"},
      {eplNotPdf, "The file is not a PDF document or is damaged beyond repair"},
      {eplWriteFailed, "The file could not be written"},
  };
  const auto found = texts.find(code);
  if (found == texts.end() || !text) return eplNoErrorText;
  *text = EPL_Text::of(QString::fromLatin1(found->second));
  return eplOk;
}

}  // namespace platform::standin
