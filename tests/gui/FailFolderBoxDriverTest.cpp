// A fail folder chosen in the real window is drawn like every folder a flow
// uses, even when no hot folder had its path: its box stands below the
// template, clear of the Move arrow, and its Monitor and Alert pages open
// from the diagram.
#include "FlowFixture.h"
#include "GuiDriver.h"

#include "controls/DiagramItems.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/TemplateNode.h"

#include <QDir>
#include <QLineF>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using guitest::folderWithPath;

TEST(FailFolderBox, AChosenFailFolderIsDrawnBelowItsTemplateWithItsPages) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  FlowModel& model = *view.model();
  const QString chosen = QDir(home).filePath(QStringLiteral("rejected"));
  ASSERT_EQ(folderWithPath(model, chosen + u'/'), nullptr);
  FolderNode* in = folderWithPath(model, QDir(home).filePath(QStringLiteral("demo/In/")));
  FolderNode* out = folderWithPath(model, QDir(home).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(in && out && !in->children().empty());
  auto& fileTemplate = static_cast<templateType&>(*in->children().front());

  driver.prompts().answers.push_back(chosen);
  view.reporting().chooseCommand = [](const gui::NodeMenu&) { return int(gui::cmdSelectFailFolder); };
  driver.playWith(QString(), [&] {
    if (view.doNodeCommand({}, &fileTemplate)) view.postRefresh();
  });
  view.reporting().chooseCommand = {};
  FolderNode* fail = folderWithPath(model, chosen + u'/');
  ASSERT_NE(fail, nullptr) << "the fail folder is a folder of the list";
  EXPECT_EQ(failFolderNode(model, fileTemplate), fail);
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.boxOf(fail) != nullptr; }));

  // Below the template, off the straight line of the Move arrow to Out.
  const QRectF failBox = view.boxOf(fail)->bounds();
  const QRectF templateBox = view.boxOf(&fileTemplate)->bounds();
  EXPECT_GT(failBox.top(), templateBox.bottom());
  const QLineF moveArrow(templateBox.center(), view.boxOf(out)->bounds().center());
  EXPECT_FALSE(failBox.intersects(QRectF(moveArrow.p1(), moveArrow.p2()).normalized().adjusted(0, -8, 0, 8)));
  // Clear of every other box the diagram draws.
  for (const controls::DiagramBox* box : view.diagram().boxes()) {
    if (box != view.boxOf(fail)) {
      EXPECT_FALSE(failBox.intersects(box->bounds())) << box->text().toStdString();
    }
  }

  // Its own pages, from its box.
  const QPointF at = failBox.center();
  driver.play(QStringLiteral("diagrammenu %1 %2 32841\n"
                             "page Monitor\n"
                             "page Alert\n"
                             "cancel\n")
                  .arg(at.x())
                  .arg(at.y()));
}

}  // namespace
