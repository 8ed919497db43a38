// Every change the operator completes in the window is on disk at once,
// without Exit, through the window's saver.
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

#include <functional>
#include <future>
#include <thread>

namespace {

// The data-file writer held by a thread of its own until the test lets it go
// (or ends).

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
