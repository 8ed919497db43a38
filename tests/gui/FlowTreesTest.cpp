// The flow and folder trees in the real window: their items, kept expansion,
// and flow selection.
#include "FlowFixture.h"
#include "GuiDriver.h"

#include "actions/ActionFactory.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Texts of the direct children in tree order, so comparing the list checks the order and that no
// further child is there.
QStringList childTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts << item->child(i)->text(0);
  return texts;
}

TEST(FlowTrees, TheFolderTreeGroupsActionsAndKeepsWhatWasOpen) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  // New actions without their sheets.
  view.reporting().dialogHost = {};
  gui::CFolderView& tree = driver.frame().folderView();
  FlowModel& model = *view.model();
  FolderNode* in = model.folders().front().get();
  // The cast relies on the demo configuration, where the first child of the first folder is its
  // template.
  auto* t = static_cast<templateType*>(in->children().front());
  // A waiting action beside the immediate one.
  ASSERT_TRUE(view.createFlowNode(gui::cmdWaitCopyFolder, *t, model.folders().back().get()));
  // The demo's own action and this copy run at once, the one above waits; that is why two action
  // groups are expected below, followed by the fail folder's.
  ASSERT_TRUE(view.createFlowNode(gui::cmdCopyFolder, *t, model.folders().back().get()));
  tree.refreshFolderTree(true);
  QTreeWidgetItem* templateItem = tree.itemOf(t);
  ASSERT_TRUE(templateItem);
  EXPECT_EQ(childTexts(templateItem),
            QStringList({QStringLiteral("Process immediately"), QStringLiteral("Wait for status"), QStringLiteral("Fail Folder")}));
  EXPECT_TRUE(templateItem->child(0)->isExpanded());
  EXPECT_TRUE(templateItem->child(1)->isExpanded());
  // The fail folder's group holds the path itself as its child, not an action.
  EXPECT_EQ(templateItem->child(2)->child(0)->text(0), t->failfolder);
  EXPECT_EQ(tree.topLevelItemCount(), 2) << "the two folders";

  // Open down to the actions, delete one, and the tree opens the same way.
  tree.itemOf(in)->setExpanded(true);
  templateItem->setExpanded(true);
  ASSERT_TRUE(view.deleteAction(*t->actions().back()));
  tree.refreshFolderTree(true);
  // Items are looked up again through itemOf after a refresh, because a pointer taken before it
  // may belong to an item that has been replaced.
  EXPECT_TRUE(tree.itemOf(in)->isExpanded());
  EXPECT_TRUE(tree.itemOf(t)->isExpanded());
  EXPECT_FALSE(tree.itemOf(model.folders().back().get())->isExpanded()) << "closed stays closed";
  // An empty fail folder gives no group at all, rather than a group without a child.
  t->failfolder.clear();
  tree.refreshFolderTree(true);
  EXPECT_FALSE(childTexts(tree.itemOf(t)).contains(QStringLiteral("Fail Folder")));
  // The window closes through its event loop, so the test waits for it before the driver and the
  // temporary directory are destroyed.
  driver.play(QStringLiteral("close"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

TEST(FlowTrees, SelectingAFlowMakesItCurrentAndTheRootChangesNothing) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  gui::CGroupView& flows = driver.frame().groupView();
  FlowModel& model = *view.model();
  FlowGroup* demo = model.currentFlow;
  // addFlowNode takes the new flow over and returns it as its base type; the cast back is right
  // because a FlowGroup was passed in.
  auto& second = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  second.name = QStringLiteral("Second");
  // An unconnected folder of the flow left goes when another flow is chosen.
  FolderNode& loose = model.newFolder(folder.filePath(QStringLiteral("loose/")));
  addFlowNode(*demo, loose);
  flows.refresh();
  // The single top item is the root and the flows are its children, so child(1) below is the
  // second flow.
  ASSERT_EQ(flows.topLevelItemCount(), 1);
  EXPECT_EQ(childTexts(flows.topLevelItem(0)), QStringList({QStringLiteral("Demo flow"), QStringLiteral("Second")}));
  // The root is made current first, to show that a selection which is no flow leaves currentFlow
  // alone.
  flows.setCurrentItem(flows.topLevelItem(0));
  EXPECT_EQ(model.currentFlow, demo) << "the root item changes nothing";
  flows.setCurrentItem(flows.topLevelItem(0)->child(1));
  EXPECT_EQ(model.currentFlow, &second);
  // The loose folder has no template or action tying it to the demo flow, so leaving that flow
  // drops it. The In folder is tied to a template and stays.
  EXPECT_FALSE(isInFlow(*demo, loose));
  EXPECT_TRUE(isInFlow(*demo, *model.folders().front())) << "connected folders stay";
  EXPECT_EQ(view.tabs().currentIndex(), 1);
  EXPECT_EQ(driver.frame().folderView().topLevelItemCount(), 0) << "the second flow is empty";
  model.currentFlow = demo;
  driver.play(QStringLiteral("close"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

// The item shows the closed folder, and the open one while selected.
bool showsFlowPicture(const QTreeWidgetItem* item) {
  // Both pictures are read back out of the one icon by mode. They are converted to a common format
  // first, since QImage compares as unequal when the formats differ.
  const QIcon icon = item->icon(0);
  // A device pixel ratio of 1.0 keeps the pixmap at 16 by 16 on a scaled screen as well.
  const auto shown = [&icon](QIcon::Mode mode) { return icon.pixmap(QSize(16, 16), 1.0, mode).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
  // The last comparison guards the first two: were the closed and the open picture the same, an
  // icon that ignores selection would pass.
  return shown(QIcon::Normal) == gui::flowTreePicture(false) && shown(QIcon::Selected) == gui::flowTreePicture(true) &&
         gui::flowTreePicture(false) != gui::flowTreePicture(true);
}

TEST(FlowTrees, AFlowWithAFolderInErrorShowsTheAlertUntilItClears) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CGroupView& flows = driver.frame().groupView();
  FlowModel& model = *driver.frame().flowView().model();
  auto& second = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  second.name = QStringLiteral("Second");
  flows.refresh();
  QTreeWidgetItem* demo = flows.topLevelItem(0)->child(0);
  QTreeWidgetItem* other = flows.topLevelItem(0)->child(1);
  EXPECT_FALSE(gui::CGroupView::showsAlert(demo));
  EXPECT_TRUE(showsFlowPicture(demo));
  // The error is set on the first folder, which belongs to the demo flow alone, so the second
  // flow's item serves as the control.
  FolderNode* in = model.folders().front().get();
  // As a worker reports it: the frame's second tick shows it.
  std::thread([in] { in->setFolderError(QStringLiteral("Could not read folder"), 3); }).join();
  // Nothing here calls showAlerts: the alert has to arrive through the window's own timer, which
  // runs only while events are handled.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return gui::CGroupView::showsAlert(demo); }));
  EXPECT_FALSE(demo->icon(0).isNull());
  EXPECT_FALSE(showsFlowPicture(demo));
  EXPECT_FALSE(gui::CGroupView::showsAlert(other)) << "only the folder's flow";
  in->clearFolderError();
  // Called directly this time, so the cleared error shows at once instead of at the next tick.
  flows.showAlerts();
  EXPECT_FALSE(gui::CGroupView::showsAlert(demo));
  EXPECT_TRUE(showsFlowPicture(demo)) << "back to the flow picture";
  driver.play(QStringLiteral("close"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

}  // namespace

namespace {

// A folder's whole path shows: the tree scrolls sideways rather than cut it.
TEST(FlowTrees, ALongFolderPathWidensTheColumnInsteadOfBeingCut) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFolderView& tree = driver.frame().folderView();
  tree.refreshFolderTree(true);
  ASSERT_GT(tree.topLevelItemCount(), 0);
  // Narrow on purpose: a column that merely filled the view would be about 120 pixels wide, too
  // little for the whole path, and no sideways scrolling would be needed.
  tree.resize(120, 200);
  tree.show();
  // The sizes settle while the events of resize() and show() are handled; measured before that,
  // the header and scroll bar could still have their old values.
  QCoreApplication::processEvents();
  const QTreeWidgetItem* top = tree.topLevelItem(0);
  EXPECT_GE(tree.header()->sectionSize(0), tree.fontMetrics().horizontalAdvance(top->text(0))) << top->text(0).toStdString();
  EXPECT_GT(tree.horizontalScrollBar()->maximum(), 0);
}

}  // namespace
