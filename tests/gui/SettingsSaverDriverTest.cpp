// Every change the operator completes in the window is on disk at once,
// without Exit, and the save writes on the window's saver: while another
// thread holds the data-file writer the window keeps taking input, and the
// edit lands whole once the writer is let go.
#include "GuiDriver.h"

#include "controls/DiagramControl.h"
#include "controls/DiagramItems.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QGraphicsView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <QKeyEvent>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <semaphore>
#include <thread>

namespace {

// The data-file writer held by a thread of its own until the test lets it go,
// or until a deadline: a window that saved on its own thread would wait for
// the writer, so the deadline lets it go and says so instead of hanging.
class HeldWriter {
 public:
  explicit HeldWriter(CSave& writer) {
    std::promise<void> holding;
    thread_ = std::thread([this, &writer, &holding] {
      const std::lock_guard lock(writer.mutex());
      holding.set_value();
      if (!release_.try_acquire_for(std::chrono::seconds(20))) releasedByDeadline_ = true;
    });
    holding.get_future().wait();
  }
  ~HeldWriter() { letGo(); }
  HeldWriter(const HeldWriter&) = delete;
  HeldWriter& operator=(const HeldWriter&) = delete;

  void letGo() {
    if (!thread_.joinable()) return;
    release_.release();
    thread_.join();
  }
  bool releasedByDeadline() const { return releasedByDeadline_; }

 private:
  std::binary_semaphore release_{0};
  std::atomic<bool> releasedByDeadline_ = false;
  std::thread thread_;
};

// Counts the keys the window is given.
class KeyCounter : public QObject {
 public:
  int keys = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) ++keys;
    return QObject::eventFilter(watched, event);
  }
};

class SettingsSaverDriver : public testing::Test {
 protected:
  void SetUp() override {
    home_ = guitest::demoHome(folder_);
    driver_ = std::make_unique<guitest::GuiDriver>(home_, QStringLiteral("demo/In"));
    ASSERT_TRUE(driver_->waitUntilLoaded());
  }
  gui::CFlowView& view() { return driver_->frame().flowView(); }
  FolderNode& folder(const QString& relative) {
    const QString name = QDir(home_).filePath(relative) + u'/';
    for (const auto& each : driver_->backend().flowModel()->folders()) {
      if (each->name == name) return *each;
    }
    throw std::runtime_error("no folder " + name.toStdString());
  }
  templateType& inTemplate() { return dynamic_cast<templateType&>(*folder(QStringLiteral("demo/In")).children().at(0)); }
  // A node command chosen from the node's menu, as the operator chooses it;
  // a command that changed the flow redraws it, as a click on a box does.
  void nodeCommand(FlowNode& node, const std::function<int(const gui::NodeMenu&)>& choose) {
    view().reporting().chooseCommand = choose;
    if (view().doNodeCommand({}, &node)) view().postRefresh();
  }
  QByteArray onDisk() { return testsupport::readFile(QDir(home_).filePath(QStringLiteral("Vandrel.XML"))); }

  QTemporaryDir folder_;
  QString home_;
  std::unique_ptr<guitest::GuiDriver> driver_;
};

TEST_F(SettingsSaverDriver, AHeldWriterLeavesTheWindowTakingInputAndTheEditLandsWholeWhenItIsLetGo) {
  const QString chosen = QDir(home_).filePath(QStringLiteral("Chosen fail"));
  ASSERT_TRUE(QDir().mkpath(chosen));
  ASSERT_TRUE(driver_->waitForWindowSaves());
  HeldWriter held(driver_->engine()->services().settingsFile.dataFileWriter());
  driver_->prompts().answers.push_back(chosen);
  nodeCommand(inTemplate(), [](const gui::NodeMenu&) { return gui::cmdSelectFailFolder; });
  EXPECT_FALSE(held.releasedByDeadline()) << "the edit waited for the writer on the window's thread";

  // Input reaches the window through its event loop while the save waits.
  KeyCounter counter;
  driver_->frame().installEventFilter(&counter);
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::postEvent(&driver_->frame(), new QKeyEvent(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier));
  }
  EXPECT_TRUE(guitest::eventuallyWithEvents([&counter] { return counter.keys >= 3; })) << "the window takes input";
  driver_->frame().removeEventFilter(&counter);
  EXPECT_TRUE(driver_->frame().saving()) << "the save waits for the writer on the saver's worker";
  EXPECT_FALSE(onDisk().contains(chosen.toUtf8()));

  held.letGo();
  EXPECT_FALSE(held.releasedByDeadline());
  const QByteArray written = driver_->settingsOnDisk();
  EXPECT_TRUE(written.contains("failfolder=\"" + chosen.toUtf8() + "/\""));
  EXPECT_TRUE(written.trimmed().endsWith("</vandrel>")) << "written whole";
}

// The edits the guide says are written at once, each without Exit.
TEST_F(SettingsSaverDriver, EachCompletedEditIsOnDiskWithoutExit) {
  struct Case {
    const char* name;
    std::function<QByteArray()> edit;  // makes the edit; returns what Vandrel.XML then holds
  };
  const Case cases[] = {
      {"Select Fail Folder",
       [&] {
         const QString chosen = QDir(home_).filePath(QStringLiteral("Other fail"));
         QDir().mkpath(chosen);
         driver_->prompts().answers.push_back(chosen);
         nodeCommand(inTemplate(), [](const gui::NodeMenu&) { return gui::cmdSelectFailFolder; });
         return "failfolder=\"" + chosen.toUtf8() + "/\"";
       }},
      {"Change destination folder",
       [&] {
         // The move went to Out; the folder list now picks In.
         FolderNode& in = folder(QStringLiteral("demo/In"));
         driver_->playWith(QStringLiteral("choose 1027 %1\nok\n").arg(in.path()), [&] {
           nodeCommand(*inTemplate().children().at(0), [](const gui::NodeMenu&) { return gui::cmdNewDestinationFolder; });
         });
         return "destinationfolderid=\"" + QByteArray::number(in.id) + '"';
       }},
      {"A box dragged to its place",
       [&] {
         FolderNode& in = folder(QStringLiteral("demo/In"));
         // The diagram the earlier edits asked for is drawn first.
         QCoreApplication::sendPostedEvents();
         QCoreApplication::processEvents();
         controls::DiagramBox* box = view().boxOf(&in);
         auto* diagram = view().findChild<QGraphicsView*>();
         if (!box || !diagram) return QByteArray("no box");
         const QPoint from = diagram->mapFromScene(box->sceneBoundingRect().center());
         const QPoint to = from + QPoint(160, 96);
         QTest::mousePress(diagram->viewport(), Qt::LeftButton, {}, from);
         QTest::mouseMove(diagram->viewport(), from + QPoint(40, 24));
         QTest::mouseMove(diagram->viewport(), to);
         QTest::mouseRelease(diagram->viewport(), Qt::LeftButton, {}, to);
         // Out stands at 304, 80: these are In's new places.
         return "flowx=\"" + QByteArray::number(in.flowx) + "\" flowy=\"" + QByteArray::number(in.flowy) + '"';
       }},
  };
  for (const Case& c : cases) {
    const QByteArray before = driver_->settingsOnDisk();
    const QByteArray expected = c.edit();
    const QByteArray after = driver_->settingsOnDisk();
    EXPECT_NE(after, before) << c.name;
    EXPECT_TRUE(after.contains(expected)) << c.name << ": " << expected.toStdString();
  }
}

}  // namespace
