#include "engine/pdftext/PdfTextJobs.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "pdf/CPDF.h"
#include "pdf/PdfError.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"
#include "platform/Clock.h"
#include "platform/Event.h"
#include "platform/Spawn.h"

#include <csignal>
#include <thread>

namespace pdftext {

namespace {

constexpr std::uint32_t fontConverterTimeoutMs = 60'000;

void traceLine(const QString& line) { debugLog("%s", line); }

// The font converter: its output is not read, a run over its time limit,
// or under way when a stop is asked for, is ended with its process group.
bool runFontConverter(const QString& program, const QStringList& arguments, const QString& folder,
                      const std::function<bool()>& stopRequested = {}) {
  platform::SpawnRequest request;
  request.program = program;
  request.arguments = arguments;
  request.workingFolder = folder;
  platform::SpawnedProcess child(request);
  if (!child.started()) return false;
  platform::Event ended;
  int exitCode = -1;
  std::thread watcher([&] {
    exitCode = child.waitForEnd();
    ended.set();
  });
  // Looked at every tenth of a second for a stop.
  constexpr std::uint32_t stopCheckMs = 100;
  const std::uint64_t deadline = platform::tickCount() + fontConverterTimeoutMs;
  bool inTime = ended.wait(stopCheckMs);
  while (!inTime && platform::tickCount() < deadline && !(stopRequested && stopRequested())) inTime = ended.wait(stopCheckMs);
  if (!inTime) child.endGroup(SIGKILL);
  watcher.join();
  return inTime && exitCode == 0;
}

QString notReadText(const QString& path, const pdf::PdfError& e) {
  return QStringLiteral("PDF %1 is not read: %2").arg(path, e.text());
}

// The file goes on; its fonts are missing from the Fonts folder, which the
// operator reads of in Vandrel.log.
void fontsNotExtracted(const QString& shownName, const QString& reason) {
  debugLog("Extractfonts error %s", reason);
  writelog("The fonts of %s are not extracted: %s", shownName, reason);
}

}  // namespace

pdf::FontSettings readFontSettings(const platform::IniProfile& profile, const QString& programFolder) {
  pdf::FontSettings settings;
  settings.fontsFolder = platform::joinPath(programFolder, QStringLiteral("Fonts"));
  settings.fontForgePath =
      profile.getString(QStringLiteral("Settings"), QStringLiteral("fontforge"), QStringLiteral("/usr/bin/fontforge"));
  settings.runConverter = [](const QString& program, const QStringList& arguments, const QString& folder) {
    return runFontConverter(program, arguments, folder);
  };
  return settings;
}

QString extractFonts(const pdf::FontSettings& fonts, const QString& path, const QString& shownName,
                     const std::function<bool()>& stopRequested,
                     bool* stopped) {
  // A model that no engine loaded has no Fonts folder to write into.
  if (fonts.fontsFolder.isEmpty()) return {};
  pdf::FontSettings settings = fonts;
  // A stop ends the converter too: one font must not hold the stop up.
  if (stopRequested && settings.runConverter) {
    settings.runConverter = [&stopRequested](const QString& program, const QStringList& arguments, const QString& folder) {
      return runFontConverter(program, arguments, folder, stopRequested);
    };
  }
  try {
    pdf::CPDF job(settings, traceLine);
    const bool whole = job.openInput(path, stopRequested) && !(stopRequested && stopRequested());
    if (stopped) *stopped = !whole;
    if (!job.warnings().isEmpty()) debugLog("Extractfonts %s: %s", path, job.warnings().trimmed());
  } catch (const pdf::DocumentTooLarge& e) {
    return notReadText(path, e);
  } catch (const pdf::TextJobError& e) {
    fontsNotExtracted(shownName, e.text());
  } catch (const std::exception& e) {
    fontsNotExtracted(shownName, QString::fromLocal8Bit(e.what()));
  }
  return {};
}

QString changeText(const pdf::FontSettings& fonts, const QString& source, const QString& target,
                   const QList<QByteArray>& replacementsXml) {
  pdf::CPDF job(fonts, traceLine);
  try {
    for (const QByteArray& xml : replacementsXml) job.readReplacements(xml);
    job.changeText(source, target);
  } catch (const pdf::TextJobError& e) {
    if (!job.warnings().isEmpty()) debugLog("PDF text change warnings: %s", job.warnings().trimmed());
    if (e.failNow()) throwFail("%s", e.text());
    throwW("%s", e.text());
  } catch (const pdf::DocumentTooLarge& e) {
    throwFail("%s", notReadText(source, e));
  }
  return job.warnings();
}

}  // namespace pdftext
