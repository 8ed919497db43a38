// A page that owns a property sheet: the sheet shows this page (unless it
// hides itself) and up to eleven extra pages, in add order, starting at the
// start page. There is never an Apply button. The sheet's rules live here
// without widgets; SheetForm shows them:
// - leaving the active page runs its `onKillActive`; false or a thrown
//   CWException (passed on to the form) keeps it;
// - OK runs the active page's `onKillActive`, then `onOK` of every page
//   that was shown, in add order; the first throw stops it and the sheet
//   stays open.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

#include <vector>

namespace dialogs {

class CToolTipSheetPage : public CToolTipPage {
 public:
  static constexpr std::size_t maxExtraPages = 11;

  // `title`: the tab of the sheet's own page ("General" when empty).
  CToolTipSheetPage(QString caption, int pageId, std::vector<ControlSpec> controls, bool hideSelf = false,
                    QString title = {});

  const QString& caption() const { return caption_; }
  // More than eleven extra pages is a fault of the dialog: std::length_error.
  void addPage(CToolTipPage& page);
  void setStartPage(int index) { startPage_ = index; }
  bool wizard() const { return wizard_; }
  void setWizard(bool on) { wizard_ = on; }

  // The pages the sheet shows, in order.
  const std::vector<CToolTipPage*>& pages() const { return pages_; }
  int activePage() const { return active_; }
  // Opens the sheet at the start page (an index past the end: the first).
  void begin();
  // Makes page `index` active when the active page lets go; false: it stays.
  bool activate(int index);
  // The OK of the sheet (see above); false: the active page stays.
  bool confirm();
  // What the other pages show changed (the sheet edits another record):
  // each is initialised again when next shown, and a page not shown again
  // stores nothing on OK.
  void resetOtherPages();

 private:
  QString caption_;
  bool hideSelf_;
  bool wizard_ = false;
  int startPage_ = 0;
  int active_ = -1;
  std::vector<CToolTipPage*> pages_;
  std::vector<bool> shownPages_;
};

}  // namespace dialogs
