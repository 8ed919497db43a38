// The nested splitter: hiding and showing panes, views per pane, and the
// pane sizes in the profile.
#include "controls/ST_SplitterWnd.h"

#include "platform/IniProfile.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using controls::ST_SplitterWnd;

namespace {

class Splitter : public testing::Test {
 protected:
  QString entry(const QString& key) const { return profile_.getString(QStringLiteral("SplitterWnd"), key); }

  // A shown splitter whose panes together are `width` pixels wide.
  ST_SplitterWnd* shownSplitter(int width) {
    // The caller owns the splitter, which has no parent. The handle's width is added to the size
    // so that the panes share exactly `width`, and the events are processed so that the layout is
    // done before sizes are read.
    auto* splitter = new ST_SplitterWnd(0, profile_, true);
    splitter->addView(0, new QLabel(QStringLiteral("left")));
    splitter->addView(1, new QLabel(QStringLiteral("right")));
    splitter->resize(width + splitter->handleWidth(), 200);
    splitter->show();
    QApplication::processEvents();
    return splitter;
  }

  // Must stay above profile_, whose path is built from it; members are initialised in order of
  // declaration.
  QTemporaryDir folder_;
  platform::IniProfile profile_{folder_.filePath(QStringLiteral("Vandrel.ini"))};
};

TEST_F(Splitter, AHiddenPaneSavesTheSizesRememberedBeforeHiding) {
  ST_SplitterWnd* splitter = shownSplitter(400);
  splitter->setSizes({120, 280});
  QApplication::processEvents();
  splitter->togglePane(1);
  QApplication::processEvents();
  EXPECT_TRUE(splitter->isPaneHidden(1));
  // The destructor writes the entry, so the profile is read only afterwards. It must hold 120 280,
  // not the sizes while pane 1 was hidden.
  delete splitter;
  EXPECT_EQ(entry(QStringLiteral("Panes_0")), QStringLiteral("120 280"));
}

TEST_F(Splitter, APaneHiddenBeforeTheFirstLayoutSavesTheSizesOfThatLayout) {
  auto* splitter = new ST_SplitterWnd(0, profile_, true);
  splitter->addView(0, new QLabel(QStringLiteral("left")));
  splitter->addView(1, new QLabel(QStringLiteral("right")));
  // At this point nothing has been laid out, so there are no real sizes to remember yet.
  splitter->togglePane(1);
  EXPECT_TRUE(splitter->isPaneHidden(1));
  splitter->resize(400 + splitter->handleWidth(), 200);
  splitter->show();
  QApplication::processEvents();
  EXPECT_FALSE(splitter->widget(1)->isVisible());
  // The remaining pane takes up the handle's width too, which leaves no gap where the handle was.
  EXPECT_EQ(splitter->widget(0)->width(), 400 + splitter->handleWidth());
  delete splitter;
  const QStringList sizes = entry(QStringLiteral("Panes_0")).split(u' ');
  ASSERT_EQ(sizes.size(), 2);
  EXPECT_GE(sizes[0].toInt(), 10);
  EXPECT_GE(sizes[1].toInt(), 10);
  EXPECT_EQ(sizes[0].toInt() + sizes[1].toInt(), 400) << "both panes as they were laid out";
}

TEST_F(Splitter, TogglingTheOtherPaneWhileOneIsHiddenChangesNothing) {
  const std::unique_ptr<ST_SplitterWnd> splitter(shownSplitter(400));
  splitter->togglePane(0);
  // Ignored because pane 0 is already hidden; otherwise both panes would be gone.
  splitter->togglePane(1);
  EXPECT_TRUE(splitter->isPaneHidden(0));
  EXPECT_FALSE(splitter->isPaneHidden(1));
  splitter->togglePane(0);
  EXPECT_FALSE(splitter->isPaneHidden(0));
  EXPECT_TRUE(splitter->widget(0)->isVisible()) << "pane 0 is back in its old place";
}

TEST_F(Splitter, RestoreRaisesSizesBelowTheMinimum) {
  profile_.writeString(QStringLiteral("SplitterWnd"), QStringLiteral("Panes_0"), QStringLiteral("5 300"));
  // 310 is the sum after the correction, 10 + 300. With another width the splitter would share out
  // the difference and the sizes would not match.
  const std::unique_ptr<ST_SplitterWnd> splitter(shownSplitter(310));
  splitter->restorePaneSizes();
  QApplication::processEvents();
  EXPECT_EQ(splitter->sizes(), QList<int>({10, 300}));
}

TEST_F(Splitter, NestedSplittersAreNumberedOnAndSaveTheirOwnEntries) {
  {
    // The inner block ends the outer splitter's life, and its nested ones go with it. Each writes
    // its sizes then, so the entries are checked after the block.
    ST_SplitterWnd outer(0, profile_, false);
    ST_SplitterWnd* middle = outer.addSubDivision(1, true);
    ST_SplitterWnd* inner = middle->addSubDivision(1, true);
    EXPECT_EQ(middle->number(), 1);
    EXPECT_EQ(inner->number(), 2);
  }
  for (const char* name : {"Panes_0", "Panes_1", "Panes_2"}) {
    EXPECT_FALSE(entry(QString::fromLatin1(name)).isEmpty()) << name;
  }
}

TEST_F(Splitter, SwitchViewCyclesThroughThePaneAndIgnoresUnknownViews) {
  ST_SplitterWnd splitter(0, profile_, true);
  auto* first = new QLabel;
  auto* second = new QLabel;
  EXPECT_EQ(splitter.addView(1, first), 0);
  EXPECT_EQ(splitter.addView(1, second), 1);
  // Adding a view makes it the current one.
  EXPECT_EQ(splitter.currentView(1), second);
  // -1 moves to the next view and wraps round: from the second of two to the first, then back.
  // Index 5 does not exist and leaves the current view as it is.
  splitter.switchView(1, -1);
  EXPECT_EQ(splitter.currentView(1), first);
  splitter.switchView(1, -1);
  EXPECT_EQ(splitter.currentView(1), second);
  splitter.switchView(1, 5);
  EXPECT_EQ(splitter.currentView(1), second);
  splitter.switchView(0, 1);  // a pane without views
  EXPECT_EQ(splitter.currentView(0), nullptr);
}

}  // namespace
