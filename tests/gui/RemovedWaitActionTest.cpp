// A waiting file whose last status-wait action is deleted in the diagram
// leaves the wait list: nothing would ever release it. It goes back into
// work with its reason and without a template, on its way to the fail folder.
#include "GuiDriver.h"

#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/WaitFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(RemovedWaitAction, ItsWaitingFilesGoBackIntoWorkToFail) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString settings = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  QByteArray xml = testsupport::readFile(settings);
  // The demo's move waits for status 3 before it moves.
  xml.replace("type=\"MoveCopyFolder\" priority=\"1\"", "type=\"MoveCopyFolder\" waitstatusid=\"3\" priority=\"1\"");
  testsupport::writeFile(settings, xml);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  VandrelEngine& engine = *driver.engine();
  waitFilesType& waiting = engine.services().waitFiles;
  FolderNode* in = nullptr;
  for (const auto& known : engine.services().flowModel.folders()) {
    if (known->path().endsWith(QStringLiteral("/demo/In/"))) in = known.get();
  }
  ASSERT_NE(in, nullptr);
  FlowNode& action = *in->children().front()->children().front();
  ASSERT_NE(dynamic_cast<ActionNodeBase*>(&action), nullptr);

  File held;
  held.name = QStringLiteral("a.pdf");
  held.folder = in->path();
  held.tempName = QDir(folder.path()).filePath(QStringLiteral("a.pdf.tmp"));
  testsupport::writeFile(held.tempName, "waiting");
  {
    const std::lock_guard lock(waiting.mutex());
    ASSERT_TRUE(waiting.addWaitFile(held, replaceNone));
  }
  waiting.finishFileWork();
  ASSERT_EQ(waiting.size(), 1u);

  gui::CFlowView& view = driver.frame().flowView();
  view.reporting().chooseCommand = [](const gui::NodeMenu&) { return int(gui::cmdDelete); };
  // The operator answers Yes to "Delete item".
  view.reporting().confirm = [](const QString& question) { return question.startsWith(QStringLiteral("Delete item")); };
  if (view.doNodeCommand(QPoint(), &action)) view.postRefresh();
  view.reporting().chooseCommand = {};
  ASSERT_TRUE(in->children().front()->children().empty()) << "the action is gone";

  EXPECT_EQ(waiting.size(), 0u) << "no waiting file is left behind";
  ActiveFiles& active = engine.services().flowModel.activeFiles();
  const ActiveFilesLock lock = active.lock();
  ASSERT_EQ(active.size(), 1u);
  const std::shared_ptr<const FileStatus> status = active.at(0).status();
  EXPECT_EQ(status->name, QStringLiteral("a.pdf"));
  EXPECT_EQ(status->fileTemplate, nullptr) << "it goes to the fail folder";
  EXPECT_TRUE(status->message.contains(QStringLiteral("does not contain any wait actions"))) << status->message.toStdString();
}

}  // namespace
