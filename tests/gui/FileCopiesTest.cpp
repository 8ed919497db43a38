// The operator's copies on their worker: each file through the copy engine,
// the reasons of those that did not arrive, the commands one after another,
// and a stop that ends a held copy.
#include "GuiDriver.h"

#include "engine/copy/CopyEngine.h"
#include "gui/shared/FileCopies.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore>

#include <gtest/gtest.h>

namespace {

using gui::FileCopies;
using gui::FileCopy;
using gui::FileCopyReport;

// Runs FileCopies on real files in two temporary folders, one for sources and one for targets, so
// that a file can keep its name on both sides. A test queues commands with copy(), turns the event
// loop until the report has come or busy() is false, and then looks at the disk. Two tests replace
// the copier with one that blocks, which fixes the moment at which the queue is observed.
class FileCopiesTest : public testing::Test {
 protected:
  QString from(const char* name) const { return source_.filePath(QString::fromUtf8(name)); }
  QString to(const char* name) const { return target_.filePath(QString::fromUtf8(name)); }

  QTemporaryDir source_, target_;
};

TEST_F(FileCopiesTest, EachFileArrivesOrSaysWhyNot) {
  testsupport::writeFile(from("a.pdf"), "a");
  testsupport::writeFile(from("b.pdf"), "b");
  testsupport::writeFile(to("b.pdf"), "kept");
  ASSERT_EQ(::mkfifo(QFile::encodeName(from("pipe")).constData(), 0600), 0);
  testsupport::writeFile(from("moved.pdf"), "moved");
  FileCopies copies;
  std::optional<FileCopyReport> report;
  // The failing requests stand before good ones, so a failure that ended the command would keep
  // a.pdf and moved.pdf from arriving. Six requests give 2 arrivals, 3 errors and one silent skip:
  // gone.pdf, whose fourth value allows an absent source, while missing.pdf without it is an
  // error. The third value asks for a move.
  copies.copy({{from("b.pdf"), to("b.pdf")},
               {from("pipe"), to("pipe")},
               {from("missing.pdf"), to("missing.pdf")},
               {from("gone.pdf"), to("gone.pdf"), false, true},
               {from("a.pdf"), to("a.pdf")},
               {from("moved.pdf"), to("moved.pdf"), true}},
              [&](const FileCopyReport& done) { report = done; });
  EXPECT_TRUE(copies.busy());
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return report.has_value(); }));
  EXPECT_FALSE(copies.busy());
  EXPECT_EQ(report->arrived, 2u);
  // A source asked for only when present is passed over without a word.
  ASSERT_EQ(report->errors.size(), 3);
  // Errors keep the order of the requests: 0 is b.pdf, 1 the pipe, 2 the missing file.
  EXPECT_EQ(report->errors[0],
            QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false"));
  // A pipe never holds the worker: the engine opens only regular files.
  EXPECT_TRUE(report->errors[1].startsWith(QStringLiteral("Error 35"))) << report->errors[1].toStdString();
  EXPECT_TRUE(report->errors[2].startsWith(QStringLiteral("Error 35"))) << report->errors[2].toStdString();
  EXPECT_EQ(testsupport::readFile(to("b.pdf")), QByteArray("kept"));
  EXPECT_EQ(testsupport::readFile(to("a.pdf")), QByteArray("a"));
  EXPECT_EQ(testsupport::readFile(from("a.pdf")), QByteArray("a")) << "a copy keeps its source";
  EXPECT_EQ(testsupport::readFile(to("moved.pdf")), QByteArray("moved"));
  EXPECT_FALSE(QFile::exists(from("moved.pdf"))) << "a move takes its source";
}

TEST_F(FileCopiesTest, CommandsWaitTheirTurnWhileACopyIsHeld) {
  testsupport::writeFile(from("a.pdf"), "a");
  testsupport::writeFile(from("b.pdf"), "b");
  std::binary_semaphore release(0);
  std::atomic<int> started = 0;
  FileCopies copies;
  copies.setCopier([&](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
    // started++ yields the old count, so only the first copy waits for the semaphore and the later
    // ones go straight through. The time limit keeps a failed test from blocking the worker for
    // good.
    if (started++ == 0 && !release.try_acquire_for(std::chrono::seconds(10))) return;
    copyengine::copyFile(request, control);
  });
  QStringList order;
  copies.copy({{from("a.pdf"), to("a.pdf")}}, [&](const FileCopyReport& done) { order << QString::number(done.arrived); });
  // The same pair twice: the second copy meets the file that the first has just written, so this
  // command reports one Error 20.
  copies.copy({{from("b.pdf"), to("b.pdf")}, {from("b.pdf"), to("b.pdf")}},
              [&](const FileCopyReport& done) { order << done.errors.join(u'|'); });
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return started == 1; }));
  EXPECT_TRUE(order.isEmpty());
  EXPECT_FALSE(QFile::exists(to("b.pdf"))) << "the second command waits for the first";
  release.release();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !copies.busy(); }));
  EXPECT_EQ(order, (QStringList{"1", "Error 20: Could not write file because target file exist and overwrite is false"}));
}

TEST_F(FileCopiesTest, DestroyingTheQueueStopsAHeldCopyAndDropsItsReport) {
  testsupport::writeFile(from("a.pdf"), "a");
  std::atomic<bool> held = false, stopped = false;
  bool reported = false;
  {
    FileCopies copies;
    copies.setCopier([&](const copyengine::CopyRequest&, const copyengine::CopyControl& control) {
      held = true;
      // Until the stop the queue's end asks for.
      if (testsupport::eventually([&] { return !control.keepGoing(); }, 10'000)) stopped = true;
    });
    copies.copy({{from("a.pdf"), to("a.pdf")}}, [&](const FileCopyReport&) { reported = true; });
    ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return held.load(); }));
  }
  EXPECT_TRUE(stopped.load());
  // Delivers whatever is still queued for this thread, so that reported staying false means a
  // dropped report and not a late one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(reported);
  EXPECT_FALSE(QFile::exists(to("a.pdf")));
}

}  // namespace
