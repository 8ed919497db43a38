/*
 * Runs a property sheet over pages it points to but does not own. begin must come first, after the
 * pages are added, because it sizes the record of shown pages that activate, resetOtherPages and
 * confirm rely on.
 */
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <stdexcept>

namespace dialogs {

CToolTipSheetPage::CToolTipSheetPage(QString caption, int pageId, std::vector<ControlSpec> controls, bool hideSelf,
                                     QString title)
    : CToolTipPage(pageId, std::move(title), std::move(controls)), caption_(std::move(caption)), hideSelf_(hideSelf) {
  if (!hideSelf_) pages_.push_back(this);
}

void CToolTipSheetPage::addPage(CToolTipPage& page) {
  // The sheet's own page is not counted: with it shown, twelve pages mean eleven extra ones and
  // the next is refused.
  if (pages_.size() - (hideSelf_ ? 0 : 1) >= maxExtraPages) throw std::length_error("a sheet takes eleven extra pages");
  pages_.push_back(&page);
}

void CToolTipSheetPage::begin() {
  shownPages_.assign(pages_.size(), false);
  if (pages_.empty()) return;
  active_ = startPage_ >= 0 && std::size_t(startPage_) < pages_.size() ? startPage_ : 0;
  shownPages_[std::size_t(active_)] = true;
  pages_[std::size_t(active_)]->onInit();
}

bool CToolTipSheetPage::activate(int index) {
  if (index < 0 || std::size_t(index) >= pages_.size()) return false;
  if (index == active_) return true;
  if (active_ >= 0 && !pages_[std::size_t(active_)]->onKillActive()) return false;
  active_ = index;
  // onInit runs only on the first showing, so returning to a page keeps what was typed.
  if (!shownPages_[std::size_t(index)]) {
    shownPages_[std::size_t(index)] = true;
    pages_[std::size_t(index)]->onInit();
  }
  return true;
}

void CToolTipSheetPage::resetOtherPages() {
  for (std::size_t i = 0; i < shownPages_.size(); ++i) {
    if (int(i) != active_) shownPages_[i] = false;
  }
}

bool CToolTipSheetPage::confirm() {
  if (active_ >= 0 && !pages_[std::size_t(active_)]->onKillActive()) return false;
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    // Pages never shown were not initialised, so they have nothing to store.
    if (shownPages_[i]) pages_[i]->onOK();
  }
  return true;
}

}  // namespace dialogs
