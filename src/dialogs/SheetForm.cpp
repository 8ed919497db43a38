/*
 * Shows the pages of a sheet as tabs and carries values between the widgets and the pages. panels_
 * and the sheet's pages share their indexes, so the sheet's active page also finds its panel.
 * Input is pulled from the panel before the sheet leaves or confirms a page, and a newly entered
 * page applies its rules before its panel is pushed.
 */
#include "dialogs/SheetForm.h"

#include "app/CWException.h"
#include "dialogs/Balloon.h"
#include "dialogs/CToolTipSheetPage.h"
#include "dialogs/ControlPanel.h"
#include "dialogs/DialogButtons.h"
#include "dialogs/DialogRunner.h"
#include "dialogs/HelpPages.h"
#include "dialogs/Prompts.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QTabWidget>
#include <QVBoxLayout>

#include <optional>

namespace dialogs {

SheetForm::SheetForm(CToolTipSheetPage& sheet, Prompts& prompts, QWidget* parent)
    : QDialog(parent), sheet_(sheet), prompts_(prompts), tabs_(new QTabWidget(this)) {
  setObjectName(QStringLiteral("sheet%1").arg(sheet.pageId()));
  setWindowTitle(sheet_.caption());
  sheet_.begin();
  for (CToolTipPage* page : sheet_.pages()) {
    auto* panel = new ControlPanel(*page, tabs_);
    panels_.push_back(panel);
    tabs_->addTab(panel, page->title());
  }
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs_);
  layout->addWidget(makeDialogButtons(this, true));
  balloon_ = new Balloon(this);
  if (!panels_.empty()) {
    reverting_ = true;
    tabs_->setCurrentIndex(sheet_.activePage());
    reverting_ = false;
    sheet_.pages()[std::size_t(sheet_.activePage())]->updateRules();
    activePanel().push();
    activePanel().focusFirst();
  }
  // Connected last, because adding the first tab and choosing the start tab can change the current
  // index, and neither may run tabChosen.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { tabChosen(index); });
}

void SheetForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    prompts_.openFolder(helpPagePath(programHelpFolder(), sheet_.pages()[std::size_t(sheet_.activePage())]->helpId()));
    return;
  }
  QDialog::keyPressEvent(event);
}

ControlPanel& SheetForm::activePanel() const { return *panels_.at(std::size_t(sheet_.activePage())); }

void SheetForm::tabChosen(int index) {
  if (reverting_) return;
  const int left = sheet_.activePage();
  // The tab widget has already switched, but the sheet has not: this is still the panel of the
  // page being left.
  activePanel().pull();
  std::optional<CWException> refused;
  bool moved = false;
  try {
    moved = sheet_.activate(index);
  } catch (const CWException& error) {
    refused = error;
  }
  if (!moved) {
    // The tab goes back first, so that the balloon shows on the page it names.
    reverting_ = true;
    // setCurrentIndex emits currentChanged before it returns; without the flag that would enter
    // tabChosen again and repeat the check.
    tabs_->setCurrentIndex(left);
    reverting_ = false;
    if (refused) showValidationError(*refused, activePanel(), *balloon_, prompts_);
    return;
  }
  sheet_.pages()[std::size_t(index)]->updateRules();
  activePanel().push();
}

void SheetForm::accept() {
  // With no pages there is nothing to confirm, and activePanel() would throw from at().
  if (panels_.empty()) return QDialog::accept();
  activePanel().pull();
  if (validated([this] { return sheet_.confirm(); }, activePanel(), *balloon_, prompts_)) QDialog::accept();
}

int runSheet(CToolTipSheetPage& sheet, DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  SheetForm form(sheet, prompts, parent);
  return runner.run(form);
}

}  // namespace dialogs
