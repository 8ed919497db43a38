// The configuration check behind the error list: when its lines replace the
// list, when they stay away (processing runs and only stopped flows have
// lines), what Check for errors says when it finds nothing, and the check
// again after code 6. The window shows and closes the list itself.
// GUI thread only.
#pragma once

#include "dialogs/CErrorListDlg.h"

#include <QStringList>

#include <functional>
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
  };

  ErrorListCheck(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  // The whole check; its lines (if any) replace the list. True when it found
  // an error that keeps processing off. `forStart`: Start asked for it.
  bool check(bool forStart = false);
  // Check for errors of the menu: the check changes folder settings, so not
  // under running workers; a check that finds nothing says so.
  void checkAsked();
  // The list's Check Again is pressed; `stoppedStart` is its list's.
  void againAsked(bool stoppedStart) { startWaits_ = stoppedStart; }
  // Code 6: the engine's check, then the list's while processing is off
  // (while workers run the check is theirs to repeat before each pass).
  // True when it passed the Check Again of a list that stopped a Start: the
  // window goes on as Start would.
  bool checkAgain();

 private:
  // check(), and whether a list came of it.
  bool check(bool forStart, bool& listShown);

  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
  bool startWaits_ = false;
};

}  // namespace gui
