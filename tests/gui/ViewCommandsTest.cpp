// The View popup's switches and the Flow popup's link, background and
// picture without a window: what they refuse, ask and change, and what the
// diagram draws again.
#include "FakeBackend.h"

#include "app/CWException.h"
#include "gui/presenters/ViewCommands.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using gui::ViewCommands;

class ViewBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return &sample.model; }
  RootSettings* rootSettings() override { return &settings; }
  QString flowsFolder() override { return QStringLiteral("/home/op/Vandrel/Flows"); }

  SampleFlow sample;
  RootSettings settings;
};

class ViewCommandsTest : public testing::Test {
 protected:
  // flow_ refers into backend_'s sample, so backend_ has to stay declared before it: members are
  // constructed in declaration order.
  ViewCommandsTest() : flow_(backend_.sample.flow(QStringLiteral("Prepress: plates"))) {}

  // Builds a new command object on each call, so nothing carries over between calls except what
  // the fixture and backend hold. The callbacks are matched by position, so their order must
  // follow the aggregate they fill.
  ViewCommands commands() {
    return ViewCommands(
        backend_, prompts_,
        {[this](ViewCommands::Redraw redraw) {
           told_ << (redraw == ViewCommands::Redraw::flow ? QStringLiteral("redraw flow") : QStringLiteral("redraw boxes"));
         },
         [this](bool simple) { told_ << QStringLiteral("title ") + gui::frameTitle(simple); },
         [this](RootSettings& settings) {
           told_ << QStringLiteral("lock dialog");
           // The dialog changes the setting itself; a cancelled one leaves it alone, and only this
           // difference tells the command whether to redraw.
           if (lockAccepted_) settings.guilocked = !settings.guilocked;
         },
         [this](const QString& link) -> std::optional<QString> {
           told_ << QStringLiteral("link dialog ") + link;
           return typedLink_;
         },
         [this](const FlowGroup&) { return background_; },
         [this](const QString& path, gui::FlowPictureFormat format, std::function<void(bool)> written) {
           told_ << QStringLiteral("write %1 %2").arg(path).arg(format == gui::FlowPictureFormat::svg ? QStringLiteral("svg") : QStringLiteral("png"));
           // Kept rather than called, so the command returns before the outcome of the write is
           // known.
           writing_.push_back(std::move(written));
         },
         [this](const QString& text) { told_ << QStringLiteral("box ") + text; },
         [this] { ++saves_; }});
  }

  ViewBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  FlowGroup& flow_;
  QStringList told_;
  bool lockAccepted_ = true;
  // Empty stands for a cancelled dialog, as it does for background_.
  std::optional<QString> typedLink_;
  std::optional<ViewCommands::Background> background_;
  // The writes handed to the worker, waiting for its report.
  std::vector<std::function<void(bool)>> writing_;
  int saves_ = 0;
};

TEST_F(ViewCommandsTest, EachDiagramSwitchFlipsItsSettingAndOnlyDescriptionsNeedNoRedraw) {
  RootSettings& s = backend_.settings;
  struct Case {
    int id;
    // Points into the live settings, so the check after the command reads the changed value.
    bool* setting;
    bool redraws;
  };
  const Case cases[] = {
      {gui::mainShowActionNames, &s.showactionnames, true},
      {gui::mainUseAnimation, &s.flowanimation, true},
      {gui::mainShowTemplatesWhenStarted, &s.flowshowtemplates, true},
      {gui::mainShowItemDescriptions, &s.showitemdescription, false},
  };
  for (const Case& c : cases) {
    // Comparing with the earlier value keeps the test independent of each setting's default.
    const bool before = *c.setting;
    told_.clear();
    commands().toggleSetting(c.id);
    EXPECT_NE(*c.setting, before) << c.id;
    EXPECT_EQ(told_, c.redraws ? QStringList{"redraw boxes"} : QStringList{}) << c.id;
  }
}

TEST_F(ViewCommandsTest, SimpleModeIsStoredAndNamedInTheTitle) {
  commands().setSimpleMode(true);
  EXPECT_TRUE(backend_.settings.simplemode);
  commands().setSimpleMode(false);
  EXPECT_FALSE(backend_.settings.simplemode);
  EXPECT_EQ(told_, (QStringList{"title Vandrel - vandrel.example (simple mode)",
                                "title Vandrel - vandrel.example (advanced mode)"}));
}

TEST_F(ViewCommandsTest, TheLockNeedsAPasswordAndRedrawsOnlyWhenItChanged) {
  // Caught by hand because the message text is checked too; ADD_FAILURE is reached only if nothing
  // was thrown.
  try {
    commands().lockGui();
    ADD_FAILURE() << "refused without a password";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Please enter a password under options, miscellaneous setting"));
  }
  // The refusal comes before the dialog is opened.
  EXPECT_TRUE(told_.isEmpty());
  backend_.settings.guilockpassword = QStringLiteral("secret");
  lockAccepted_ = false;
  commands().lockGui();
  EXPECT_EQ(told_, QStringList{"lock dialog"}) << "a cancelled dialog leaves the boxes where they are";
  told_.clear();
  lockAccepted_ = true;
  commands().lockGui();
  EXPECT_TRUE(backend_.settings.guilocked);
  EXPECT_EQ(told_, (QStringList{"lock dialog", "redraw boxes"}));
}

TEST_F(ViewCommandsTest, TheLinkIsStoredAsAWebAddressAndOnlyAWebAddressIsOpened) {
  flow_.link = QStringLiteral("http://old.example");
  commands().setLink(flow_);
  EXPECT_EQ(flow_.link, QStringLiteral("http://old.example")) << "cancelled";
  typedLink_ = QStringLiteral("jobs.example/plates");
  commands().setLink(flow_);
  EXPECT_EQ(flow_.link, QStringLiteral("http://jobs.example/plates"));
  // Both dialogs start from the old link, since the first was cancelled and stored nothing.
  EXPECT_EQ(told_, (QStringList{"link dialog http://old.example", "link dialog http://old.example"}));
  commands().gotoLink(flow_);
  EXPECT_EQ(prompts_.opened, QStringList{"http://jobs.example/plates"});
  flow_.link = QStringLiteral("file:///etc/passwd");
  EXPECT_THROW(commands().gotoLink(flow_), CWException);
  // An empty link is ignored without an exception; the count below stays 1 from the web address,
  // so the file link was not opened either.
  flow_.link.clear();
  commands().gotoLink(flow_);
  EXPECT_EQ(prompts_.opened.size(), 1);
}

TEST_F(ViewCommandsTest, TheBackgroundChangesOnlyWhenChosenAndTheWholeFlowIsDrawnAgain) {
  commands().insertBackground(flow_);
  EXPECT_TRUE(flow_.background.isEmpty());
  EXPECT_TRUE(told_.isEmpty());
  background_ = ViewCommands::Background{QStringLiteral("/pics/grid.png"), true};
  commands().insertBackground(flow_);
  EXPECT_EQ(flow_.background, QStringLiteral("/pics/grid.png"));
  EXPECT_TRUE(flow_.stretchbackground);
  EXPECT_EQ(told_, QStringList{"redraw flow"});
}

// The command returns once the picture is handed to its worker; what the
// worker reports later is said then.
TEST_F(ViewCommandsTest, ThePictureGoesWhereChosenInItsFormatAndAFailedWriteSaysWhereWhenReported) {
  // The first name has no extension and becomes "/out/plates.png"; the second selects svg despite
  // its capitals and keeps its spelling. The fourth call below finds no answer left, which counts
  // as cancelling.
  prompts_.answers = {QStringLiteral("/out/plates"), QStringLiteral("/out/plates.SVG"), QStringLiteral("/ro/p.png")};
  commands().saveFlowPicture(flow_);
  commands().saveFlowPicture(flow_);
  commands().saveFlowPicture(flow_);
  EXPECT_EQ(told_, (QStringList{"write /out/plates.png png", "write /out/plates.SVG svg", "write /ro/p.png png"}));
  // Asserted, because the indexing below needs all three entries.
  ASSERT_EQ(writing_.size(), 3u);
  told_.clear();
  // The command objects that made these callbacks are already destroyed, so a callback must carry
  // what it needs, such as the path in the failure message.
  writing_[0](true);
  writing_[1](true);
  EXPECT_TRUE(told_.isEmpty()) << "a written picture says nothing";
  writing_[2](false);
  EXPECT_EQ(told_, QStringList{"box Could not write picture /ro/p.png"});
  told_.clear();
  // Emptied so that the last check shows the cancelled call queued no write.
  writing_.clear();
  commands().saveFlowPicture(flow_);
  EXPECT_TRUE(told_.isEmpty()) << "cancelled";
  EXPECT_TRUE(writing_.empty());
}

}  // namespace
