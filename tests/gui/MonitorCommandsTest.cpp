// The monitor list in the real window over the real engine: the row menus
// and their commands on real temporary files of files in work.
#include "GuiDriver.h"

#include "engine/EngineServices.h"
#include "engine/processing/ProcessingSettings.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/CFileLogWnd.h"
#include "model/ActiveFiles.h"
#include "model/File.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace {

using gui::CFileLogWnd;

class MonitorCommands : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver_.waitUntilLoaded());
    temp_ = processingSettings().tempFolder;
    ASSERT_FALSE(temp_.isEmpty());
    QDir().mkpath(temp_);
    monitor().setHooks({[this](const QString& question) {
                          questions_ << question;
                          return answer_;
                        },
                        [this](const QString&) { return target_.path(); },
                        [this](const QString& path) { opened_ << path; },
                        [this](const QString& text) { statuses_ << text; }});
  }

  CFileLogWnd& monitor() { return driver_.frame().monitorList(); }
  ActiveFiles& filesInWork() { return driver_.engine()->services().flowModel.activeFiles(); }

  // A file in work with its temporary copy, shown as code 4 shows it.
  File* inWork(const QString& name, int state, int second) {
    auto made = std::make_unique<File>();
    made->name = name;
    made->folder = home_ + QStringLiteral("/demo/In/");
    made->projectCode = QStringLiteral("P1");
    made->tempName = QDir(temp_).filePath(name);
    made->created = SystemTime{2026, 12, 1, 14, 0, 0, std::uint16_t(second), 0};
    made->setState(state);
    testsupport::writeFile(made->tempName, name.toUtf8());
    File* file = nullptr;
    {
      const ActiveFilesLock lock = filesInWork().lock();
      file = &filesInWork().append(std::move(made));
    }
    monitor().insertFile(file);
    return file;
  }

  int rowOf(const File* file) { return int(monitor().rows().indexOf(file)); }
  void select(std::initializer_list<const File*> files) {
    monitor().clearSelection();
    for (const File* file : files) {
      monitor().selectionModel()->select(monitor().model()->index(rowOf(file), 0),
                                         QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
  }

  QTemporaryDir folder_;
  QString home_ = guitest::demoHome(folder_);
  guitest::GuiDriver driver_{home_, QStringLiteral("demo/In")};
  QTemporaryDir target_;
  QString temp_;
  bool answer_ = true;
  QStringList questions_, opened_, statuses_;
};

TEST_F(MonitorCommands, ActivateFromWaitMakesWaitingFilesReady) {
  File* waiting = inWork(QStringLiteral("a.pdf"), fileWaiting, 1);
  File* ready = inWork(QStringLiteral("b.pdf"), fileReady, 2);
  const auto offered = monitor().menuFor(rowOf(waiting));
  EXPECT_NE(std::find(offered.begin(), offered.end(), CFileLogWnd::commandActivate), offered.end());
  const auto notOffered = monitor().menuFor(rowOf(ready));
  EXPECT_EQ(std::find(notOffered.begin(), notOffered.end(), CFileLogWnd::commandActivate), notOffered.end());
  select({waiting, ready});
  monitor().runCommand(CFileLogWnd::commandActivate, rowOf(waiting));
  EXPECT_EQ(waiting->state(), fileReady);
  EXPECT_EQ(ready->state(), fileReady);
}

TEST_F(MonitorCommands, ExtractCopiesTheTemporaryCopiesAndOpenOpensOne) {
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  File* b = inWork(QStringLiteral("b.pdf"), fileWaiting, 2);
  select({a, b});
  monitor().runCommand(CFileLogWnd::commandExtract, rowOf(a));
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("a.pdf"))), QByteArray("a.pdf"));
  EXPECT_EQ(testsupport::readFile(target_.filePath(QStringLiteral("b.pdf"))), QByteArray("b.pdf"));
  EXPECT_EQ(statuses_, QStringList{QStringLiteral("2 files copied")});
  EXPECT_EQ(filesInWork().size(), 2u) << "extracting leaves the files in work";
  monitor().runCommand(CFileLogWnd::commandOpen, rowOf(b));
  EXPECT_EQ(opened_, QStringList{b->tempName});
}

TEST_F(MonitorCommands, DeleteAsksAndTakesFilesCopiesAndRowsAway) {
  File* a = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  File* b = inWork(QStringLiteral("b.pdf"), fileWaiting, 2);
  File* kept = inWork(QStringLiteral("c.pdf"), fileReady, 3);
  const QString copyOfA = a->tempName, copyOfB = b->tempName;
  select({a, b});
  answer_ = false;
  monitor().runCommand(CFileLogWnd::commandDelete, rowOf(a));
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete a.pdf,b.pdf?")});
  EXPECT_EQ(filesInWork().size(), 3u) << "No keeps them";
  answer_ = true;
  monitor().runCommand(CFileLogWnd::commandDelete, rowOf(a));
  EXPECT_EQ(filesInWork().size(), 1u);
  EXPECT_FALSE(QFile::exists(copyOfA));
  EXPECT_FALSE(QFile::exists(copyOfB));
  EXPECT_TRUE(QFile::exists(kept->tempName));
  ASSERT_EQ(monitor().rows().size(), 1u);
  EXPECT_EQ(monitor().rows().row(0).object, kept);
}

TEST_F(MonitorCommands, DeletingManyFilesAsksForTheirNumber) {
  std::vector<const File*> files;
  for (int i = 0; i < 101; ++i) files.push_back(inWork(QStringLiteral("f%1.pdf").arg(i), fileReady, i % 60));
  monitor().selectAll();
  answer_ = false;
  monitor().runCommand(CFileLogWnd::commandDelete, 0);
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete 101 files?")});
}

TEST_F(MonitorCommands, AGroupRowDeletesTheFilesOfItsProject) {
  monitor().setGrouping(true);
  inWork(QStringLiteral("a.pdf"), fileReady, 1);
  inWork(QStringLiteral("b.pdf"), fileDownloadInterrupted, 2);
  ASSERT_EQ(monitor().rows().size(), 1u);
  ASSERT_EQ(monitor().rows().row(0).kind, gui::MonitorRow::Kind::group);
  monitor().runCommand(CFileLogWnd::commandDelete, 0);
  EXPECT_EQ(questions_, QStringList{QStringLiteral("Delete all files with this Project Code?")});
  ASSERT_EQ(filesInWork().size(), 1u) << "an interrupted download stays";
  EXPECT_EQ(filesInWork().at(0).name, QStringLiteral("b.pdf"));
}

TEST_F(MonitorCommands, TheTimerShowsStateChangesAndAdaptsItsPeriod) {
  File* file = inWork(QStringLiteral("a.pdf"), fileReady, 1);
  {
    const ActiveFilesLock lock = filesInWork().lock();
    file->message = QStringLiteral("gone wrong");
  }
  ASSERT_TRUE(monitor().timerPass());
  // Without a template the file is a failed one: "Fail" and its message.
  EXPECT_EQ(monitor().model()->index(0, 2).data().toString(), QStringLiteral("Fail"));
  EXPECT_EQ(monitor().model()->index(0, 5).data().toString(), QStringLiteral("gone wrong"));
  EXPECT_EQ(monitor().refreshPeriod(), 500);
  monitor().adaptPeriod(120);
  EXPECT_EQ(monitor().refreshPeriod(), 2'000);
  monitor().adaptPeriod(2'500);
  EXPECT_EQ(monitor().refreshPeriod(), 30'000);
  monitor().adaptPeriod(50);
  EXPECT_EQ(monitor().refreshPeriod(), 500);
  // A busy list is never waited for: the pass is skipped.
  std::thread holder;
  std::atomic<bool> held = false, release = false;
  holder = std::thread([&] {
    const ActiveFilesLock lock = filesInWork().lock();
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  EXPECT_FALSE(monitor().timerPass());
  release = true;
  holder.join();
}

}  // namespace
