// The folder error display in the real window over the real engine: a hot
// folder error reported by a worker while processing runs fades the folder's
// box in and out in red and makes its flow's tab blink until it is cleared.
#include "GuiDriver.h"

#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/flow/ActionNodeBase.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "platform/GuiChannel.h"

#include <QTemporaryDir>

#include <functional>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(FolderAlert, AFolderErrorOfAWorkerAlertsItsBoxAndTabUntilCleared) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  // New actions without their sheets.
  view.reporting().dialogHost = {};
  FlowModel& model = *view.model();
  FolderNode* in = model.folders().front().get();
  FlowGroup* flow = in->getFlow();
  ASSERT_TRUE(flow);
  driver.play(QStringLiteral("start"));

  // A mover's calls when it cannot delete a file it moved (type 3, which the
  // folder's scan leaves alone), from a thread of its own as the engine's
  // workers make them.
  const auto fromWorker = [](const std::function<void()>& call) { std::thread(call).join(); };
  fromWorker([in] { in->setFolderError(QStringLiteral("Could not delete file from folder (a.pdf)"), 3); });
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.frameCount(in) == 34 && view.frameIndex(in) != 0; }))
      << "the worker's error reached the window, which started the alert";
  EXPECT_NE(in->errorType, 0);
  EXPECT_TRUE(flow->hasAlert());
  std::vector<int> states;
  for (int second = 0; second < 2; ++second) {
    view.secondTick();
    states.push_back(view.tabState(0));
  }
  EXPECT_NE(std::find(states.begin(), states.end(), 3), states.end()) << "the alerted flow's tab blinks";
  const int before = view.frameIndex(in);
  view.animationTick();
  EXPECT_NE(view.frameIndex(in), before) << "the alert animates";

  fromWorker([in] { in->clearFolderError(); });
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.frameIndex(in) == 0 && !flow->alert; }))
      << "the clear reached the window, which stopped the alert";
  EXPECT_EQ(in->errorType, 0);
  EXPECT_EQ(view.frameCount(in), 1);
  view.secondTick();
  EXPECT_NE(view.tabState(0), 3);

  driver.play(QStringLiteral("stop\nwaitstopped\nclose"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

// An upload error of an action marks its Quorvane box (code 11, as the
// upload worker posts it) until the upload works again (code 13), also
// across a rebuild of the diagram.
TEST(FolderAlert, AnActionsUploadErrorAlertsItsQuorvaneBoxUntilCleared) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  gui::CFlowView& view = driver.frame().flowView();
  // New actions without their sheets.
  view.reporting().dialogHost = {};
  FlowModel& model = *view.model();
  FolderNode* in = model.folders().front().get();
  ASSERT_FALSE(in->children().empty());
  auto* node = static_cast<templateType*>(in->children().front());
  ASSERT_TRUE(view.createFlowNode(gui::cmdCopyQuorvane, *node, nullptr));
  view.Refresh(gui::CFlowView::clearOrdinary);
  ASSERT_FALSE(view.pseudoBoxes().empty());
  FlowNode* action = nullptr;
  for (ActionNodeBase* candidate : node->actions()) {
    if (candidate->kind() == actionUploadQuorvane) action = candidate;
  }
  ASSERT_TRUE(action);
  FolderNode* box = view.quorvaneBoxOf(action);
  ASSERT_TRUE(box);

  auto record = std::make_unique<logEntryType>();
  record->node = action;
  record->value = 4;
  record->text = QStringLiteral("Error uploading (connection refused)");
  platform::guiChannel().postRecord(platform::GuiRecord::actionError, std::move(record));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.frameCount(box) == 34 && view.frameIndex(box) != 0; }));
  EXPECT_EQ(box->errorText(), QStringLiteral("Error uploading (connection refused)"));
  EXPECT_TRUE(model.currentFlow->alert) << "the action's flow is marked";
  // A rebuild makes the box anew: the mark stays with the action.
  view.Refresh(gui::CFlowView::clearOrdinary);
  box = view.quorvaneBoxOf(action);
  ASSERT_TRUE(box);
  EXPECT_TRUE(action->errorMark);
  EXPECT_NE(box->errorType, 0);
  EXPECT_EQ(view.frameCount(box), 34) << "its alert runs again";
  EXPECT_TRUE(model.currentFlow->hasAlert());

  platform::guiChannel().post(platform::GuiMessage::clearActionError, action);
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.frameIndex(box) == 0; }));
  EXPECT_EQ(box->errorType, 0);
  EXPECT_FALSE(action->errorMark);
  EXPECT_FALSE(model.currentFlow->alert);
  view.Refresh(gui::CFlowView::clearOrdinary);
  box = view.quorvaneBoxOf(action);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->errorType, 0);
  EXPECT_LE(view.frameCount(box), 1) << "no alert";
  driver.play(QStringLiteral("close"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

}  // namespace
