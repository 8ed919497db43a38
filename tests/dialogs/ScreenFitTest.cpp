// Dialogs that fit the screen: a window saved larger than the screen opens
// whole on it, a dialog taller than 700 pixels scrolls its controls (groups
// side by side wider than the limit stand below each other), a sheet with
// more pages than tabs would show lists them beside the pages (the list
// follows a page that refuses to be left).
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/ScreenFit.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "support/ScriptedPrompts.h"

#include <QListWidget>
#include <QScrollArea>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dialogs::ControlKind;

TEST(ScreenFit, AWindowIsMadeNoLargerThanTheFreeAreaAndMovedIntoIt) {
  const QRect screen(0, 0, 1600, 1000);
  struct Case {
    QRect wanted, fitted;
  } cases[] = {
      {{100, 50, 2000, 1400}, {0, 0, 1600, 1000}},    // saved at twice the scale
      {{1200, 700, 800, 600}, {800, 400, 800, 600}},  // off the bottom right
      {{-300, -20, 800, 600}, {0, 0, 800, 600}},      // off the top left
      {{10, 20, 800, 600}, {10, 20, 800, 600}},       // fits as it is
  };
  for (const Case& c : cases) EXPECT_EQ(dialogs::fittedInto(c.wanted, screen), c.fitted) << c.wanted.x();
  // A free area that does not start at the origin (a panel at the top).
  EXPECT_EQ(dialogs::fittedInto({0, 0, 900, 900}, {0, 40, 1600, 800}), QRect(0, 40, 900, 800));
}

std::vector<dialogs::ControlSpec> manyRows(int count) {
  std::vector<dialogs::ControlSpec> controls;
  for (int row = 0; row < count; ++row) controls.push_back({1000 + row, ControlKind::edit, QStringLiteral("Field %1").arg(row)});
  return controls;
}

// Titled groups side by side, each with a table of the usual least width.
std::vector<dialogs::ControlSpec> groupsBeside(int count) {
  std::vector<dialogs::ControlSpec> controls;
  for (int group = 0; group < count; ++group) {
    const dialogs::Place place = group == 0 ? dialogs::Place::row : dialogs::Place::beside;
    controls.push_back({0, ControlKind::group, QStringLiteral("Group %1").arg(group), place});
    controls.push_back({1000 + group, ControlKind::cellTable, QStringLiteral("Name\tValue")});
  }
  return controls;
}

struct LargeDialog : dialogs::CToolTipDlg {
  explicit LargeDialog(std::vector<dialogs::ControlSpec> controls)
      : CToolTipDlg(700, true, QStringLiteral("Large"), std::move(controls)) {}
};

// Fields taller than the limit, and groups side by side wider than it
// (they stand below each other instead).
TEST(ScreenFit, ADialogLargerThanTheLimitScrollsItsControlsDownNotSideways) {
  for (const std::vector<dialogs::ControlSpec>& controls : {manyRows(60), groupsBeside(6)}) {
    LargeDialog presenter(controls);
    testsupport::ScriptedPrompts prompts;
    dialogs::DialogForm form(presenter, prompts, nullptr);
    form.show();
    EXPECT_LE(form.height(), dialogs::largestDialog.height());
    EXPECT_LE(form.width(), dialogs::largestDialog.width());
    EXPECT_GT(form.panel().sizeHint().height(), form.height()) << "the controls scroll down";
    const auto* area = form.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    EXPECT_LE(area->widget()->minimumSizeHint().width(), area->viewport()->width()) << "the page does not scroll sideways";
  }
}

struct Page : dialogs::CToolTipPage {
  Page(int id, bool refuses) : CToolTipPage(id, QStringLiteral("Page number %1").arg(id), {{id, ControlKind::edit, QStringLiteral("A")}}),
                               refuses_(refuses) {}
  bool onKillActive() override { return !refuses_; }
  bool refuses_;
};

struct ManyPages : dialogs::CToolTipSheetPage {
  ManyPages() : CToolTipSheetPage(QStringLiteral("Sheet"), 710, {{1, ControlKind::edit, QStringLiteral("Name")}}) {
    for (int page = 0; page < 10; ++page) {
      pages.push_back(std::make_unique<Page>(711 + page, page == 2));
      addPage(*pages.back());
    }
  }
  std::vector<std::unique_ptr<Page>> pages;
};

// Two pages with room for tabs: the same list, one way between pages for every sheet.
TEST(ScreenFit, EverySheetOfSeveralPagesListsThemBesideThePages) {
  struct TwoPages : dialogs::CToolTipSheetPage {
    TwoPages() : CToolTipSheetPage(QStringLiteral("Sheet"), 720, {{1, ControlKind::edit, QStringLiteral("Name")}}) {
      addPage(second);
    }
    Page second{721, false};
  } sheet;
  testsupport::ScriptedPrompts prompts;
  dialogs::SheetForm form(sheet, prompts, nullptr);
  form.show();
  auto* list = form.findChild<QListWidget*>(QStringLiteral("pageList"));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(form.tabs().tabBar()->isVisible());
  EXPECT_EQ(list->count(), 2);
}

TEST(ScreenFit, ASheetWithMorePagesThanTabsFitListsThemBesideThePages) {
  ManyPages sheet;
  testsupport::ScriptedPrompts prompts;
  dialogs::SheetForm form(sheet, prompts, nullptr);
  form.show();
  auto* list = form.findChild<QListWidget*>(QStringLiteral("pageList"));
  ASSERT_NE(list, nullptr);
  EXPECT_FALSE(form.tabs().tabBar()->isVisible());
  EXPECT_EQ(list->count(), 11);
  EXPECT_EQ(list->currentRow(), 0);
  list->setCurrentRow(3);
  EXPECT_EQ(form.tabs().currentIndex(), 3);
  list->setCurrentRow(5);
  EXPECT_EQ(form.tabs().currentIndex(), 3) << "the page refuses to be left";
  EXPECT_EQ(list->currentRow(), 3);
  EXPECT_LE(form.width(), dialogs::largestDialog.width());
}

// A wizard's buttons in the order the eye reads them: < Back, Next > (or
// Finish on the last page), Cancel, Help.
TEST(ScreenFit, AWizardsButtonsReadBackNextOrFinishCancelHelp) {
  ManyPages sheet;
  sheet.setWizard(true);
  testsupport::ScriptedPrompts prompts;
  dialogs::SheetForm form(sheet, prompts, nullptr);
  form.show();
  const auto order = [&form] {
    std::vector<std::pair<int, QString>> shown;
    for (QPushButton* button : form.findChildren<QPushButton*>()) {
      if (button->isVisible()) shown.emplace_back(button->mapTo(&form, QPoint()).x(), button->text().remove(u'&'));
    }
    std::sort(shown.begin(), shown.end());
    QStringList texts;
    for (const auto& [x, text] : shown) texts << text;
    return texts;
  };
  EXPECT_EQ(order(), (QStringList{"< Back", "Next >", "Cancel", "Help"}));
  // Finish stands where Next stood, after it among the box's own buttons.
  auto* finish = form.findChild<QPushButton*>(QString::number(dialogs::IDOK));
  ASSERT_NE(finish, nullptr);
  // As the last page shows them.
  form.findChild<QPushButton*>(QString::number(dialogs::SheetForm::nextButton))->hide();
  finish->show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  EXPECT_EQ(order(), (QStringList{"< Back", "Finish", "Cancel", "Help"}));
}

}  // namespace
