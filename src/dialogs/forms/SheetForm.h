// The window of a property sheet: a tab per page of the sheet page (a list
// of the pages beside them when the tabs would not fit), OK and Cancel, no
// Apply. A page is asked before another is shown (a click on a tab, the
// page list, Ctrl+Tab, Back and Next): a refusal never shows the other page;
// a refused OK keeps the sheet open with what was typed. In wizard mode the
// tabs are hidden and Back, Next (both change pages as a tab would) and, on
// the last page, Finish (the sheet's OK) lead through the pages in order.
#pragma once

#include "app/CWException.h"

#include <QDialog>

#include <optional>
#include <vector>

class QDialogButtonBox;
class QHBoxLayout;
class QPushButton;
class QTabWidget;

namespace dialogs {

class Balloon;
class ControlPanel;
class CToolTipSheetPage;
class DialogRunner;
class Prompts;

class SheetForm final : public QDialog {
 public:
  SheetForm(CToolTipSheetPage& sheet, Prompts& prompts, QWidget* parent);
  ~SheetForm() override;

  QTabWidget& tabs() const { return *tabs_; }
  ControlPanel& activePanel() const;
  Balloon& balloon() const { return *balloon_; }
  void accept() override;

  // The wizard's buttons: Back and Next; Finish is the OK button (1).
  static constexpr int backButton = 12323;
  static constexpr int nextButton = 12324;
 protected:
  // F1 (and Help) opens the help page of the active page.
  void keyPressEvent(QKeyEvent* event) override;
  // The tabs' own ways to change pages, asked first (movePage).
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Sized once more as it shows, with the style's final measures.
  void showEvent(QShowEvent* event) override;

 private:
  // Shows page `index` when the active page agrees to be left; false when
  // it refuses (its balloon or message shown) or `index` is no other page.
  bool movePage(int index);
  // The pages left in the sheet (not left out for having nothing to show).
  int shownPages() const;
  // Whether the page shown lets page `index` show (what it refused with, if
  // it said why); then the page shown is `index`.
  bool pageLets(int index, std::optional<CWException>& refused);
  // The page just shown gets its rules, its fields and its opening balloon.
  void pageMovedTo(int index);
  // The page a tab key or wheel turn asks for; -1: none.
  int pageAskedBy(QEvent& event) const;
  void tabChosen(int index);
  void pageShown();
  void addWizardButtons(QDialogButtonBox& buttons);
  void addPageList(QHBoxLayout& pages);
  void openHelp();

  CToolTipSheetPage& sheet_;
  Prompts& prompts_;
  QTabWidget* tabs_;
  std::vector<ControlPanel*> panels_;
  Balloon* balloon_;
  QPushButton* back_ = nullptr;
  QPushButton* next_ = nullptr;
  QPushButton* finish_ = nullptr;
  bool reverting_ = false;
  bool fitted_ = false;
};

int runSheet(CToolTipSheetPage& sheet, DialogRunner& runner, Prompts& prompts, QWidget* parent);

}  // namespace dialogs
