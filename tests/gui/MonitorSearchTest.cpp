// The monitor's search on its worker's side: the rows that hold the text,
// list by list in order, up to the log size, and a stop between lines.
#include "gui/monitor/MonitorSearch.h"

#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <atomic>
#include <stop_token>

#include <gtest/gtest.h>

namespace {

using gui::MonitorSearchInput;
using gui::MonitorSearchResult;

// Gives each test its own temporary folder with two logs, and an input whose rows hold "alpha"
// three times in differing case: once among the active rows and once in each log. The tests change
// input_ before calling search().
class MonitorSearchTest : public testing::Test {
 protected:
  MonitorSearchTest() {
    testsupport::writeFile(finished(), "2026 12/01 14:00:01\tP1\tAlpha-done.pdf\t/in/\tMoved\tOK\r\n"
                                       "2026 12/01 14:00:02\tP1\tbeta.pdf\t/in/\tMoved\tOK\r\n");
    // A failed line carries one column more than a finished one: the fail file comes before the
    // reason. The expected rows show the reason first, so the search has to swap the two.
    testsupport::writeFile(failed(), "2026 12/01 14:00:03\tP2\talpha-bad.pdf\t/in/\t/fail/alpha-bad.pdf\tbroken\t\r\n");
    input_.needle = QStringLiteral("alpha");
    input_.capacity = 10;
    input_.activeRows = {QStringLiteral("2026 12/01 14:00:00 \tP1\tALPHA.pdf\t/in/\tReady\t\t"),
                         QStringLiteral("2026 12/01 14:00:00 \tP1\tgamma.pdf\t/in/\tReady\t\t")};
    input_.logPaths = {finished(), failed()};
  }

  QString finished() const { return folder_.filePath(QStringLiteral("finished.log")); }
  QString failed() const { return folder_.filePath(QStringLiteral("failed.log")); }

  // The token and the flag are both set before the search begins, so a stopped run is stopped from
  // its first step and the result doesn't depend on timing.
  MonitorSearchResult search(bool stopped = false) {
    std::stop_source stop;
    if (stopped) stop.request_stop();
    const std::atomic<bool> flag{stopped};
    return gui::searchMonitorLists(input_, dialogs::DialogWork(stop.get_token(), flag, {}));
  }
  // Joins file name, status and list name into one string per row. It reads up to index 7, so a
  // row needs at least eight columns.
  static QStringList shown(const MonitorSearchResult& result) {
    QStringList rows;
    for (const QStringList& row : result.rows) rows << row[2] + u'@' + row[4] + u'@' + row[7];
    return rows;
  }

  QTemporaryDir folder_;
  MonitorSearchInput input_;
};

TEST_F(MonitorSearchTest, FindsTheTextInEveryListInOrderWhateverItsCase) {
  const MonitorSearchResult result = search();
  EXPECT_EQ(shown(result), (QStringList{"ALPHA.pdf@Ready@Active", "Alpha-done.pdf@Moved@Finished",
                                        "alpha-bad.pdf@broken@Failed"}))
      << "a failed line's reason comes before its fail file";
  EXPECT_FALSE(result.full);
  ASSERT_EQ(result.rows.front().size(), 8);
}

TEST_F(MonitorSearchTest, AResultFullBeforeEveryRowWasReadSaysSo) {
  struct Case {
    const char* name;
    std::size_t capacity;
    QString needle;
    int rows;
    bool full;
  };
  // Three of the five rows match. With room for three, the last match is also the last line of the
  // last log, so nothing is left unread and full stays false; with room for two, that line is
  // still to come and full is true.
  const Case cases[] = {
      {"more matches than room", 2, QStringLiteral("alpha"), 2, true},
      {"filled by the last row read", 3, QStringLiteral("alpha"), 3, false},
      {"full with rows still unread", 1, QStringLiteral("alpha"), 1, true},
      {"nothing found", 1, QStringLiteral("delta"), 0, false},
  };
  for (const Case& c : cases) {
    input_.capacity = c.capacity;
    input_.needle = c.needle;
    const MonitorSearchResult result = search();
    EXPECT_EQ(int(result.rows.size()), c.rows) << c.name;
    EXPECT_EQ(result.full, c.full) << c.name;
    EXPECT_EQ(result.capacity, c.capacity) << c.name;
  }
}

TEST_F(MonitorSearchTest, AStopEndsTheSearchBeforeTheLogsAreRead) {
  // The active rows are already in memory and are still searched after a stop, so their one match
  // is returned; neither log adds a row.
  EXPECT_EQ(shown(search(true)), QStringList{"ALPHA.pdf@Ready@Active"});
}

}  // namespace
