// A folder that loses its last use, in the real window over the real
// engine: re-pointed through "Change destination folder" or through the
// action's sheet, the window names it first, then it leaves the diagram at
// once and Vandrel.XML at the save.
#include "FlowFixture.h"
#include "GuiDriver.h"

#include "actions/ActionNode.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using guitest::folderWithPath;

QString goneText(const QString& path) {
  return QStringLiteral("%1 is no longer used by any flow: it leaves the diagram now and Vandrel.XML at the next save")
      .arg(path);
}

TEST(FolderLeaves, BothWaysOfRepointingNameTheFolderThatGoesAndTakeItAway) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString other = QDir(home).filePath(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(other));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  FlowModel& model = *view.model();
  // A second destination, drawn in the flow but used by nothing yet.
  driver.play(QStringLiteral("diagrammenu 600 400 32840\npress 1023\npress 32840\nset 1005 %1\nok\nok\nok\n").arg(other));
  FolderNode* second = folderWithPath(model, other + u'/');
  const QString outPath = QDir(home).filePath(QStringLiteral("demo/Out/"));
  FolderNode* out = folderWithPath(model, outPath);
  FolderNode* in = folderWithPath(model, QDir(home).filePath(QStringLiteral("demo/In/")));
  ASSERT_TRUE(second && out && in);
  auto& move = static_cast<actions::ActionNode&>(*in->children().front()->children().front());

  // "Change destination folder" > the other folder: Out is named, then gone.
  view.reporting().chooseCommand = [second](const gui::NodeMenu& menu) {
    const auto at = std::find(menu.destinations.begin(), menu.destinations.end(), second);
    return at == menu.destinations.end() ? 0 : int(gui::cmdNewDestinationFolder + 1 + (at - menu.destinations.begin()));
  };
  driver.playWith(QString(), [&] {
    if (view.doNodeCommand({}, &move)) view.postRefresh();
  });
  ASSERT_EQ(move.destinationFolder, second);
  EXPECT_EQ(driver.boxes(), QStringList{goneText(outPath)});
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.boxOf(out) == nullptr && view.boxOf(second); }));
  EXPECT_FALSE(driver.backend().saveSettings() &&
               testsupport::readFile(QDir(home).filePath(QStringLiteral("Vandrel.XML"))).contains(outPath.toUtf8()));

  // The action's sheet back to Out: now the other folder is named and gone.
  view.reporting().chooseCommand = [](const gui::NodeMenu&) { return int(gui::cmdEdit); };
  driver.playWith(QStringLiteral("press 1031\nchoose 1027 %1\nok\nok\n").arg(outPath), [&] {
    if (view.doNodeCommand({}, &move)) view.postRefresh();
  });
  view.reporting().chooseCommand = {};
  ASSERT_EQ(move.destinationFolder, out);
  EXPECT_EQ(driver.boxes(), (QStringList{goneText(outPath), goneText(other + u'/')}));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return view.boxOf(second) == nullptr && view.boxOf(out); }));
  ASSERT_TRUE(driver.backend().saveSettings());
  EXPECT_FALSE(testsupport::readFile(QDir(home).filePath(QStringLiteral("Vandrel.XML"))).contains(other.toUtf8()));
}

}  // namespace
