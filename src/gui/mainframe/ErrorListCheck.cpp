#include "gui/mainframe/ErrorListCheck.h"

#include "dialogs/Prompts.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/CErrorCheck.h"

#include <utility>

namespace gui {

ErrorListCheck::ErrorListCheck(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

bool ErrorListCheck::check(bool forStart) {
  bool listShown = false;
  return check(forStart, listShown);
}

bool ErrorListCheck::check(bool forStart, bool& listShown) {
  // On the window's thread: the check marks the nodes the diagram paints.
  const std::shared_ptr<CErrorCheck> check = backend_.checkConfigurationForList();
  view_.closeList();
  if (!check) return false;
  if (check->messages().empty() && check->missingFolders().isEmpty()) return check->hasError();
  // While processing runs, lines of stopped flows alone show no list.
  if (backend_.schedulerRunning() && int(check->messages().size()) <= check->stoppedCount()) return check->hasError();
  List list{{}, check->missingFolders(), forStart};
  for (const CheckMessage& message : check->messages()) list.lines.push_back({message.text, message.node});
  view_.showList(std::move(list));
  listShown = true;
  return check->hasError();
}

void ErrorListCheck::checkAsked() {
  if (backend_.schedulerRunning()) return;
  bool listShown = false;
  check(false, listShown);
  if (!listShown && backend_.flowModel()) prompts_.message(QStringLiteral("No errors found"));
}

bool ErrorListCheck::checkAgain() {
  // Code 6 has other senders: only the list's own button goes on with a Start.
  const bool startWaits = std::exchange(startWaits_, false);
  backend_.checkConfiguration();
  if (backend_.schedulerRunning()) return false;
  return !check(startWaits) && startWaits;
}

}  // namespace gui
