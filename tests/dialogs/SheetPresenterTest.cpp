// The sheet's rules without widgets: a page vetoes its leaving, OK runs the
// active page's kill-active and then the stored pages in add order.
#include "app/CWException.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using dialogs::ControlKind;

// All pages of a test write to one list, which shows the order of calls across them. The list is
// held by reference and must outlive the pages.
struct TracePage : dialogs::CToolTipPage {
  TracePage(int id, QStringList& trace, std::function<bool()> leave = [] { return true; })
      : CToolTipPage(id, QStringLiteral("Page %1").arg(id), {{1000 + id, ControlKind::edit, {}}}),
        trace_(trace), leave_(std::move(leave)) {}
  void onInit() override { trace_ << QStringLiteral("init %1").arg(pageId()); }
  // The trace is written before leave_ runs, so a refused or throwing attempt is recorded too.
  bool onKillActive() override {
    trace_ << QStringLiteral("leave %1").arg(pageId());
    return leave_();
  }
  void onOK() override { trace_ << QStringLiteral("ok %1").arg(pageId()); }
  QStringList& trace_;
  std::function<bool()> leave_;
};

// The sheet can itself be the first page, and traces only its onOK.
struct Sheet : dialogs::CToolTipSheetPage {
  Sheet(QStringList& trace, bool hideSelf)
      : CToolTipSheetPage(QStringLiteral("Sheet"), 100, {{1100, ControlKind::edit, {}}}, hideSelf), trace_(trace) {}
  void onOK() override { trace_ << QStringLiteral("ok sheet"); }
  QStringList& trace_;
};

// The sheet's own page takes index 0, so start page 2 is `second`. Activating 0 leaves it, and
// confirm then stores the sheet and `second`. The pages `first` and `never` were not shown, so
// they are neither initialised nor stored.
TEST(SheetPresenter, OkLeavesTheActivePageThenStoresEveryShownPageInAddOrder) {
  QStringList trace;
  Sheet sheet(trace, false);
  TracePage first(1, trace), second(2, trace), never(3, trace);
  sheet.addPage(first);
  sheet.addPage(second);
  sheet.addPage(never);
  sheet.setStartPage(2);
  sheet.begin();
  EXPECT_EQ(sheet.activePage(), 2);
  EXPECT_EQ(sheet.pages().front()->title(), QStringLiteral("General"));
  ASSERT_TRUE(sheet.activate(0));
  ASSERT_TRUE(sheet.confirm());
  EXPECT_EQ(trace, QStringList({"init 2", "leave 2", "ok sheet", "ok 2"}));
}

TEST(SheetPresenter, APageThatRefusesOrThrowsStaysActive) {
  QStringList trace;
  Sheet sheet(trace, true);
  bool refuse = true;
  // The flag is captured by reference, so clearing it later lets the page go.
  TracePage refusing(1, trace, [&] { return !refuse; });
  TracePage throwing(2, trace, [] () -> bool { throwCode(1002, "Enter a name"); });
  TracePage other(3, trace);
  sheet.addPage(refusing);
  sheet.addPage(throwing);
  sheet.addPage(other);
  sheet.begin();
  ASSERT_EQ(sheet.pages().size(), 3U) << "a hidden sheet page shows only its extra pages";
  EXPECT_FALSE(sheet.activate(2));
  EXPECT_FALSE(sheet.confirm());
  EXPECT_EQ(sheet.activePage(), 0);
  refuse = false;
  // Page 1 is now active and throws when left. The exception passes through activate, and the
  // active index must still be 1 afterwards, so it may change only once the page has agreed.
  ASSERT_TRUE(sheet.activate(1));
  try {
    sheet.activate(2);
    FAIL() << "the page's exception reaches the form";
  } catch (const CWException& error) {
    EXPECT_EQ(error.code(), 1002);
  }
  EXPECT_EQ(sheet.activePage(), 1);
}

// Eleven extra pages and the sheet's own make 12. The refused one must leave that count unchanged.
TEST(SheetPresenter, TakesAtMostElevenExtraPages) {
  QStringList trace;
  Sheet sheet(trace, false);
  std::vector<std::unique_ptr<TracePage>> pages;
  for (int i = 0; i < 12; ++i) pages.push_back(std::make_unique<TracePage>(i, trace));
  for (int i = 0; i < 11; ++i) sheet.addPage(*pages[std::size_t(i)]);
  EXPECT_THROW(sheet.addPage(*pages.back()), std::length_error);
  EXPECT_EQ(sheet.pages().size(), 12U);
}

}  // namespace
