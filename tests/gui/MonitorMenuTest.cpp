// The monitor list's row menu without a window: the commands each row
// offers, and what they do to real fail files through the copy worker.
#include "FakeBackend.h"
#include "GuiDriver.h"

#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorMenu.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::MonitorMenu;

// Runs the menu with hooks that record what it would have shown or opened, so no dialog or window
// appears. The fail files, hot folder and target are real temporary folders, and commands act on
// the rows in selected_ or, when that is empty, on the row passed in.
class MonitorMenuTest : public testing::Test {
 protected:
  MonitorMenuTest() {
    // The hooks are matched by position. The first answers yes to a question and the second
    // returns chosen_ at the moment of the call, so a test can change the folder, or clear it to
    // act as a cancelled choice.
    menu_.setHooks({[this](const QString& question) {
                      asked_ << question;
                      return true;
                    },
                    [this](const QString&) { return chosen_; },
                    [this](const QString& path) { opened_ << path; },
                    [this](const QString& text) { statuses_ << text; },
                    [](const QString&) { return QString(); },
                    [this](const QString& text) { messages_ << text; },
                    [this](const QString& address) { help_ << address; }});
  }

  // A line of the failed log: its fail file, its hot folder and its reason.
  void failedLine(const QString& name, const QString& reason) {
    // The fail file is in column 4 and the reason in column 5. Search results have these two the
    // other way round and name their list in column 7, so the menu has to read the columns by
    // view.
    list_.insertLogLine({QStringLiteral("01.12.26 14:00:00"), QStringLiteral("P1"), name, hot_.path() + u'/',
                         fails_.filePath(name), reason, QString()});
  }
  void searchResult(const QString& name, const QString& list) {
    QStringList fields{QStringLiteral("01.12.26 14:00:00"), QStringLiteral("P1"), name, hot_.path() + u'/',
                       QStringLiteral("broken"), fails_.filePath(name), QString(), list};
    list_.insertLogLine(fields);
  }
  // Copies run on a worker, so a test has to wait until it is idle before it looks at files or
  // messages.
  bool copied() { return guitest::eventuallyWithEvents([&] { return !menu_.fileCopies().busy(); }); }

  QTemporaryDir fails_, hot_, target_;
  gui::MonitorList list_{gui::viewFailed};
  guitest::FakeBackend backend_;
  std::vector<int> selected_;
  int rebuilds_ = 0;
  // Takes references to list_ and backend_ and reads selected_ through a callback, so these are
  // declared first.
  MonitorMenu menu_{list_, backend_, {[this] { return selected_; }, [](FileId) {}, [this] { ++rebuilds_; }}};
  QString chosen_ = target_.path();
  QStringList asked_, opened_, statuses_, messages_, help_;
};

TEST_F(MonitorMenuTest, EachViewOffersItsCommands) {
  using C = MonitorMenu;
  failedLine(QStringLiteral("a.pdf"), QStringLiteral("Error 61: Rename Rules do not match filename"));
  failedLine(QStringLiteral("b.pdf"), QString());
  EXPECT_EQ(menu_.menuFor(0), (std::vector{C::commandDescribeError, C::commandExtract, C::commandReinsert,
                                           C::commandExplore, C::commandOpen}));
  EXPECT_EQ(menu_.menuFor(1), (std::vector{C::commandExtract, C::commandReinsert, C::commandExplore, C::commandOpen}))
      << "without an error there is none to describe";
  EXPECT_TRUE(menu_.menuFor(2).empty()) << "below the rows";
  EXPECT_TRUE(menu_.menuFor(-1).empty());
  // The reset empties the rows, so row 0 no longer exists and has no commands even with the
  // backend running.
  list_.reset(gui::viewWaiting);
  backend_.running = true;
  EXPECT_TRUE(menu_.menuFor(0).empty());
  list_.reset(gui::viewSearch);
  searchResult(QStringLiteral("a.pdf"), QStringLiteral("Failed"));
  searchResult(QStringLiteral("c.pdf"), QStringLiteral("Finished"));
  EXPECT_EQ(menu_.menuFor(0), (std::vector{C::commandDescribeError, C::commandExtract, C::commandReinsert,
                                           C::commandExplore, C::commandOpen}))
      << "a failed result acts as its line in the Failed view";
  EXPECT_TRUE(menu_.menuFor(1).empty()) << "nothing to do on a finished line";
  // Row 1 is a finished result and row 0 a failed one, so no single list describes the selection
  // and the answer is empty.
  selected_ = {1, 0};
  EXPECT_TRUE(menu_.searchListOf(0).isEmpty()) << "results of two lists";
  selected_ = {0};
  EXPECT_EQ(menu_.searchListOf(1), QStringLiteral("Failed")) << "the selection decides, not the click";
}

TEST_F(MonitorMenuTest, FailFilesAreExtractedAndReinsertedOnTheWorker) {
  testsupport::writeFile(fails_.filePath(QStringLiteral("a.pdf")), "a");
  testsupport::writeFile(fails_.filePath(QStringLiteral("b.pdf")), "b");
  // Puts a file of the same name in the hot folder beforehand, so that the reinsert of b.pdf must
  // fail while a.pdf goes through.
  testsupport::writeFile(hot_.filePath(QStringLiteral("b.pdf")), "already back");
  failedLine(QStringLiteral("a.pdf"), QStringLiteral("broken"));
  failedLine(QStringLiteral("b.pdf"), QStringLiteral("broken"));
  selected_ = {1, 0};
  menu_.runCommand(MonitorMenu::commandExtract, 0);
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("a.pdf"))), QByteArray("a"));
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("b.pdf"))), QByteArray("b"));
  // Extracting copied the files and left them in the fail folder, which is why they can still be
  // moved back now.
  menu_.runCommand(MonitorMenu::commandReinsert, 0);
  ASSERT_TRUE(copied());
  EXPECT_EQ(testsupport::readFile(hot_.filePath(QStringLiteral("a.pdf"))), QByteArray("a"));
  EXPECT_FALSE(QFile::exists(fails_.filePath(QStringLiteral("a.pdf"))));
  EXPECT_EQ(testsupport::readFile(hot_.filePath(QStringLiteral("b.pdf"))), QByteArray("already back"));
  EXPECT_TRUE(QFile::exists(fails_.filePath(QStringLiteral("b.pdf")))) << "a file not moved stays where it was";
  // Each command reports once, counting what succeeded: two copies, then one move. The refused
  // file appears in messages_ instead.
  EXPECT_EQ(statuses_, (QStringList{"2 files copied", "1 files moved"}));
  EXPECT_EQ(messages_,
            QStringList{QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false")});
  chosen_.clear();
  menu_.runCommand(MonitorMenu::commandExtract, 0);
  EXPECT_FALSE(menu_.fileCopies().busy()) << "no folder chosen: nothing copied";
  EXPECT_EQ(statuses_.size(), 2);
}

TEST_F(MonitorMenuTest, ExploreOpensTheFailFolderAndDescribeTheErrorsHelp) {
  // Nothing is selected and no such file is created on disk. The commands fall back to the clicked
  // row, and the hooks just record the paths.
  failedLine(QStringLiteral("a.pdf"), QStringLiteral("Error 61: Rename Rules do not match filename"));
  menu_.runCommand(MonitorMenu::commandExplore, 0);
  menu_.runCommand(MonitorMenu::commandOpen, 0);
  EXPECT_EQ(opened_, (QStringList{fails_.path(), fails_.filePath(QStringLiteral("a.pdf"))}));
  menu_.runCommand(MonitorMenu::commandDescribeError, 0);
  ASSERT_EQ(help_.size(), 1);
  // The number is taken from the reason text: "Error 61: ..." leads to the anchor "#61".
  EXPECT_TRUE(help_.front().endsWith(QStringLiteral("#61"))) << help_.front().toStdString();
  menu_.runCommand(MonitorMenu::commandDelete, 0);
  EXPECT_TRUE(asked_.isEmpty()) << "a command the row does not offer does nothing";
}

}  // namespace
