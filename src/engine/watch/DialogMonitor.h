// The dialog monitor's pass: for each watched dialog box that is open, the
// texts of its windows are matched against the text records (later records
// first; texts folded on both sides), and for the matched text the windows
// of its controls, or else the dialog's default button, are clicked with the
// wait before each click and after the last. A matched text's command runs
// once per appearance of the dialog (not on every pass while it stays open),
// started by `runCommand` without waiting for it.
#pragma once

#include "model/settings/MonitorDialogs.h"
#include "platform/WindowSystem.h"

#include <functional>
#include <set>
#include <utility>

class DialogMonitor {
 public:
  using CommandRunner = std::function<void(const QString& commandLine)>;
  // Children of one window whose texts are examined, and into which the scan descends.
  static constexpr std::size_t examinedChildren = 999;
  static constexpr std::size_t descendedChildren = 1000;
  static constexpr int maxTextLength = 299;

  DialogMonitor(platform::WindowSystem& windows, CommandRunner runCommand);

  // One pass over every dialog record in order; returns their number. With
  // `texts`, every window text the text scan meets is added as
  // "text (class)" CR LF.
  int collectTexts(const monitorDialogsType& settings, QStringList* texts = nullptr);
  platform::WindowSystem& windows() { return windows_; }

 private:
  struct Scan;
  void passDialog(const monitorDialogsType& settings, const MonitorDialogBox& dialog, QStringList* texts,
                  std::set<std::pair<platform::WindowId, std::size_t>>& seen);

  platform::WindowSystem& windows_;
  CommandRunner runCommand_;
  // The dialogs (window and matched text) whose command ran while they stay open.
  std::set<std::pair<platform::WindowId, std::size_t>> commandsRun_;
};
