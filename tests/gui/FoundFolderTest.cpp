// What a result of the find-folder window shows, without a window: the
// folder in its flow, in the diagram or in the trees, and when a locked GUI
// keeps its flow.
#include "FakeBackend.h"

#include "gui/presenters/FoundFolder.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

namespace {

using gui::FoundFolder;

// Only the model depends on loaded. The lock that the tests set comes from the base class.
class FoundFolderBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }

  bool loaded = true;
  SampleFlow sample;
};

class FoundFolderTest : public testing::Test {
 protected:
  // The callbacks write to one list, so the tests check their order as well as their number.
  // "clear" and "draw" add the flow that is current at that moment, which shows on which side of
  // them the switch happens.
  FoundFolderTest()
      : first_(backend_.sample.flow(QStringLiteral("Prepress"))),
        second_(backend_.sample.flow(QStringLiteral("Proofs"))),
        plates_(backend_.sample.folder(QStringLiteral("/hot/plates/"))),
        proofs_(backend_.sample.folder(QStringLiteral("/hot/proofs/"))),
        found_(backend_, {[this] { return diagram_; },
                          [this] { told_ << QStringLiteral("clear ") + current(); },
                          [this] { told_ << QStringLiteral("draw ") + current(); },
                          [this](FolderNode& folder) { told_ << QStringLiteral("box ") + folder.name; },
                          [this](FlowGroup& flow, FolderNode& folder) {
                            told_ << QStringLiteral("trees %1 %2").arg(flow.name, folder.name);
                          }}) {
    // Each folder belongs to one flow and Prepress is current, so showing proofs_ is the case of
    // the other flow.
    addFlowNode(first_, plates_);
    addFlowNode(second_, proofs_);
    backend_.sample.model.currentFlow = &first_;
  }

  QString current() {
    const FlowGroup* flow = backend_.sample.model.currentFlow;
    return flow ? flow->name : QStringLiteral("none");
  }

  FoundFolderBackend backend_;
  FlowGroup& first_;
  FlowGroup& second_;
  FolderNode& plates_;
  FolderNode& proofs_;
  // Asked through a callback at each show, so a test can change the window between two calls.
  bool diagram_ = true;
  QStringList told_;
  FoundFolder found_;
};

TEST_F(FoundFolderTest, EachWindowAndLockShowsTheFolderAsItShould) {
  struct Case {
    const char* name;
    bool diagram;
    bool locked;
    bool otherFlow;
    QStringList told;
    const char* currentAfter;
  };
  // In the second row the old diagram is cleared while Prepress is current, then the flow changes,
  // then Proofs is drawn and the box set. With the trees the model keeps Prepress, because
  // choosing the flow is left to the callback, which here only records.
  const Case cases[] = {
      {"diagram, same flow: only the box", true, false, false, {"box /hot/plates/"}, "Prepress"},
      {"diagram, other flow: built again for it",
       true,
       false,
       true,
       {"clear Prepress", "draw Proofs", "box /hot/proofs/"},
       "Proofs"},
      {"diagram, locked, same flow", true, true, false, {"box /hot/plates/"}, "Prepress"},
      {"diagram, locked, other flow: nothing", true, true, true, {}, "Prepress"},
      {"trees, same flow", false, false, false, {"trees Prepress /hot/plates/"}, "Prepress"},
      {"trees, other flow: the trees choose it", false, false, true, {"trees Proofs /hot/proofs/"}, "Prepress"},
      {"trees, locked, other flow: nothing", false, true, true, {}, "Prepress"},
  };
  for (const Case& c : cases) {
    // The second row leaves Proofs current. Without this reset the later rows for the same flow
    // would start in the wrong one.
    backend_.sample.model.currentFlow = &first_;
    backend_.locked = c.locked;
    diagram_ = c.diagram;
    told_.clear();
    found_.show(c.otherFlow ? proofs_ : plates_);
    EXPECT_EQ(told_, c.told) << c.name;
    EXPECT_EQ(current(), QString::fromLatin1(c.currentAfter)) << c.name;
  }
}

TEST_F(FoundFolderTest, AFolderOfNoFlowOrAWindowNotLoadedShowsNothing) {
  // Made in the sample but never added to a flow.
  FolderNode& loose = backend_.sample.folder(QStringLiteral("/hot/loose/"));
  found_.show(loose);
  EXPECT_TRUE(told_.isEmpty());
  backend_.loaded = false;
  // proofs_ has a flow, so only the missing model can explain the silence. current() reads the
  // sample directly and still works.
  found_.show(proofs_);
  EXPECT_TRUE(told_.isEmpty());
  EXPECT_EQ(current(), QStringLiteral("Prepress"));
}

}  // namespace
