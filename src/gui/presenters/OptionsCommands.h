// File > Options and the Install dialog without widgets: when they open,
// what the running engine takes after the sheet, the time locale's check,
// the save, the first run's sample flows; and what the sheet's pages ask of
// the window (the backup check's report, the temporary paths the clean-up
// keeps). The window builds and runs the sheet and the dialog.
// GUI thread only.
#pragma once

#include "dialogs/options/TempCleanup.h"
#include "dialogs/presenters/Prompts.h"
#include "model/quorvane/WaitFiles.h"

#include <functional>

namespace gui {

class FrameBackend;

// The window's prompts, with every question answered Yes once the window
// closes: a shut-down (SIGTERM, the session's end) closes the Install dialog
// while the window closes, and "Exit from Vandrel?" is then answered, not asked.
class ClosingPrompts final : public dialogs::Prompts {
 public:
  ClosingPrompts(dialogs::Prompts& prompts, std::function<bool()> closing)
      : prompts_(prompts), closing_(std::move(closing)) {}
  bool askYesNo(const QString& text) override { return closing_() || prompts_.askYesNo(text); }
  void message(const QString& text) override { prompts_.message(text); }
  std::optional<QString> chooseFile(const QString& caption, const QString& filter, bool save) override {
    return prompts_.chooseFile(caption, filter, save);
  }
  std::optional<QString> chooseFolder(const QString& caption, const QString& start) override {
    return prompts_.chooseFolder(caption, start);
  }
  std::optional<QString> askText(const QString& caption, const QString& label, const QString& initial) override {
    return prompts_.askText(caption, label, initial);
  }
  void openUrl(const QString& url) override { prompts_.openUrl(url); }
  void openFolder(const QString& path) override { prompts_.openFolder(path); }

 private:
  dialogs::Prompts& prompts_;
  std::function<bool()> closing_;
};

class OptionsCommands {
 public:
  struct View {
    // The Options sheet; its result (dialogs::IDOK or IDCANCEL).
    std::function<int()> runOptions;
    // The Install dialog asking through `prompts`; its result, and whether
    // "Install basic sample flow" was checked.
    std::function<int(dialogs::Prompts& prompts, bool& samplesWanted)> runInstall;
    std::function<void(const QString&)> status;
    // Posts the first-run import of the sample flows (code 26).
    std::function<void()> importSamples;
    // The window is closing.
    std::function<bool()> closing;
    // Closes the window, and so ends the program.
    std::function<void()> exitProgram;
    // The settings are saved (on the window's saver).
    std::function<void()> save;
  };

  OptionsCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  // Not before loading nor while processing runs. Whatever the sheet's
  // result the engine takes what the pages left; OK saves.
  void openOptions();
  // The Install dialog (Help > Install, the first-run guide's button): not
  // before loading nor while processing runs. OK saves, and with "Install
  // basic sample flow" checked posts the sample flows' import. True when
  // Quorvane accepted the account. Its Cancel was "Exit from Vandrel?"
  // answered Yes: the program ends.
  bool install();
  // The first start guide's button: while processing runs it says to stop
  // processing first (Quorvane is connected with processing stopped);
  // otherwise the Install dialog.
  void installFromGuide();

  // The temporary paths the clean-up must keep, each list under its own lock.
  dialogs::TemporaryPathsInUse temporaryPathsInUse();
  // The backup page's folder changed: the backup check and the backup worker
  // look at the new one.
  void backupChanged();

 private:
  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
};

}  // namespace gui
