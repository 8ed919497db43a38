// What a folder's box in the diagram shows, from the folder's settings and
// state, without drawing it.
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using gui::DiagramImages;
using gui::FolderBoxLook;

struct Expected {
  int picture = DiagramImages::localFolder;
  bool grey = false;
  bool otherFlow = false;
  int limitBadge = -1;
  bool monitored = false;
  bool activation = false;
  int count = 0;
  bool sourceCount = false;
  bool alert = false;
};

void expectLook(const FolderBoxLook& look, const Expected& e, const char* name) {
  EXPECT_EQ(look.picture, e.picture) << name;
  EXPECT_EQ(look.grey, e.grey) << name;
  EXPECT_EQ(look.otherFlow, e.otherFlow) << name;
  EXPECT_EQ(look.limitBadge, e.limitBadge) << name;
  EXPECT_EQ(look.monitored, e.monitored) << name;
  EXPECT_EQ(look.activation, e.activation) << name;
  EXPECT_EQ(look.count, e.count) << name;
  EXPECT_EQ(look.sourceCount, e.sourceCount) << name;
  EXPECT_EQ(look.alert, e.alert) << name;
}

TEST(FolderBoxLook, EachSettingAndStateGivesItsPictureOrBadge) {
  struct Case {
    const char* name;
    std::function<void(SampleFlow&, FolderNode&)> set;
    Expected look;
  };
  const Case cases[] = {
      {"a local folder", [](SampleFlow&, FolderNode&) {}, {}},
      {"an FTP folder", [](SampleFlow&, FolderNode& f) { f.settings.remote = f.settings.ftpServer = true; },
       {.picture = DiagramImages::ftpFolder}},
      {"a network folder", [](SampleFlow&, FolderNode& f) { f.settings.remote = true; },
       {.picture = DiagramImages::networkFolder}},
      {"remote before recursive", [](SampleFlow&, FolderNode& f) { f.settings.remote = f.settings.recursive = true; },
       {.picture = DiagramImages::networkFolder}},
      {"a recursive folder", [](SampleFlow&, FolderNode& f) { f.settings.recursive = true; },
       {.picture = DiagramImages::recursiveFolder}},
      {"a linked folder before anything else",
       [](SampleFlow& s, FolderNode& f) {
         f.settings.remote = true;
         s.link(f, s.folder(QStringLiteral("/hot/to/")), s.flow(QStringLiteral("Links")), false);
       },
       {.picture = DiagramImages::linkedFolder}},
      {"the destination of a link",
       [](SampleFlow& s, FolderNode& f) { f.virtualSources.push_back(&s.folder(QStringLiteral("/hot/from/"))); },
       {.picture = DiagramImages::linkedFolder}},
      {"deactivated", [](SampleFlow&, FolderNode& f) { f.settings.deactivated = true; }, {.grey = true}},
      {"Vandrel's own age limit first",
       [](SampleFlow&, FolderNode& f) { f.settings.vandrelmaxage = f.settings.maxage = 3; }, {.limitBadge = 18}},
      {"an age limit", [](SampleFlow&, FolderNode& f) { f.settings.maxage = 3; }, {.limitBadge = 17}},
      {"a size limit", [](SampleFlow&, FolderNode& f) { f.settings.maxsize = 10; }, {.limitBadge = 17}},
      {"a folder monitor", [](SampleFlow&, FolderNode& f) { f.settings.monitor = true; }, {.monitored = true}},
      {"a target monitor", [](SampleFlow&, FolderNode& f) { f.settings.monitortarget = true; }, {.monitored = true}},
      {"activation", [](SampleFlow&, FolderNode& f) { f.settings.enableactivation = true; }, {.activation = true}},
      {"files found", [](SampleFlow&, FolderNode& f) { f.filesShown = 4; }, {.count = 4}},
      {"a source folder's files",
       [](SampleFlow& s, FolderNode& f) {
         f.filesShown = 2;
         s.templateNode(f, s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")));
       },
       {.count = 2, .sourceCount = true}},
      {"in error", [](SampleFlow&, FolderNode& f) { f.errorType = 2; }, {.alert = true}},
      {"marked by the check", [](SampleFlow&, FolderNode& f) { f.errorMark = true; }, {.alert = true}},
      {"of another flow",
       [](SampleFlow& s, FolderNode& f) {
         addFlowNode(s.flow(QStringLiteral("Other")), f);
         s.model.currentFlow = &s.flow(QStringLiteral("Current"));
       },
       {.otherFlow = true}},
      {"of the current flow",
       [](SampleFlow& s, FolderNode& f) {
         FlowGroup& current = s.flow(QStringLiteral("Current"));
         addFlowNode(current, f);
         s.model.currentFlow = &current;
       },
       {}},
  };
  for (const Case& c : cases) {
    SampleFlow sample;
    FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
    c.set(sample, folder);
    expectLook(gui::folderBoxLook(folder, false, &sample.model), c.look, c.name);
  }
}

TEST(FolderBoxLook, AQuorvaneBoxShowsItsPictureAndTheAlertOnly) {
  SampleFlow sample;
  FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
  folder.settings.deactivated = folder.settings.monitor = folder.settings.enableactivation = true;
  folder.settings.maxage = 3;
  folder.filesShown = 5;
  expectLook(gui::folderBoxLook(folder, true, &sample.model), {.picture = DiagramImages::quorvaneBox}, "quiet");
  folder.errorType = 1;
  expectLook(gui::folderBoxLook(folder, true, &sample.model), {.picture = DiagramImages::quorvaneBox, .alert = true},
             "in error");
}

TEST(FolderBoxLook, BeforeLoadingNoFlowIsAnother) {
  SampleFlow sample;
  FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
  addFlowNode(sample.flow(QStringLiteral("Other")), folder);
  EXPECT_FALSE(gui::folderBoxLook(folder, false, nullptr).otherFlow);
}

}  // namespace
