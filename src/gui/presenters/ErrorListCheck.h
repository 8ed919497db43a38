// The configuration check behind the error list: when its lines replace the
// list, when they stay away (processing runs and only stopped flows have
// lines), what Check for errors says when it finds nothing, and the check
// again after code 6. The window shows and closes the list itself.
//
// The check walks the model on the window's thread, but its file-system
// questions (is a hot folder there and can it be entered, is a fail folder,
// a watermark there) are probed on a PathProbeWorker first: a pass with
// the answers at hand whose questions were all answered is the check, and
// its marks and list are applied at once; a pass that asked something
// unanswered is undone (the node marks as they were) and its questions go to
// the worker. So a hot folder on a hung mount leaves the window answering,
// and the check ends once the mount answers or the probes' time limit ran
// out (the folder then counts as missing). Checks asked meanwhile wait
// their turn. GUI thread only.
#pragma once

#include "dialogs/flows/CErrorListDlg.h"
#include "gui/presenters/PathProbeWorker.h"

#include <QStringList>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace dialogs {
class Prompts;
}

namespace gui {

class FrameBackend;

class ErrorListCheck {
 public:
  struct List {
    std::vector<dialogs::ErrorLine> lines;
    QStringList missingFolders;
    // The list stopped a Start: a Check Again that passes goes on with it.
    bool stoppedStart = false;
  };
  struct View {
    // The open list goes (before every check).
    std::function<void()> closeList;
    // A new list shows these lines.
    std::function<void(List)> showList;
    // The check waits for its folders (true), or its result is applied
    // (false); may be empty.
    std::function<void(bool waiting)> waiting;
  };
  // The status bar's text while a check waits for its folders.
  static QString waitingText() { return QStringLiteral("Checking the flows and their folders..."); }
  // Whether the check found an error that keeps processing off.
  using Checked = std::function<void(bool hasError)>;

  ErrorListCheck(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  // The whole check; its lines (if any) replace the list, and `checked`
  // gets its answer. `forStart`: Start asked for it.
  void check(bool forStart = false, Checked checked = {});
  // Check for errors of the menu: the check changes folder settings, so not
  // under running workers; a check that finds nothing says so.
  void checkAsked();
  // The list's Check Again is pressed; `stoppedStart` is its list's.
  void againAsked(bool stoppedStart) { startWaits_ = stoppedStart; }
  // Code 6: the engine's check, then the list's while processing is off
  // (while workers run the check is theirs to repeat before each pass).
  // `startNow` gets true when it passed the Check Again of a list that
  // stopped a Start: the window goes on as Start would.
  void checkAgain(std::function<void(bool startNow)> startNow);
  // The checks asked so far are dropped, a probe that still hangs too (the
  // window closes).
  void drop();
  // A check waits for its folders' answers.
  bool waiting() const { return !requests_.empty(); }
  // The probe behind the worker (a test holds one).
  void setProbe(PathProbeWorker::Probe probe) { probes_.setProbe(std::move(probe)); }
  // How long the worker's probes may take (PathProbeWorker).
  void setProbeTimeLimit(std::chrono::milliseconds limit) { probes_.setTimeLimit(limit); }

 private:
  struct Request {
    bool forStart = false;
    std::function<void(bool hasError, bool listShown)> done;
  };
  void queue(Request request);
  // One pass of the front request with the answers so far.
  void pass();

  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
  bool startWaits_ = false;
  bool reporting_ = false;        // a request's `done` runs
  std::deque<Request> requests_;  // the front one is checked
  PathProbes::Answers answers_;   // the front request's
  PathProbeWorker probes_;
};

}  // namespace gui
