// Where each command goes, without a window: every item of the menus reaches
// one handler, a flow's command runs only with a flow, and the ids that
// carry an index or a switch pass it on.
#include "gui/mainframe/FlowMenu.h"
#include "gui/mainframe/FrameCommands.h"
#include "gui/mainframe/FrameViews.h"
#include "gui/mainframe/MainMenu.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using gui::FrameCommands;
using Handlers = FrameCommands::Handlers;

struct Named {
  const char* name;
  FrameCommands::Action Handlers::*action;
};
struct NamedFlow {
  const char* name;
  FrameCommands::FlowAction Handlers::*action;
};
struct NamedInt {
  const char* name;
  std::function<void(int)> Handlers::*action;
};
struct NamedBool {
  const char* name;
  std::function<void(bool)> Handlers::*action;
};

const Named actions[] = {
    {"startStop", &Handlers::startStop},
    {"checkErrors", &Handlers::checkErrors},
    {"lockGui", &Handlers::lockGui},
    {"options", &Handlers::options},
    {"exit", &Handlers::exit},
    {"autoLayout", &Handlers::autoLayout},
    {"autoLayoutOptions", &Handlers::autoLayoutOptions},
    {"undoAutoLayout", &Handlers::undoAutoLayout},
    {"findFolder", &Handlers::findFolder},
    {"newFlow", &Handlers::newFlow},
    {"importFlow", &Handlers::importFlow},
    {"autoSwitch", &Handlers::autoSwitch},
    {"supportInfo", &Handlers::supportInfo},
    {"toggleGrouping", &Handlers::toggleGrouping},
    {"toggleFilterBySelection", &Handlers::toggleFilterBySelection},
    {"toggleSortByPosition", &Handlers::toggleSortByPosition},
    {"regExTest", &Handlers::regExTest},
    {"monitorProcesses", &Handlers::monitorProcesses},
    {"monitorDialogs", &Handlers::monitorDialogs},
    {"activateFiles", &Handlers::activateFiles},
    {"uploadFiles", &Handlers::uploadFiles},
    {"upgrade", &Handlers::upgrade},
    {"install", &Handlers::install},
    {"openHelp", &Handlers::openHelp},
    {"about", &Handlers::about},
    {"website", &Handlers::website},
};
const NamedFlow flowActions[] = {
    {"deleteFlow", &Handlers::deleteFlow},
    {"startStopFlow", &Handlers::startStopFlow},
    {"duplicateFlow", &Handlers::duplicateFlow},
    {"exportFlow", &Handlers::exportFlow},
    {"describeFlow", &Handlers::describeFlow},
    {"setLink", &Handlers::setLink},
    {"gotoLink", &Handlers::gotoLink},
    {"insertBackground", &Handlers::insertBackground},
    {"saveFlowPicture", &Handlers::saveFlowPicture},
};
const NamedInt intActions[] = {
    {"toggleSetting", &Handlers::toggleSetting},
    {"switchView", &Handlers::switchView},
    {"selectFlow", &Handlers::selectFlow},
    {"monitorView", &Handlers::monitorView},
};
const NamedBool boolActions[] = {
    {"simpleMode", &Handlers::simpleMode},
    {"clear", &Handlers::clear},
};

class FrameCommandsTest : public testing::Test {
 protected:
  FrameCommandsTest() : flow_(sample_.flow(QStringLiteral("Prepress"))), commands_(recording()) {}

  Handlers recording() {
    Handlers handlers;
    for (const Named& n : actions) handlers.*n.action = [this, n] { told_ << QString::fromLatin1(n.name); };
    for (const NamedFlow& n : flowActions) {
      handlers.*n.action = [this, n](FlowGroup& flow) { told_ << QStringLiteral("%1 %2").arg(QString::fromLatin1(n.name), flow.name); };
    }
    for (const NamedInt& n : intActions) {
      handlers.*n.action = [this, n](int value) { told_ << QStringLiteral("%1 %2").arg(QString::fromLatin1(n.name)).arg(value); };
    }
    for (const NamedBool& n : boolActions) {
      handlers.*n.action = [this, n](bool on) {
        told_ << QStringLiteral("%1 %2").arg(QString::fromLatin1(n.name), on ? QStringLiteral("true") : QStringLiteral("false"));
      };
    }
    return handlers;
  }

  SampleFlow sample_;
  FlowGroup& flow_;
  QStringList told_;
  FrameCommands commands_;
};

TEST_F(FrameCommandsTest, EveryItemOfTheMenusReachesOneHandlerAndEveryHandlerHasItsItem) {
  std::vector<gui::MainMenuItem> items = gui::windowMenuItems({QStringLiteral("Prepress"), QStringLiteral("Proofs")});
  for (const gui::MainMenuPopup& popup : gui::mainMenu()) items.insert(items.end(), popup.items.begin(), popup.items.end());
  const std::vector<gui::MainMenuItem> flowMenu = gui::flowContextMenu({true, false, true, false});
  items.insert(items.end(), flowMenu.begin(), flowMenu.end());
  // The two windows' commands have no item.
  items.push_back({gui::FrameViews::flowWindow, QStringLiteral("flow window"), {}});
  items.push_back({gui::FrameViews::configurationWindow, QStringLiteral("configuration window"), {}});
  std::set<QString> reached;
  for (const gui::MainMenuItem& item : items) {
    if (item.id == gui::menuSeparator) continue;
    told_.clear();
    commands_.run(item.id, &flow_);
    EXPECT_EQ(told_.size(), 1) << item.text.toStdString() << ": " << told_.join(u'|').toStdString();
    for (const QString& line : told_) reached.insert(line.section(u' ', 0, 0));
  }
  std::set<QString> handlers;
  for (const Named& n : actions) handlers.insert(QString::fromLatin1(n.name));
  for (const NamedFlow& n : flowActions) handlers.insert(QString::fromLatin1(n.name));
  for (const NamedInt& n : intActions) handlers.insert(QString::fromLatin1(n.name));
  for (const NamedBool& n : boolActions) handlers.insert(QString::fromLatin1(n.name));
  EXPECT_EQ(reached, handlers);
}

TEST_F(FrameCommandsTest, EachCommandGoesToItsHandlerWithWhatItCarries) {
  struct Case {
    int id;
    bool withFlow;
    QStringList told;
  };
  const Case cases[] = {
      {gui::mainStartStop, false, {"startStop"}},
      {gui::mainCheckErrors, false, {"checkErrors"}},
      {gui::mainExit, false, {"exit"}},
      {gui::mainFirstFlow, false, {"selectFlow 0"}},
      {gui::mainFirstFlow + 3, true, {"selectFlow 3"}},
      {gui::mainLastFlow, false, {"selectFlow 74"}},
      {gui::mainShowActive, false, {"monitorView 0"}},
      {gui::mainShowWaiting, false, {"monitorView 3"}},
      {gui::mainSearch, false, {"monitorView 4"}},
      {gui::mainClear, false, {"clear false"}},
      {gui::mainClearAll, false, {"clear true"}},
      {gui::mainSimpleMode, false, {"simpleMode true"}},
      {gui::mainAdvancedMode, false, {"simpleMode false"}},
      {gui::mainShowActionNames, false, {"toggleSetting 32885"}},
      {gui::mainShowItemDescriptions, false, {"toggleSetting 32940"}},
      {gui::FrameViews::flowWindow, false, {"switchView 32870"}},
      {gui::FrameViews::configurationWindow, false, {"switchView 32869"}},
      {gui::mainNewFlow, false, {"newFlow"}},
      {gui::mainImportFlow, false, {"importFlow"}},
      {gui::mainStopFlow, true, {"startStopFlow Prepress"}},
      {gui::mainSetDescription, true, {"describeFlow Prepress"}},
      {gui::mainSaveFlowPicture, true, {"saveFlowPicture Prepress"}},
      {gui::mainInstall, false, {"install"}},
      {gui::mainWebsite, false, {"website"}},
      {gui::mainUploadFiles, false, {"uploadFiles"}},
      {gui::mainFirstFlow - 1, true, {}},
      {gui::mainLastFlow + 1, true, {}},
      {0, true, {}},
  };
  for (const Case& c : cases) {
    told_.clear();
    commands_.run(c.id, c.withFlow ? &flow_ : nullptr);
    EXPECT_EQ(told_, c.told) << c.id;
  }
}

TEST_F(FrameCommandsTest, AFlowsCommandDoesNothingWithoutAFlow) {
  const int ids[] = {gui::mainDeleteFlow,  gui::mainStopFlow,         gui::mainDuplicateFlow,
                     gui::mainExportFlow,  gui::mainSetDescription,   gui::mainSetLink,
                     gui::mainGotoLink,    gui::mainInsertBackground, gui::mainSaveFlowPicture};
  for (const int id : ids) {
    told_.clear();
    commands_.run(id, nullptr);
    EXPECT_TRUE(told_.isEmpty()) << id << ": " << told_.join(u'|').toStdString();
    commands_.run(id, &flow_);
    ASSERT_EQ(told_.size(), 1) << id;
    EXPECT_TRUE(told_.front().endsWith(QStringLiteral(" Prepress"))) << told_.front().toStdString();
  }
}

}  // namespace
