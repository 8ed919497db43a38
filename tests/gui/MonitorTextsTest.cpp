// The monitor's row texts: the state name and status text of every state,
// the waits, failed files and stopped flows, and the byte sizes.
#include "gui/monitor/MonitorTexts.h"

#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/TestAction.h"
#include "platform/Clock.h"

#include <gtest/gtest.h>

namespace {

// One expected row of the monitor: the state's number, the name shown for it and the status text
// that the fixture's file gets in that state.
struct StateCase {
  int state;
  const char* name;
  const char* text;
};

class MonitorTexts : public testing::Test {
 protected:
  // Builds the chain that the texts are read through: flow, folder, template, action, and a file
  // that points at the template. The tree takes ownership of the nodes, so the members keep plain
  // pointers to them, and the action's name is what the ready and processing states show.
  MonitorTexts() {
    addFlowNode(flow_, hot_);
    auto node = std::make_unique<templateType>();
    templateNode_ = &static_cast<templateType&>(addFlowNode(hot_, std::move(node)));
    action_ = &static_cast<TestAction&>(addFlowNode(*templateNode_, std::make_unique<TestAction>(actionMoveCopyFolder, false)));
    action_->name = QStringLiteral("Move it");
    file_.setFileTemplate(templateNode_);
    // 1,000 of 2,000 bytes gives round figures in the progress texts: 50%, and 1 of 2 once divided
    // by a thousand.
    file_.size = 2'000;
    file_.bytesDone = 1'000;
    file_.editFailure().message = QStringLiteral("no reply");
  }

  // Puts the file into the state and returns what its row would show. Change the file's other
  // fields before calling this, because the text is made from what setState publishes. Of the
  // states listed below, the upload queue is the one that shows the stored text.
  gui::ActiveStatus status(int state) {
    file_.setState(state);
    // Published by setState; off a list the seconds count from now.
    return gui::getActiveStatusText(*file_.published(), platform::tickCount(), 0.0, QStringLiteral("stored text"));
  }

  // Members are initialised in the order they are declared, so model_ has to come before flow_ and
  // hot_, whose initialisers use it. In the reverse order of destruction, file_ goes before the
  // model that holds its template.
  FlowModel model_;
  FlowGroup& flow_ = static_cast<FlowGroup&>(addFlowNode(model_.root(), std::make_unique<FlowGroup>()));
  FolderNode& hot_ = model_.newFolder(QStringLiteral("/in/"));
  templateType* templateNode_;
  TestAction* action_;
  File file_;
};

TEST_F(MonitorTexts, EveryStateHasItsNameAndText) {
  const StateCase cases[] = {
      {0, "Ready to process", "Move it"},
      {1, "Processing", "Move it"},
      {2, "Calculating Hash", ""},
      {3, "Upload", "50% processed (0 kb/s) 1 KB of 2 KB"},
      {4, "Downloading", "50% processed (0 kb/s) 1 of 2"},
      {5, "Download interrupted", "Will try to resume download. 50% processed (0 kb/s) 1 of 2"},
      {6, "Package Ready", "STATUS"},
      {7, "Waiting", "Waiting for status "},
      {8, "Upload Queue", "stored text"},
      {9, "Waiting", "Awaiting packagereciept"},
      {10, "Error", "Waiting (0 seconds) to retry action, last error:\"no reply\""},
      {11, "Convert", "Convert queue"},
      {12, "Converting", "50% processed (0 kb/s)"},
      {13, "Indesign waiting", "Indesign queue"},
      {14, "Indesign processing", "50% processed (0 kb/s)"},
      {15, "Photoshop waiting", "Photoshop queue"},
      {16, "Photoshop processing", "50% processed (0 kb/s)"},
      {17, "Pitstop waiting", "Pitstop queue"},
      {18, "Pitstop processing", "50% processed (0 kb/s)"},
      {19, "Waiting", "Send mail queue"},
      {20, "Sending email", "50% processed (0 kb/s)"},
  };
  // A state added to the model without a row here fails at once, before the loop could pass over
  // it in silence.
  ASSERT_EQ(std::size(cases), std::size_t(fileStateCount));
  for (const StateCase& expected : cases) {
    const gui::ActiveStatus shown = status(expected.state);
    ASSERT_NE(shown.stateName, nullptr) << expected.state;
    EXPECT_EQ(*shown.stateName, QString::fromUtf8(expected.name)) << expected.state;
    EXPECT_EQ(shown.text, QString::fromUtf8(expected.text)) << expected.state;
    // Compares the pointers, not the texts: several waiting states share the word "Waiting", and
    // rows are told apart by the address of the name, so both functions must return the same
    // string object.
    EXPECT_EQ(shown.stateName, gui::monitorStateName(expected.state)) << "names are compared by address";
  }
}

TEST_F(MonitorTexts, AnUploadWithoutCountersShowsNoText) {
  // With a size of zero there is no percentage to work out; the name stays and the text is empty,
  // not 0%.
  file_.size = 0;
  file_.bytesDone = 0;
  const gui::ActiveStatus shown = status(fileUploading);
  EXPECT_EQ(*shown.stateName, QStringLiteral("Upload"));
  EXPECT_EQ(shown.text, QString());
}

TEST_F(MonitorTexts, WaitsSayWhatTheFileWaitsFor) {
  const std::pair<int, const char*> cases[] = {
      {waitTimed, "Waiting indefinitely no reply"},
      {waitProjectCode, "Waiting for XML package with projectcode"},
      {waitRenameRuleData, "Waiting for XML package with ID for rename rule insert stored data"},
      {waitRemainingPages, "Waiting for remaining pages"},
      {waitOwnText, "no reply"},
      {waitCustomProject, "Waiting 0 too collect files before creating custom project"},
  };
  for (const auto& [waitType, text] : cases) {
    // The state is the same in each round and only the wait type differs, so the text must follow
    // the type and not just the state.
    file_.waitType = waitType;
    EXPECT_EQ(status(fileWaiting).text, QString::fromUtf8(text)) << waitType;
  }
  // The same wait type reads differently once the code is known: without one the row speaks of an
  // XML package, with one it quotes the code.
  file_.waitType = waitProjectCode;
  file_.projectCode = QStringLiteral("P-7");
  EXPECT_EQ(status(fileWaiting).text, QStringLiteral("Waiting for Project Code : \"P-7\""));
}

TEST_F(MonitorTexts, AFailedFileShowsFailItsMessageAndWhereItWentAndAStoppedFlowSaysSo) {
  // A stopped flow takes precedence over the state's own text, which would be "Convert queue"
  // here.
  flow_.stopped = true;
  EXPECT_EQ(status(fileConvertQueue).text, QStringLiteral("Flow stopped"));
  // The flow is still stopped, yet the row now shows the failure: without a template the file
  // counts as failed, and its name becomes "Fail" although its state is fileReady.
  file_.setFileTemplate(nullptr);
  const gui::ActiveStatus failed = status(fileReady);
  EXPECT_EQ(*failed.stateName, QStringLiteral("Fail"));
  EXPECT_EQ(failed.text, QStringLiteral("no reply"));
  // Moved, it waits for its report to Quorvane: the row names where it went.
  file_.failFile = QStringLiteral("/srv/fail/job.pdf");
  file_.movedToFail = true;
  EXPECT_EQ(status(fileReady).text, QStringLiteral("In fail folder as /srv/fail/job.pdf: no reply"));
}

TEST(MonitorByteSize, CountsInWholeThousands) {
  // Each unit is a thousand of the one below, and the division drops the remainder: 999,999 bytes
  // is 999 kb and 5,500,000,000 is 5 gb, never rounded up.
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},         {999, "999 bytes"},   {1'000, "1 kb"},           {999'999, "999 kb"},
      {1'000'000, "1 mb"},    {999'999'999, "999 mb"}, {1'000'000'000, "1 gb"}, {5'500'000'000, "5 gb"},
  };
  for (const auto& [size, text] : cases) EXPECT_EQ(gui::formatByteSize(size), QString::fromUtf8(text)) << size;
}

TEST(MonitorProgress, SocketTransfersShowPercentBytesAndRate) {
  // 500 of 2,000 is 25%, and 500 divided by the 10 in the last argument gives the 50 kb/s.
  EXPECT_EQ(gui::uploadProgressText(500, 2'000, 10), QStringLiteral("25% processed of 2000 bytes (50 kb/s)"));
  // Size and time are both divisors, so zeros have to give 0% and 0 kb/s and not divide.
  EXPECT_EQ(gui::uploadProgressText(0, 0, 0), QStringLiteral("0% processed of 0 bytes (0 kb/s)"));
}

}  // namespace
