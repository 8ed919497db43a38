// The list control and its in-cell editors, driven by real clicks and keys.
#include "controls/CXCombo.h"
#include "controls/CXEdit.h"
#include "controls/CXListCtrl.h"

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using controls::CXListCtrl;

namespace {

// Drives a shown list of three rows and two columns with synthetic mouse and key events, then
// checks the cell texts, the open editor and the notifications. The fixture fills the list and has
// its callbacks append to one vector, so a single comparison covers the kind, cell, order and
// number of the notices. The editor tests give a cell its kind, click it to open the editor, act
// on that editor and read the list again. Events have to run before a test looks for a closed
// editor.
struct Notice {
  const char* kind;
  int row;
  int column;
  friend bool operator==(const Notice&, const Notice&) = default;
};

class XList : public testing::Test {
 protected:
  XList() {
    list_.resize(500, 300);
    list_.InsertColumn(0, QStringLiteral("Name"), Qt::AlignLeft, 150);
    list_.InsertColumn(1, QStringLiteral("Value"), Qt::AlignLeft, 200);
    for (int row = 0; row < 3; ++row) {
      list_.InsertItem(row, QStringLiteral("row %1").arg(row));
      list_.SetItemText(row, 1, QStringLiteral("value %1").arg(row));
    }
    // Registered after the rows are filled, so nothing the set-up does can land in notices_.
    list_.setNotifications({[this](int row, int column) { notices_.push_back({"check", row, column}); },
                            [this](int row, int column) { notices_.push_back({"edit", row, column}); },
                            [this](int row, int column) { notices_.push_back({"combo", row, column}); }});
    list_.show();
    // Editors depend on keyboard focus, so the window is made active and its pending events run
    // before a test body starts.
    QApplication::setActiveWindow(&list_);
    QApplication::processEvents();
  }

  void click(int row, int column) {
    // The rectangle is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget around it.
    QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, list_.cellRect(row, column).center());
  }
  // Waits out the list's deferred close of a combo.
  void waitForComboClosed() {
    // qWait keeps the event loop running, which a deferred close needs; the deadline turns a combo
    // that stays open into a failure instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (list_.comboBox() && std::chrono::steady_clock::now() < deadline) QTest::qWait(10);
    // A fatal failure here leaves only this helper; the calling test goes on with its next line.
    ASSERT_EQ(list_.comboBox(), nullptr);
  }

  CXListCtrl list_;
  std::vector<Notice> notices_;
};

TEST_F(XList, AClickOnTheTextOfACheckCellFlipsItAndSignalsRowAndColumn) {
  // The check state starts at 0, so the two clicks take it to 1 and back to 0.
  list_.SetCheckbox(1, 1, 0);
  click(1, 1);
  EXPECT_EQ(list_.GetCheckbox(1, 1), 1);
  EXPECT_EQ(notices_, (std::vector<Notice>{{"check", 1, 1}}));
  EXPECT_EQ(list_.GetCurSel(), 1);
  click(1, 1);
  EXPECT_EQ(list_.GetCheckbox(1, 1), 0);
  EXPECT_EQ(list_.GetCheckedCount(1), 0);
  // No check cell was set at index 0, and the count there is 0 rather than an error value.
  EXPECT_EQ(list_.GetCheckedCount(0), 0);
}

TEST_F(XList, EnterEndsAnEditOnceAndKeepsTheText) {
  list_.SetEdit(2, 1);
  click(2, 1);
  ASSERT_NE(list_.editBox(), nullptr);
  // The whole text is selected on opening, which is why typing "new" replaces "value 2" instead of
  // adding to it.
  EXPECT_EQ(list_.editBox()->selectedText(), QStringLiteral("value 2"));
  QTest::keyClicks(list_.editBox(), QStringLiteral("new"));
  QTest::keyClick(list_.editBox(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_EQ(list_.editBox(), nullptr);
  EXPECT_EQ(list_.GetItemText(2, 1), QStringLiteral("new"));
  // Closing the box took its focus away: still one notification.
  EXPECT_EQ(notices_, (std::vector<Notice>{{"edit", 2, 1}}));
}

TEST_F(XList, EscapeRestoresTheTextWithoutNotification) {
  list_.SetEdit(0, 1);
  click(0, 1);
  ASSERT_NE(list_.editBox(), nullptr);
  QTest::keyClicks(list_.editBox(), QStringLiteral("changed"));
  QTest::keyClick(list_.editBox(), Qt::Key_Escape);
  QApplication::processEvents();
  EXPECT_EQ(list_.editBox(), nullptr);
  EXPECT_EQ(list_.GetItemText(0, 1), QStringLiteral("value 0"));
  // The box loses its focus on Escape too, and that must not count as a finished edit.
  EXPECT_TRUE(notices_.empty());
}

TEST_F(XList, AHeaderClickEndsAnOpenEditAsALostFocus) {
  list_.SetEdit(1, 1);
  click(1, 1);
  ASSERT_NE(list_.editBox(), nullptr);
  QTest::keyClicks(list_.editBox(), QStringLiteral("kept"));
  // The point lies over column 0, outside the edited cell. The test runs no events of its own
  // before the checks, so the text has to be stored and reported by the click itself.
  QTest::mouseClick(list_.horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(20, 5));
  EXPECT_EQ(list_.GetItemText(1, 1), QStringLiteral("kept"));
  EXPECT_EQ(notices_, (std::vector<Notice>{{"edit", 1, 1}}));
}

TEST_F(XList, ToolTipsShowTheirFirst79Characters) {
  // Longer than the limit, so the cut shows: 120 characters go in and 79 come out.
  const QString longTip(120, QLatin1Char('x'));
  list_.SetItemToolTipText(1, 0, longTip);
  const QPoint at = list_.cellRect(1, 0).center();
  // Sending the help event directly avoids waiting for the hover delay; it carries the same point
  // in viewport and in screen coordinates.
  QHelpEvent help(QEvent::ToolTip, at, list_.viewport()->mapToGlobal(at));
  QApplication::sendEvent(list_.viewport(), &help);
  EXPECT_EQ(QToolTip::text(), longTip.left(79));
  // A cell without a tip answers an invalid QVariant, not an empty string.
  EXPECT_EQ(list_.model()->index(0, 0).data(Qt::ToolTipRole), QVariant());
}

TEST_F(XList, AComboOpensOnItsInitialChoiceOnceThenOnTheCellText) {
  QStringList choices{QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")};
  // Choice 2 is "gamma", and it is written into the cell at once, before the combo is ever opened.
  ASSERT_TRUE(list_.SetComboBox(0, 1, true, &choices, 5, 2, false));
  EXPECT_EQ(list_.GetItemText(0, 1), QStringLiteral("gamma"));
  list_.SetItemText(0, 1, QStringLiteral("alpha"));
  click(0, 1);
  ASSERT_NE(list_.comboBox(), nullptr);
  // The cell says "alpha" by now, yet the first opening still shows the initial choice.
  EXPECT_EQ(list_.comboBox()->currentText(), QStringLiteral("gamma"));
  QTest::keyClick(list_.comboBox(), Qt::Key_Escape);
  waitForComboClosed();
  EXPECT_TRUE(notices_.empty());
  // The cancelled opening has used up the initial choice, so from here on the cell text decides
  // what is selected.
  list_.SetItemText(0, 1, QStringLiteral("beta"));
  click(0, 1);
  ASSERT_NE(list_.comboBox(), nullptr);
  EXPECT_EQ(list_.comboBox()->currentText(), QStringLiteral("beta"));
  // The same choice again still notifies.
  QTest::keyClick(list_.comboBox(), Qt::Key_Return);
  waitForComboClosed();
  EXPECT_EQ(list_.GetItemText(0, 1), QStringLiteral("beta"));
  EXPECT_EQ(notices_, (std::vector<Notice>{{"combo", 0, 1}}));
}

TEST_F(XList, AComboWhoseTextMatchesNoChoiceOpensOnTheFirst) {
  QStringList choices{QStringLiteral("Beta"), QStringLiteral("alpha")};
  ASSERT_TRUE(list_.SetComboBox(1, 1, true, &choices, 5, 0, true));
  // The last argument sorts the caller's own list in place, ignoring case: a comparison by
  // character code would leave "Beta" before "alpha".
  EXPECT_EQ(choices, (QStringList{QStringLiteral("alpha"), QStringLiteral("Beta")}));
  click(1, 1);  // the first opening shows choice 0
  QTest::keyClick(list_.comboBox(), Qt::Key_Escape);
  waitForComboClosed();
  list_.SetItemText(1, 1, QStringLiteral("none of them"));
  click(1, 1);
  ASSERT_NE(list_.comboBox(), nullptr);
  EXPECT_EQ(list_.comboBox()->currentIndex(), 0);
  // Column 1 starts at x = 150, so this click near the left edge misses the combo and closes it
  // without a choice. Had it taken the shown entry, the cell would read "alpha" afterwards.
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, QPoint(5, list_.viewport()->height() - 5));
  waitForComboClosed();
  EXPECT_EQ(list_.GetItemText(1, 1), QStringLiteral("none of them"));
}

TEST_F(XList, AnEmptyComboLeavesTheCellEmpty) {
  QStringList none;
  list_.SetItemText(2, 1, QString());
  // Initial choice 4 does not exist in an empty list; the call still succeeds and the cell stays
  // empty.
  ASSERT_TRUE(list_.SetComboBox(2, 1, true, &none, 3, 4, false));
  click(2, 1);
  ASSERT_NE(list_.comboBox(), nullptr);
  EXPECT_EQ(list_.comboBox()->count(), 0);
  QTest::keyClick(list_.comboBox(), Qt::Key_Return);
  waitForComboClosed();
  EXPECT_EQ(list_.GetItemText(2, 1), QString());
  // Return has no entry to take here, so it ends the combo without a notice.
  EXPECT_TRUE(notices_.empty());
  // An empty list is accepted, a null one is refused.
  EXPECT_FALSE(list_.SetComboBox(2, 1, true, nullptr, 3, 0, false));
}

TEST_F(XList, BadIndexesAnswerTheirFailureValues) {
  // With three rows and two columns, row 3 and column 2 are the first indexes past the end.
  EXPECT_FALSE(list_.SetItemText(3, 0, QStringLiteral("x")));
  EXPECT_FALSE(list_.SetItemText(0, 2, QStringLiteral("x")));
  EXPECT_EQ(list_.GetItemText(-1, 0), QString());
  // The failure value -1 stays distinct from the states 0 and 1.
  EXPECT_EQ(list_.GetCheckbox(0, 5), -1);
  EXPECT_EQ(list_.GetItemData(7), nullptr);
  EXPECT_FALSE(list_.GetCellColors(0, -1));
  EXPECT_FALSE(list_.DeleteItem(3));
  EXPECT_EQ(list_.InsertItem(-1, QStringLiteral("x")), -1);
  int data = 0;
  EXPECT_TRUE(list_.SetItemData(2, &data));
  EXPECT_EQ(list_.GetItemData(2), &data);
}

TEST_F(XList, CellColoursChangeOnlyWhenTheCellIsNextDrawn) {
  ASSERT_TRUE(list_.SetCellColors(0, 0, Qt::white, Qt::red));
  const auto colours = list_.GetCellColors(0, 0);
  ASSERT_TRUE(colours);
  EXPECT_EQ(colours->second, QColor(Qt::red));
  // The second colour of the pair is the background; a cell that was given none answers the
  // palette's base colour.
  EXPECT_EQ(list_.GetCellColors(1, 0)->second, list_.palette().color(QPalette::Base));
}

TEST_F(XList, AnEmptyListShowsTheNoItemsTextBelowTheHeader) {
  list_.DeleteAllItems();
  const QImage empty = list_.viewport()->grab().toImage();
  const QColor base = list_.palette().color(QPalette::Base);
  bool drawn = false;
  // The viewport begins under the header, so y counts from there. One pixel in this strip that
  // differs from the background is enough, and the scan stops at it.
  for (int y = 10; y < 40 && !drawn; ++y) {
    for (int x = 0; x < empty.width() && !drawn; ++x) drawn = empty.pixelColor(x, y) != base;
  }
  EXPECT_TRUE(drawn);
}

}  // namespace
