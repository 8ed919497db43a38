// The page list of the split action and the names of its pages.
#include "actions/split/SplitPageList.h"

#include <gtest/gtest.h>

namespace {

using actions::pageListFromItemCode;

struct ListCase {
  const char* itemCode;
  int pdfPages;
  std::vector<int> pages;
};

TEST(SplitPageList, ItemCodesGiveTheirPages) {
  const std::vector<ListCase> cases{
      {"12-15", 4, {12, 13, 14, 15}},
      {"12-15", 3, {12, 13, 14, 15}},  // one more than pages: refused by the caller
      {"7", 3, {7, 8, 9}},
      {"0", 2, {1, 2}},
      {"3,9,4", 3, {3, 9, 4}},
      {"3,,x", 3, {3, 0, 0}},
      {"1-1000000000", 2, {1, 2, 3}},  // built only as far as needed to refuse it
      {"5-5", 3, {5}},
      // The numbers on either side of the separator, wherever the code starts.
      {"job_1-3.pdf", 3, {1, 2, 3}},
      {"AB12_7 - 9 x", 3, {7, 8, 9}},
  };
  for (const auto& c : cases) {
    const auto result = pageListFromItemCode(QString::fromLatin1(c.itemCode), QLatin1Char('-'), c.pdfPages);
    EXPECT_FALSE(result.badRange) << c.itemCode;
    EXPECT_EQ(result.pages, c.pages) << c.itemCode;
  }
}

TEST(SplitPageList, BackwardOrNonPositiveRangesAreRefused) {
  for (const char* code : {"15-12", "0-3", "-2-4", "my-job_2-4.pdf", "12-x"}) {
    const auto result = pageListFromItemCode(QString::fromLatin1(code), QLatin1Char('-'), 4);
    EXPECT_TRUE(result.badRange) << code;
  }
  const auto result = pageListFromItemCode(QStringLiteral("15-12"), QLatin1Char('-'), 4);
  EXPECT_EQ(result.first, 15);
  EXPECT_EQ(result.last, 12);
  // Without a separator a range is read as its first number.
  EXPECT_EQ(pageListFromItemCode(QStringLiteral("4-9"), QChar(), 2).pages, (std::vector<int>{4, 5}));
}

TEST(SplitPageList, PageNamesArePaddedAndPlaced) {
  EXPECT_EQ(actions::pageNumberText(7, 3), QStringLiteral("007"));
  EXPECT_EQ(actions::pageNumberText(12, 0), QStringLiteral("12"));
  EXPECT_EQ(actions::pageNumberText(12345, 4), QStringLiteral("12345"));
  EXPECT_EQ(actions::replacedPageName(QStringLiteral("job_12-15.pdf"), 4, 8, QStringLiteral("0013")),
            QStringLiteral("job_0013.pdf"));
  EXPECT_EQ(actions::insertedPageName(QStringLiteral("job.pdf"), 3, QStringLiteral("_0001")),
            QStringLiteral("job_0001.pdf"));
}

}  // namespace
