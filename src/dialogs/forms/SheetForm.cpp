/*
 * Lets the operator walk through a sheet's pages and confirm them together. The constructor builds
 * a ControlPanel in a tab for each page; pull() takes what was typed into the page, push() shows
 * the page's state. Clicks, keys, wheel turns, the page list, Back and Next meet in movePage(),
 * which asks through pageLets() before the tab changes. A tab changed any other way comes through
 * tabChosen(), which asks afterwards and puts the tab back on a refusal. The sheet's active page
 * decides, the tabs follow it, and reverting_ marks the tab changes the form makes itself.
 */
#include "dialogs/forms/SheetForm.h"

#include "app/CWException.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogButtons.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/forms/ScreenFit.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "dialogs/presenters/HelpPages.h"
#include "dialogs/presenters/Prompts.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QShowEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace dialogs {

SheetForm::SheetForm(CToolTipSheetPage& sheet, Prompts& prompts, QWidget* parent)
    : QDialog(parent), sheet_(sheet), prompts_(prompts), tabs_(new QTabWidget(this)) {
  setObjectName(QStringLiteral("sheet%1").arg(sheet.pageId()));
  setWindowTitle(sheet_.caption());
  sheet_.begin();
  // A page with nothing to show is left out while another page has something:
  // an empty frame reads as a fault.
  const bool anyControls =
      std::any_of(sheet_.pages().begin(), sheet_.pages().end(), [](const CToolTipPage* page) { return !page->controls().empty(); });
  // Page, panel and tab share one index, which activePanel() and movePage() rely on. A page left
  // out therefore keeps a hidden tab: with page 1 of three empty, the last page is still 2.
  for (CToolTipPage* page : sheet_.pages()) {
    auto* panel = new ControlPanel(*page, tabs_);
    panels_.push_back(panel);
    const int index = tabs_->addTab(new PanelScrollArea(panel, tabs_), page->title());
    if (anyControls && page->controls().empty()) tabs_->setTabVisible(index, false);
    // A page whose worker reports later shows it as a dialog does.
    page->setFormHooks({[panel] { panel->pull(); },
                        [page, panel] {
                          page->updateRules();
                          panel->push();
                        },
                        [this](int result) { done(result == IDOK ? Accepted : Rejected); }});
  }
  auto* layout = new QVBoxLayout(this);
  auto* pages = new QHBoxLayout;
  layout->addLayout(pages, 1);
  QDialogButtonBox* buttons = makeDialogButtons(this, true);
  addHelpButton(*buttons, [this] { openHelp(); });
  if (sheet_.wizard()) {
    addWizardButtons(*buttons);
  } else if (shownPages() > 1) {
    // One way between pages for every sheet, whatever its width: the list.
    addPageList(*pages);
  } else {
    tabs_->tabBar()->hide();
  }
  pages->addWidget(tabs_, 1);
  layout->addWidget(buttons);
  // balloon_ has no initial value in the class, so it is set before pageShown() and movePage() can
  // use it.
  balloon_ = new Balloon(this);
  if (!panels_.empty()) {
    reverting_ = true;
    tabs_->setCurrentIndex(sheet_.activePage());
    reverting_ = false;
    sheet_.pages()[std::size_t(sheet_.activePage())]->updateRules();
    activePanel().push();
    activePanel().focusFirst();
    pageShown();
    // The sheet opens on its first page that shows something.
    for (int index = 0; !tabs_->isTabVisible(sheet_.activePage()) && index < tabs_->count(); ++index) {
      // A refusal leaves the active page as it was, and the loop goes on to the next visible one.
      if (tabs_->isTabVisible(index)) movePage(index);
    }
  }
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { tabChosen(index); });
  tabs_->installEventFilter(this);
  tabs_->tabBar()->installEventFilter(this);
  fitDialog(*this);
}

void SheetForm::addPageList(QHBoxLayout& pages) {
  auto* list = new QListWidget(this);
  list->setObjectName(QStringLiteral("pageList"));
  // Room around each title, as a designer's page list has it.
  const int padding = fontMetrics().averageCharWidth();
  list->setSpacing(padding / 2);
  // Each row holds the index of its page: a page left out has no row.
  const auto rowOf = [this](int index) {
    // Counts the visible tabs up to `index`, starting at -1: with tab 1 of three hidden, tab 2
    // gives -1 + 1 + 0 + 1 = row 1, and tab 1 itself gives -1.
    int row = -1;
    for (int page = 0; page <= index && page < tabs_->count(); ++page) row += tabs_->isTabVisible(page) ? 1 : 0;
    return tabs_->isTabVisible(index) ? row : -1;
  };
  for (int page = 0; page < tabs_->count(); ++page) {
    if (!tabs_->isTabVisible(page)) continue;
    auto* item = new QListWidgetItem(tabs_->tabText(page), list);
    item->setData(Qt::UserRole, page);
    item->setSizeHint(QSize(list->fontMetrics().horizontalAdvance(item->text()) + 2 * padding,
                            list->fontMetrics().height() + padding));
  }
  list->setFixedWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth() + 3 * padding);
  list->setCurrentRow(rowOf(tabs_->currentIndex()));
  tabs_->tabBar()->hide();
  pages.addWidget(list);
  // The page left decides first; the list shows where the tabs are.
  connect(list, &QListWidget::currentRowChanged, tabs_, [this, list, rowOf](int row) {
    // A row of -1 means no selection. After a refusal the row goes back with signals blocked, so
    // that this handler does not run again.
    if (row < 0 || movePage(list->item(row)->data(Qt::UserRole).toInt())) return;
    const QSignalBlocker quiet(list);
    list->setCurrentRow(rowOf(tabs_->currentIndex()));
  });
  connect(tabs_, &QTabWidget::currentChanged, list, [list, rowOf](int index) {
    // Blocked, because a tab changed from outside gets here before tabChosen() runs: the list's
    // own handler would ask the page, and tabChosen() would then ask a second time.
    const QSignalBlocker quiet(list);
    list->setCurrentRow(rowOf(index));
  });
}

SheetForm::~SheetForm() {
  // The pages belong to the caller's sheet and can outlive the form, while their hooks hold `this`
  // and the panels. Emptied here, they cannot call into a form that is gone.
  for (CToolTipPage* page : sheet_.pages()) page->setFormHooks({});
}

void SheetForm::showEvent(QShowEvent* event) {
  if (!event->spontaneous() && !fitted_) {
    // Once per form, so a later show keeps the size the operator gave it. Spontaneous events come
    // from the window system, such as after a restore.
    fitted_ = true;
    fitDialog(*this);
  }
  QDialog::showEvent(event);
}

void SheetForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    openHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

void SheetForm::openHelp() {
  prompts_.openFolder(helpPagePath(programHelpFolder(), sheet_.pages()[std::size_t(sheet_.activePage())]->helpId()));
}

void SheetForm::addWizardButtons(QDialogButtonBox& buttons) {
  tabs_->tabBar()->hide();
  // A wizard's lists show paths side by side.
  setMinimumWidth(640);
  const auto add = [&](int id, const QString& text) {
    QPushButton* button = buttons.addButton(text, QDialogButtonBox::ActionRole);
    button->setProperty(ControlPanel::idProperty, id);
    button->setObjectName(QString::number(id));
    return button;
  };
  back_ = add(backButton, QStringLiteral("< &Back"));
  next_ = add(nextButton, QStringLiteral("&Next >"));
  connect(back_, &QPushButton::clicked, this, [this] { movePage(sheet_.activePage() - 1); });
  connect(next_, &QPushButton::clicked, this, [this] { movePage(sheet_.activePage() + 1); });
  // Finish takes Next's place: the box would put an OK before the others.
  // The order is < Back, Next > or Finish, Cancel, Help.
  delete buttons.button(QDialogButtonBox::Ok);
  finish_ = add(IDOK, QStringLiteral("&Finish"));
  connect(finish_, &QPushButton::clicked, this, &QDialog::accept);
}

void SheetForm::pageShown() {
  const int active = sheet_.activePage();
  if (back_) {
    const bool last = active + 1 == int(panels_.size());
    back_->setEnabled(active > 0);
    next_->setVisible(!last);
    finish_->setVisible(last);
    next_->setDefault(!last);
    finish_->setDefault(last);
  }
  const CToolTipPage::OpeningBalloon shown = sheet_.pages()[std::size_t(active)]->openingBalloon();
  if (shown.text.isEmpty()) return;
  const auto show = [this, active, shown] {
    // Looked up when the balloon is due, not when it was asked for: after a delay the operator may
    // be on another page, or the control may be hidden.
    QWidget* at = sheet_.activePage() == active ? activePanel().control(shown.controlId) : nullptr;
    if (at && at->isVisible()) balloon_->showAt(at, shown.title, shown.text);
  };
  if (shown.delayMs > 0) {
    QTimer::singleShot(shown.delayMs, this, show);
  } else {
    show();
  }
}

ControlPanel& SheetForm::activePanel() const { return *panels_.at(std::size_t(sheet_.activePage())); }

bool SheetForm::pageLets(int index, std::optional<CWException>& refused) {
  // What was typed goes into the page first, so that the page judges the current input when it is
  // asked.
  activePanel().pull();
  try {
    return sheet_.activate(index);
  } catch (const CWException& error) {
    refused = error;
    return false;
  }
}

void SheetForm::pageMovedTo(int index) {
  // The sheet's active page has to be `index` by now: activePanel() and pageShown() go by it.
  sheet_.pages()[std::size_t(index)]->updateRules();
  activePanel().push();
  pageShown();
}

int SheetForm::shownPages() const {
  int shown = 0;
  for (int index = 0; index < tabs_->count(); ++index) shown += tabs_->isTabVisible(index) ? 1 : 0;
  return shown;
}

bool SheetForm::movePage(int index) {
  if (panels_.empty() || index < 0 || index >= tabs_->count() || index == sheet_.activePage() || !tabs_->isTabVisible(index)) {
    return false;
  }
  std::optional<CWException> refused;
  // The page is asked while its tab is still in front, so a refusal's balloon has its control on
  // screen.
  if (!pageLets(index, refused)) {
    if (refused) showValidationError(*refused, activePanel(), *balloon_, prompts_);
    return false;
  }
  // Without the mark, tabChosen() would take this change for a new wish and ask again.
  reverting_ = true;
  tabs_->setCurrentIndex(index);
  reverting_ = false;
  pageMovedTo(index);
  return true;
}

int SheetForm::pageAskedBy(QEvent& event) const {
  const int current = tabs_->currentIndex();
  const int count = tabs_->count();
  if (event.type() == QEvent::Wheel) {
    const QPoint turn = static_cast<QWheelEvent&>(event).angleDelta();
    const int step = turn.y() != 0 ? turn.y() : turn.x();
    // Turning up goes back and turning down goes on, stopping at the ends: on tab 1 of three, +120
    // gives 0 and -120 gives 2; on tab 0, +120 gives 0 again.
    return step == 0 ? -1 : std::clamp(current + (step > 0 ? -1 : 1), 0, count - 1);
  }
  if (event.type() != QEvent::KeyPress) return -1;
  const auto& key = static_cast<QKeyEvent&>(event);
  const bool control = key.modifiers() & Qt::ControlModifier;
  const bool back = key.key() == Qt::Key_Backtab || key.key() == Qt::Key_PageUp ||
                    (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier));
  // As the tab widget itself turns: Ctrl+Tab and Ctrl+PgDown go round.
  if (control && back) return (current + count - 1) % count;
  // Forwards from the last of three tabs, (2 + 1) % 3 = 0. Backwards, the added count keeps the
  // sum from going negative: from tab 0, (0 + 3 - 1) % 3 = 2.
  if (control && (key.key() == Qt::Key_Tab || key.key() == Qt::Key_PageDown)) return (current + 1) % count;
  return -1;
}

bool SheetForm::eventFilter(QObject* watched, QEvent* event) {
  QTabBar* bar = tabs_->tabBar();
  int asked = -1;
  if (watched == bar && event->type() == QEvent::MouseButtonPress) {
    asked = bar->tabAt(static_cast<QMouseEvent*>(event)->position().toPoint());
  } else if (watched == bar && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int current = tabs_->currentIndex();
    if (key == Qt::Key_Left || key == Qt::Key_Up) asked = std::max(current - 1, 0);
    if (key == Qt::Key_Right || key == Qt::Key_Down) asked = std::min(current + 1, tabs_->count() - 1);
    if (key == Qt::Key_Home) asked = 0;
    if (key == Qt::Key_End) asked = tabs_->count() - 1;
    if (asked < 0) asked = pageAskedBy(*event);
  } else if (watched == bar || (watched == tabs_ && event->type() == QEvent::KeyPress)) {
    asked = pageAskedBy(*event);
  }
  if (asked < 0 || asked == tabs_->currentIndex()) return QDialog::eventFilter(watched, event);
  movePage(asked);
  // Taken even after a refusal: passed on, the event would let the tab bar change the page itself.
  return true;
}

void SheetForm::tabChosen(int index) {
  if (reverting_) return;
  const int left = sheet_.activePage();
  std::optional<CWException> refused;
  // The tab has changed already, but the sheet still has the old page active, so pageLets() pulls
  // and asks the page being left. A hidden tab is refused without asking.
  if (!tabs_->isTabVisible(index) || !pageLets(index, refused)) {
    // The tab goes back first, so that the balloon shows on the page it names.
    reverting_ = true;
    tabs_->setCurrentIndex(left);
    reverting_ = false;
    if (refused) showValidationError(*refused, activePanel(), *balloon_, prompts_);
    return;
  }
  pageMovedTo(index);
}

void SheetForm::accept() {
  if (panels_.empty()) return QDialog::accept();
  // The other pages were pulled as they were left; the active one still has to be.
  activePanel().pull();
  if (validated([this] { return sheet_.confirm(); }, activePanel(), *balloon_, prompts_)) QDialog::accept();
}

int runSheet(CToolTipSheetPage& sheet, DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  // The form lives as long as the run; its destructor takes the hooks off the pages before the
  // caller goes on with the sheet.
  SheetForm form(sheet, prompts, parent);
  return runner.run(form);
}

}  // namespace dialogs
