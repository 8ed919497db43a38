// How a presenter opens a dialog of its own (a button that opens another
// dialog or sheet) and asks the operator: the window hands it one that runs
// through the window's runner and prompts, so the GUI driver plays the
// nested dialog's lines as well; presenter tests hand it a scripted one.
#pragma once

#include <functional>

class FolderNode;
struct PitstopResources;
class QWidget;

namespace dialogs {

class CToolTipDlg;
class CToolTipSheetPage;
class DialogRunner;
class Prompts;

class SubDialogs {
 public:
  virtual ~SubDialogs() = default;
  // IDOK or IDCANCEL.
  virtual int run(CToolTipDlg& dialog) = 0;
  virtual int run(CToolTipSheetPage& sheet) = 0;
  virtual Prompts& prompts() = 0;
  // A folder of the folder list, from `current` on and limited by `mode`
  // (CSelectFolderDlg's selection modes); null when cancelled or when no
  // folder list is at hand.
  virtual FolderNode* chooseFolder(FolderNode* current, int mode) = 0;
  // The profiles and Action Lists a PitStop prefix entry chooses from; null: none known.
  virtual const PitstopResources* pitstopResources() { return nullptr; }
};

// The window's folder list, as the sub dialogs reach it.
using ChooseListedFolder = std::function<FolderNode*(FolderNode* current, int mode)>;

// The window's: a nested dialog's parent is the modal dialog open at the
// time (the given parent when none is).
class RunnerSubDialogs final : public SubDialogs {
 public:
  RunnerSubDialogs(DialogRunner& runner, Prompts& prompts, QWidget* parent, ChooseListedFolder chooseFolder = {})
      : runner_(runner), prompts_(prompts), parent_(parent), chooseFolder_(std::move(chooseFolder)) {}
  int run(CToolTipDlg& dialog) override;
  int run(CToolTipSheetPage& sheet) override;
  Prompts& prompts() override { return prompts_; }
  FolderNode* chooseFolder(FolderNode* current, int mode) override {
    return chooseFolder_ ? chooseFolder_(current, mode) : nullptr;
  }

 private:
  QWidget* parent() const;

  DialogRunner& runner_;
  Prompts& prompts_;
  QWidget* parent_;
  ChooseListedFolder chooseFolder_;
};

}  // namespace dialogs
