/*
 * Compares the program folder with the one stored in registry.ini, asks when they differ, and
 * stores the current folder once the start is accepted.
 */
#include "gui/presenters/InstallPathCheck.h"

#include "app/Logs.h"
#include "platform/Format.h"
#include "platform/IniProfile.h"
#include "platform/Paths.h"

#include <cerrno>

namespace gui {

bool checkInstallPath(const QString& programFolder, bool multivandrel,
                      const std::function<bool(const QString& question)>& askToStart) {
  platform::IniProfile registry(platform::joinPath(programFolder, QStringLiteral("registry.ini")));
  const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vandrel");
  const QString stored = registry.getString(key, QStringLiteral("path")).left(500);
  // The tests run from left to right, so the question comes last: a first start, the same folder
  // in other letter case, or multivandrel goes on without it.
  const bool start = stored.isEmpty() || stored.compare(programFolder, Qt::CaseInsensitive) == 0 || multivandrel ||
                     askToStart(platform::formatText(
                         "Serious Warning\nVandrel was started from a different path (%s) last time the program "
                         "was run on this computer.\nAre you sure you still want to start Vandrel?",
                         stored));
  // After a No the old path stays stored, so the next start from here asks again. A failed write
  // is logged and does not stop the start.
  if (start && !registry.writeString(key, QStringLiteral("path"), programFolder)) {
    debugLog("CMainFrame::loadFinished key create %i", errno);
  }
  return start;
}

}  // namespace gui
