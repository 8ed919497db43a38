// What the monitor list's views show, without a window: Clear's questions
// and what each answer clears, the log views read again only when a log
// changed, and a search's input and cut result.
#include "FakeBackend.h"

#include "gui/monitor/MonitorFeed.h"

#include <gtest/gtest.h>

namespace {

using gui::MonitorFeed;

// Stands in for the two logs, 0 and 1, which index the arrays below. Each clearing call leaves a
// word in `cleared`, so a test can compare both what was cleared and in which order.
class LogBackend : public guitest::FakeBackend {
 public:
  std::vector<QStringList> logLines(int log) override { return lines[std::size_t(log)]; }
  // Reading the flag also resets it: a change set once is reported as true to the first caller and
  // as false to the next, until a test sets it again.
  bool takeLogChanged(int log) override { return std::exchange(changed[std::size_t(log)], false); }
  void clearLog(int log) override { cleared << QStringLiteral("log %1").arg(log); }
  void clearFilesInWork() override { cleared << QStringLiteral("files in work"); }
  void clearWaitingFiles() override { cleared << QStringLiteral("waiting"); }
  int clearProgramLogsAndTemp() override {
    cleared << QStringLiteral("program logs");
    return 0;
  }
  QString logPath(int log) override { return QStringLiteral("/logs/%1.log").arg(log); }
  // Small on purpose of being recognisable: the same 3 comes back in the search input's capacity.
  std::size_t logCapacity() override { return 3; }

  std::array<std::vector<QStringList>, 2> lines;
  std::array<bool, 2> changed{};
  QStringList cleared;
};

class MonitorFeedTest : public testing::Test {
 protected:
  // The callbacks write to told_ in the order they are called, so one list comparison checks the
  // sequence too. The hooks are filled in after feed_ is built from hooks_, so the tests depend on
  // the feed using this very object later and not a copy taken at construction.
  MonitorFeedTest()
      : feed_(list_, backend_, hooks_,
              {[this] {
                 told_ << QStringLiteral("rebuild");
                 rebuild();
               },
               [this] { told_ << QStringLiteral("sort"); }, [this] { return std::pair{0, int(list_.size())}; },
               [this] { told_ << QStringLiteral("stop search"); }}) {
    hooks_.askYesNo = [this](const QString& question) {
      asked_ << question;
      return yes_;
    };
    hooks_.message = [this](const QString& text) { messages_ << text; };
    hooks_.askText = [this](const QString& title) {
      asked_ << title;
      return searchText_;
    };
  }

  // What the window does on a rebuild: the view's rows read again.
  void rebuild() {
    // Passing the current view back keeps it while the rows start over. The log test relies on
    // this: after 2 rows and a rebuild it expects 3, not 2 + 3 = 5.
    list_.reset(list_.view());
    feed_.fill({});
  }
  // Seven columns, the last two empty; the search case appends "Failed" as an eighth.
  static QStringList line(const char* project, const char* name) {
    return {QStringLiteral("2026-12-16 10:00:00"), QString::fromUtf8(project), QString::fromUtf8(name),
            QStringLiteral("/in/"), QStringLiteral("/fail/"), QString(), QString()};
  }

  LogBackend backend_;
  gui::MonitorList list_;
  gui::MonitorMenu::Hooks hooks_;
  bool yes_ = false;
  QString searchText_;
  QStringList asked_, messages_, told_;
  // Declared last because members are built in declaration order: the list, backend, hooks and
  // told_ exist before the feed gets them, and outlive it on destruction.
  MonitorFeed feed_;
};

TEST_F(MonitorFeedTest, ClearAsksAboutTheShownListAndClearsOnlyItAfterYes) {
  struct Case {
    const char* name;
    int view;
    bool all;
    QString question;
    QStringList cleared;
  };
  // The last two cases share viewFailed and differ only in `all`, which shows that the flag
  // overrides the view. The order inside `cleared` counts, as string lists compare element by
  // element.
  const Case cases[] = {
      {"active", gui::viewActive, false, "Delete all files permanently?", {"files in work"}},
      {"waiting", gui::viewWaiting, false, "Delete all files waiting for statuscode permanently?", {"waiting"}},
      {"finished", gui::viewFinished, false, "Clear Finished Log?", {"log 0"}},
      {"failed", gui::viewFailed, false, "Clear Failed Log?", {"log 1"}},
      {"all", gui::viewFailed, true, "Delete all file lists permanently?",
       {"files in work", "waiting", "log 0", "log 1", "program logs"}},
  };
  for (const Case& c : cases) {
    list_.reset(c.view);
    // No comes first and must leave `cleared` and told_ empty, though the question is still asked
    // exactly once.
    for (const bool answer : {false, true}) {
      yes_ = answer;
      asked_.clear();
      told_.clear();
      backend_.cleared.clear();
      feed_.clear(c.all);
      EXPECT_EQ(asked_, QStringList{c.question}) << c.name;
      EXPECT_EQ(backend_.cleared, answer ? c.cleared : QStringList{}) << c.name << " " << answer;
      EXPECT_EQ(told_, answer ? QStringList({"stop search", "rebuild"}) : QStringList{})
          << c.name << ": the search stops before the rows go, and the list is read again after";
    }
  }
  list_.reset(gui::viewSearch);
  // A row is needed here, or the size of 0 checked after the clear would prove nothing.
  list_.insertLogLine(line("P1", "a.pdf") << QStringLiteral("Failed"));
  asked_.clear();
  told_.clear();
  backend_.cleared.clear();
  feed_.clear(false);
  EXPECT_TRUE(asked_.isEmpty()) << "the search result goes without asking";
  EXPECT_TRUE(backend_.cleared.isEmpty()) << "the logs stay";
  EXPECT_EQ(list_.size(), 0u);
  EXPECT_EQ(told_, QStringList{"stop search"});
}

TEST_F(MonitorFeedTest, ALogViewIsReadAgainOnlyWhenItsLogChanged) {
  backend_.lines[0] = {line("P2", "b.pdf"), line("P1", "a.pdf")};
  list_.reset(gui::viewFinished);
  // Set before the fill to show that filling takes the flag; otherwise the refresh that follows
  // would rebuild once more for lines already read.
  backend_.changed[0] = true;
  EXPECT_FALSE(feed_.fill({}).has_value());
  EXPECT_EQ(list_.size(), 2u);
  EXPECT_FALSE(backend_.changed[0]) << "what was read is no longer news";
  // refresh() returns true with or without a change, so told_ is what tells the two apart.
  EXPECT_TRUE(feed_.refresh());
  EXPECT_TRUE(told_.isEmpty());
  backend_.lines[0].push_back(line("P3", "c.pdf"));
  backend_.changed[0] = true;
  EXPECT_TRUE(feed_.refresh());
  EXPECT_EQ(told_, QStringList{"rebuild"});
  EXPECT_EQ(list_.size(), 3u);

}

TEST_F(MonitorFeedTest, ASearchAsksItsTextAndItsCutResultIsTold) {
  list_.reset(gui::viewActive);
  // searchText_ is still empty, so an empty result alone could also come from a question; asked_
  // settles it.
  EXPECT_TRUE(feed_.askSearchText().isEmpty());
  EXPECT_TRUE(asked_.isEmpty()) << "only the Search view asks";
  list_.reset(gui::viewSearch);
  // Both are switched on so that finding them off after the fill means the search did it.
  list_.settings().grouping = true;
  list_.settings().filterBySelection = true;
  // The capital letter matters: the needle is expected in lower case, "alpha".
  searchText_ = QStringLiteral("Alpha");
  const QString text = feed_.askSearchText();
  EXPECT_EQ(asked_, QStringList{"Text to search for"});
  const std::optional<gui::MonitorSearchInput> input = feed_.fill(text);
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(input->needle, QStringLiteral("alpha"));
  EXPECT_EQ(input->capacity, 3u);
  EXPECT_EQ(input->logPaths[0], QStringLiteral("/logs/0.log"));
  EXPECT_EQ(input->logPaths[1], QStringLiteral("/logs/1.log"));
  EXPECT_FALSE(list_.settings().grouping);
  EXPECT_FALSE(list_.settings().filterBySelection);
  EXPECT_FALSE(feed_.fill({}).has_value()) << "cancelled: no search";

  // The second value says whether the result was cut, and only true brings a message; the third,
  // 3, is the number that message ends with.
  feed_.tellIfCut({{}, false, 3});
  EXPECT_TRUE(messages_.isEmpty());
  feed_.tellIfCut({{}, true, 3});
  ASSERT_EQ(messages_.size(), 1);
  EXPECT_TRUE(messages_[0].startsWith(QStringLiteral("Not all found items are shown in window")));
  EXPECT_TRUE(messages_[0].endsWith(QStringLiteral("current value is 3")));
}

}  // namespace
