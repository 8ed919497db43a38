// The pictures of flows on their worker: encoded and written whole or not at
// all, one after another, and a write held on its worker while the window's
// thread goes on answering (in the real window too, through "Save picture
// of flow").
#include "GuiDriver.h"

#include "gui/flowview/CFlowView.h"
#include "gui/flowview/FlowPictureWrites.h"
#include "gui/mainframe/CMainFrame.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <semaphore>

#include <gtest/gtest.h>

namespace {

using gui::FlowPicture;
using gui::FlowPictureWrites;

QImage redPicture() {
  QImage image(40, 30, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::red);
  return image;
}

TEST(FlowPictureWrites, APictureIsWrittenWholeOrNotAtAll) {
  QTemporaryDir folder;
  const QString existing = folder.filePath(QStringLiteral("old.png"));
  testsupport::writeFile(existing, "old");
  struct Case {
    const char* name;
    QString path;
    QImage image;
    QByteArray encoded;
    bool written;
  };
  const Case cases[] = {
      {"an image as PNG", folder.filePath(QStringLiteral("a.png")), redPicture(), {}, true},
      {"an SVG as drawn", folder.filePath(QStringLiteral("a.svg")), {}, "<svg/>", true},
      {"the chosen file replaced (the save dialog asked)", existing, redPicture(), {}, true},
      {"no picture", folder.filePath(QStringLiteral("none.png")), {}, {}, false},
      {"a folder that is not there", folder.filePath(QStringLiteral("no/such/a.png")), redPicture(), {}, false},
  };
  FlowPictureWrites writes;
  for (const Case& c : cases) {
    std::optional<bool> written;
    writes.write({c.path, c.image, c.encoded}, [&](bool ok) { written = ok; });
    EXPECT_FALSE(written) << c.name << ": reported on this thread's event loop only";
    ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return written.has_value(); })) << c.name;
    EXPECT_EQ(*written, c.written) << c.name;
    EXPECT_EQ(QFile::exists(c.path), c.written) << c.name;
    if (!c.written) continue;
    if (!c.encoded.isEmpty()) {
      EXPECT_EQ(testsupport::readFile(c.path), c.encoded) << c.name;
    } else {
      const QImage read(c.path, "PNG");
      EXPECT_EQ(read.size(), c.image.size()) << c.name;
      EXPECT_EQ(read.pixelColor(5, 5), QColor(Qt::red)) << c.name;
    }
  }
  // Nothing half-written stays beside the pictures.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
}

// The writer is held until the window's thread has run a timer: a write on
// that thread could never be released, and would fail after the deadline.
TEST(FlowPictureWrites, TheWindowsThreadAnswersWhileAWriteIsHeldAndTheNextWaitsItsTurn) {
  QTemporaryDir folder;
  FlowPictureWrites writes;
  std::binary_semaphore release(0);
  std::atomic<bool> held = false, timedOut = false;
  QStringList order;
  writes.setWriter([&](const QString& path, const QByteArray& data) {
    if (!held.exchange(true)) timedOut = !release.try_acquire_for(std::chrono::seconds(10));
    testsupport::writeFile(path, data);
    return true;
  });
  writes.write({folder.filePath(QStringLiteral("1.svg")), {}, "first"}, [&](bool) { order << "first"; });
  writes.write({folder.filePath(QStringLiteral("2.svg")), {}, "second"}, [&](bool) { order << "second"; });
  EXPECT_TRUE(writes.busy());
  bool answered = false;
  QTimer ticks;
  ticks.setInterval(1);
  QObject::connect(&ticks, &QTimer::timeout, [&] {
    if (!held.load() || answered) return;
    answered = true;
    release.release();
  });
  ticks.start();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !writes.busy(); }));
  EXPECT_TRUE(answered) << "the timer ran while the first write was held";
  EXPECT_FALSE(timedOut.load());
  EXPECT_EQ(order, (QStringList{"first", "second"}));
  EXPECT_EQ(testsupport::readFile(folder.filePath(QStringLiteral("2.svg"))), QByteArray("second"));
}

// "Save picture of flow" in the real window: the command returns while the
// write is held on its worker, the window runs its timers and paints the
// diagram meanwhile, and the file is there once the worker is let go; a
// write that fails says where when the worker reports.
TEST(FlowPictureWrites, TheWindowAnswersWhileTheFlowsPictureIsWritten) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  std::counting_semaphore<2> release(0);
  std::atomic<bool> held = false, timedOut = false, fails = false;
  view.pictureWrites().setWriter([&](const QString& path, const QByteArray& data) {
    held = true;
    timedOut = !release.try_acquire_for(std::chrono::seconds(30));
    if (fails) return false;
    testsupport::writeFile(path, data);
    return true;
  });
  int ticks = 0;
  QTimer tick;
  tick.setInterval(5);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    if (!held.load()) return;
    // The window's own work goes on: the diagram is drawn again meanwhile.
    view.diagram().repaint();
    ++ticks;
  });
  tick.start();
  const QString png = folder.filePath(QStringLiteral("flow.png"));
  driver.prompts().answers = {png};
  driver.play(QStringLiteral("menu 32884\n"));
  EXPECT_TRUE(view.pictureWrites().busy()) << "the command returned before the write";
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return ticks >= 5; })) << "the timer ran while the write was held";
  EXPECT_TRUE(view.pictureWrites().busy());
  EXPECT_FALSE(QFile::exists(png));
  release.release();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !view.pictureWrites().busy(); }));
  EXPECT_FALSE(timedOut.load());
  const QImage written(png, "PNG");
  EXPECT_GT(written.width(), 50);
  EXPECT_TRUE(driver.boxes().isEmpty()) << driver.boxes().join(u'\n').toStdString();

  fails = true;
  const QString svg = folder.filePath(QStringLiteral("flow.svg"));
  driver.prompts().answers = {svg};
  driver.play(QStringLiteral("menu 32884\n"));
  EXPECT_TRUE(driver.boxes().isEmpty()) << "the report comes when the worker has written";
  release.release();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return !view.pictureWrites().busy(); }));
  driver.play(QStringLiteral("expectbox Could not write picture ") + svg + u'\n');
  EXPECT_FALSE(QFile::exists(svg));
}

}  // namespace
