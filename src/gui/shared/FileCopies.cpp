/*
 * Queues each command's list of files on a serial worker, where runFileCopies() passes them one by
 * one to the copier and builds the report that the command's callback receives.
 */
#include "gui/shared/FileCopies.h"

#include "app/CWException.h"
#include "app/Logs.h"

#include <QFileInfo>

namespace gui {

FileCopies::FileCopies()
    : copier_([](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
        copyengine::copyFile(request, control);
      }) {}

void FileCopies::copy(std::vector<FileCopy> files, Finished finished) {
  // The copier is captured by value, so setCopier() affects only commands queued later.
  commands_.run([files = std::move(files), copier = copier_](
                    const dialogs::DialogWork& work) { return runFileCopies(files, copier, work); },
                std::move(finished));
}

FileCopyReport runFileCopies(const std::vector<FileCopy>& files, const FileCopies::Copier& copier,
                             const dialogs::DialogWork& work) {
  FileCopyReport report;
  copyengine::CopyControl control;
  control.keepGoing = [&work] { return !work.stopRequested(); };
  for (const FileCopy& file : files) {
    if (work.stopRequested()) break;
    // Counts neither as arrived nor as an error.
    if (file.onlyWhenPresent && !QFileInfo::exists(file.source)) continue;
    copyengine::CopyRequest request;
    request.source = file.source;
    request.target = file.target;
    request.replaceExisting = false;
    request.move = file.move;
    request.fromTempFolder = false;
    // Caught per file, so one failure doesn't stop the rest: of three files with the second
    // failing, the report has 2 arrived and 1 error.
    try {
      copier(request, control);
      ++report.arrived;
    } catch (const CWException& e) {
      debugLog("copy of %s to %s: %s", file.source, file.target, e.message());
      report.errors << e.message();
    }
  }
  return report;
}

}  // namespace gui
