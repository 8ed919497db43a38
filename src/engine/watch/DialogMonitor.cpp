/*
 * Matches the texts inside open dialog windows against the records of the settings and answers a
 * match with a command and mouse clicks. collectTexts hands the dialogs one by one to passDialog,
 * which builds a short-lived Scan over borrowed references, lets textScan choose one record and
 * then controlScan gather the windows to click. The pair of window and record index goes into a
 * set for the running pass, while commandsRun_ keeps the set of the pass before; comparing the two
 * keeps a command from starting again while its dialog stays open.
 */
#include "engine/watch/DialogMonitor.h"

#include <optional>

using platform::WindowId;

struct DialogMonitor::Scan {
  platform::WindowSystem& windows;
  const monitorDialogsType& settings;
  QStringList* texts;

  // The visited children of a window: the first `descendedChildren`.
  std::vector<WindowId> visited(WindowId window) const {
    std::vector<WindowId> children = windows.children(window);
    if (children.size() > descendedChildren) children.resize(descendedChildren);
    return children;
  }
  QString textOf(WindowId window) const { return windows.text(window).left(maxTextLength); }

  // The last text record that matches the folded window text.
  std::optional<std::size_t> matchingText(const QString& windowText) const {
    const QString folded = foldDialogText(windowText);
    // Counts down without passing below zero, as the index is unsigned: three records are tried as
    // 2, 1, 0, and an empty list ends the loop at once.
    for (std::size_t i = settings.texts.size(); i-- > 0;) {
      const MonitorDialogText& record = settings.texts[i];
      const QString text = foldDialogText(record.text);
      if (record.all ? folded == text : folded.contains(text)) return i;
    }
    return std::nullopt;
  }

  // Depth first, a level's texts before its children's; ends at the first match.
  std::optional<std::size_t> textScan(WindowId window) const {
    const std::vector<WindowId> children = visited(window);
    // Texts are read for one child fewer than are descended into: of 1200 children 1000 are kept,
    // the texts of the first 999 are read, and all 1000 can be scanned in their turn.
    for (std::size_t i = 0; i < children.size() && i < examinedChildren; ++i) {
      const QString text = textOf(children[i]);
      if (text.isEmpty()) continue;
      if (texts) *texts << QStringLiteral("%1 (%2)\r\n").arg(text, windows.className(children[i]));
      if (const std::optional<std::size_t> matched = matchingText(text)) return matched;
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      if (const std::optional<std::size_t> matched = textScan(*child)) return matched;
    }
    return std::nullopt;
  }

  // Every window whose text is one of the matched text's controls, and the default button's window.
  void controlScan(WindowId window, const MonitorDialogText& matched, const QString& defaultButton,
                   std::vector<WindowId>& clicks, WindowId& defaultWindow) const {
    const std::vector<WindowId> children = visited(window);
    for (std::size_t i = 0; i < children.size() && i < examinedChildren; ++i) {
      const QString text = foldDialogText(textOf(children[i]));
      if (text.isEmpty()) continue;
      for (auto control = matched.controls.rbegin(); control != matched.controls.rend(); ++control) {
        if (foldDialogText(*control) == text) clicks.push_back(children[i]);
      }
      // A later window with the same text replaces an earlier one, and passDialog uses the result
      // only when no control was found.
      if (foldDialogText(defaultButton) == text) defaultWindow = children[i];
    }
    for (auto child = children.rbegin(); child != children.rend(); ++child) {
      controlScan(*child, matched, defaultButton, clicks, defaultWindow);
    }
  }
};

DialogMonitor::DialogMonitor(platform::WindowSystem& windows, CommandRunner runCommand)
    : windows_(windows), runCommand_(std::move(runCommand)) {}

int DialogMonitor::collectTexts(const monitorDialogsType& settings, QStringList* texts) {
  std::set<std::pair<WindowId, std::size_t>> seen;
  for (const MonitorDialogBox& dialog : settings.dialogs) passDialog(settings, dialog, texts, seen);
  // A dialog that closed (or shows another text) runs its command again when it comes back.
  commandsRun_ = std::move(seen);
  return int(settings.dialogs.size());
}

void DialogMonitor::passDialog(const monitorDialogsType& settings, const MonitorDialogBox& dialog, QStringList* texts,
                               std::set<std::pair<WindowId, std::size_t>>& seen) {
  const WindowId window = windows_.findTopLevel(dialog.className, dialog.name);
  if (window == 0) return;
  const Scan scan{windows_, settings, texts};
  const std::optional<std::size_t> matched = scan.textScan(window);
  if (!matched) return;
  const MonitorDialogText& text = settings.texts[*matched];
  const std::pair key{window, *matched};
  seen.insert(key);
  // commandsRun_ still holds the pairs of the pass before, since collectTexts replaces it after
  // the last dialog.
  if (!text.commandLine.isEmpty() && !commandsRun_.contains(key)) runCommand_(text.commandLine);

  std::vector<WindowId> clicks;
  WindowId defaultWindow = 0;
  scan.controlScan(window, text, dialog.defaultButton, clicks, defaultWindow);
  if (clicks.empty() && defaultWindow != 0) clicks.push_back(defaultWindow);
  if (clicks.empty()) return;
  windows_.bringToFront(window);
  windows_.pause(200);
  for (const WindowId target : clicks) {
    if (settings.waitClick > 0) windows_.pause(settings.waitClick);
    // The click goes to a point, not to a window, so the dialog had to come to the front first; a
    // corner at (400, 300) is clicked at (403, 303).
    windows_.click(windows_.topLeft(target) + QPoint(3, 3));
  }
  if (settings.waitClick > 0) windows_.pause(settings.waitClick);
}
