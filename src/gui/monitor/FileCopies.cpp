/*
 * Runs copy commands one at a time on a worker, in the order they were asked for. copy() queues a
 * command and starts it if the worker is idle; done() hands over its report and starts the next.
 */
#include "gui/monitor/FileCopies.h"

#include "app/CWException.h"
#include "app/Logs.h"

namespace gui {

FileCopies::FileCopies()
    : copier_([](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
        copyengine::copyFile(request, control);
      }),
      worker_({{}, [this](FileCopyReport report) { done(std::move(report)); }}) {}

void FileCopies::copy(std::vector<FileCopy> files, Finished finished) {
  waiting_.push_back({std::move(files), std::move(finished)});
  if (!worker_.running()) startNext();
}

void FileCopies::startNext() {
  if (waiting_.empty()) return;
  Command next = std::move(waiting_.front());
  waiting_.pop_front();
  current_ = std::move(next.finished);
  // The job gets the files and its own copy of the copier, so it touches no member from the
  // worker.
  worker_.start([files = std::move(next.files), copier = copier_](const dialogs::DialogWork& work) {
    return runFileCopies(files, copier, work);
  });
}

void FileCopies::done(FileCopyReport report) {
  // Taken first: the receiver may start the next command itself.
  const Finished finished = std::move(current_);
  current_ = nullptr;
  if (finished) finished(report);
  // Checked again, since the receiver may have called copy() and so started the worker.
  if (!worker_.running()) startNext();
}

FileCopyReport runFileCopies(const std::vector<FileCopy>& files, const FileCopies::Copier& copier,
                             const dialogs::DialogWork& work) {
  FileCopyReport report;
  copyengine::CopyControl control;
  control.keepGoing = [&work] { return !work.stopRequested(); };
  for (const FileCopy& file : files) {
    if (work.stopRequested()) break;
    copyengine::CopyRequest request;
    request.source = file.source;
    request.target = file.target;
    request.replaceExisting = false;
    request.move = file.move;
    request.fromTempFolder = false;
    // A failed file does not stop the rest: if the second of three throws, arrived is 2 and errors
    // holds one message. Only CWException is caught here.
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
