// What a folder's box in the diagram shows, from the folder's settings, its
// role in the program and its templates' actions, without drawing it.
#include "actions/AMoveCopyFolder.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "model/SampleFlow.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/RootSettings.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using gui::DiagramImages;
using gui::FolderBoxLook;

using gui::BoxBadge;

// The defaults describe the box of a plain local folder, so a case names just the fields that
// differ from it: {} expects the localFolder picture, no badge, a count of 0 and no alert. The
// cases use designated initialisers, which C++ accepts only in declaration order, so moving a
// member here can stop them compiling.
struct Expected {
  int picture = DiagramImages::localFolder;
  bool grey = false;
  std::vector<BoxBadge> badges{};
  int count = 0;
  bool sourceCount = false;
  bool alert = false;
};

// Compares badges index by index, so their order counts as well as their image and place. The name
// goes into each message because many cases share these lines, and a line number alone would not
// tell which one failed.
void expectLook(const FolderBoxLook& look, const Expected& e, const char* name) {
  EXPECT_EQ(look.picture, e.picture) << name;
  EXPECT_EQ(look.grey, e.grey) << name;
  // The sizes must agree before the loop indexes look.badges with a bound taken from the
  // expectation. ASSERT returns from this helper alone; the calling test goes on with its next
  // case.
  ASSERT_EQ(look.badges.size(), e.badges.size()) << name;
  for (std::size_t i = 0; i < e.badges.size(); ++i) {
    EXPECT_EQ(look.badges[i].image, e.badges[i].image) << name << " badge " << i;
    EXPECT_EQ(look.badges[i].place, e.badges[i].place) << name << " badge " << i;
  }
  EXPECT_EQ(look.count, e.count) << name;
  EXPECT_EQ(look.sourceCount, e.sourceCount) << name;
  EXPECT_EQ(look.alert, e.alert) << name;
}

// Badges are 24 by 24 pixels here, so a case gives only the image number and the top left corner
// within the box's picture.
BoxBadge at(int image, int x, int y) { return {image, QRect(x, y, 24, 24)}; }

// Puts the action into a PDF template of the folder, which makes the folder a source: the cases
// that go through here therefore expect sourceCount as well as their badge. The returned reference
// points to the action after its ownership has passed to the template, so a case can still change
// its fields.
actions::ActionNode& addAction(SampleFlow& s, FolderNode& f, std::unique_ptr<actions::ActionNode> action) {
  templateType& t = s.templateNode(f, s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")));
  return static_cast<actions::ActionNode&>(addFlowNode(t, std::move(action)));
}

// Table of one condition per case against the complete look. An unexpected extra badge fails a
// case just as a missing one does, because expectLook also compares the number of badges.
TEST(FolderBoxLook, EachSettingAndStateGivesItsPictureOrBadge) {
  struct Case {
    const char* name;
    // Receives the sample, the folder /hot/in/ whose box is examined, and the root settings, and
    // changes just what the case needs before the look is computed.
    std::function<void(SampleFlow&, FolderNode&, RootSettings&)> set;
    Expected look;
  };
  using S = SampleFlow;
  using R = RootSettings;
  const Case cases[] = {
      {"a local folder", [](S&, FolderNode&, R&) {}, {}},
      {"an FTP folder", [](S&, FolderNode& f, R&) { f.settings.remote = f.settings.ftpServer = true; },
       {.picture = DiagramImages::ftpFolder}},
      {"a network folder", [](S&, FolderNode& f, R&) { f.settings.remote = true; },
       {.picture = DiagramImages::networkFolder}},
      {"a recursive network folder", [](S&, FolderNode& f, R&) { f.settings.remote = f.settings.recursive = true; },
       {.picture = DiagramImages::networkFolder, .badges = {at(7, 0, 0)}}},
      {"a recursive folder", [](S&, FolderNode& f, R&) { f.settings.recursive = true; },
       {.picture = DiagramImages::recursiveFolder}},
      {"a linked folder before anything else",
       [](S& s, FolderNode& f, R&) {
         // Remote alone would give the networkFolder picture. Setting it together with a link
         // shows that the link decides the picture first.
         f.settings.remote = true;
         s.link(f, s.folder(QStringLiteral("/hot/to/")), s.flow(QStringLiteral("Links")), false);
       },
       {.picture = DiagramImages::linkedFolder}},
      {"the destination of a link",
       [](S& s, FolderNode& f, R&) { f.virtualSources.push_back(&s.folder(QStringLiteral("/hot/from/"))); },
       {.picture = DiagramImages::linkedFolder}},
      {"deactivated", [](S&, FolderNode& f, R&) { f.settings.deactivated = true; }, {.grey = true}},
      {"a template's fail folder",
       [](S& s, FolderNode&, R&) {
         // The template belongs to /hot/other/ and names /hot/in/ as its fail folder. The badge
         // thus comes from a search through the templates of other folders, and /hot/in/ itself,
         // having no template, expects no sourceCount.
         s.templateNode(s.folder(QStringLiteral("/hot/other/")), s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")),
                        QStringLiteral("/hot/in/"));
       },
       {.badges = {at(13, 20, 12)}}},
      {"a fail folder named in another case",
       [](S& s, FolderNode&, R&) {
         // The folder is /hot/in/ and the template says /HOT/IN/; the same badge is expected, so
         // the paths must be compared without regard to case.
         s.templateNode(s.folder(QStringLiteral("/hot/other/")), s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")),
                        QStringLiteral("/HOT/IN/"));
       },
       {.badges = {at(13, 20, 12)}}},
      {"another folder's fail folder",
       [](S& s, FolderNode&, R&) {
         // The counterpart of the two cases above: a template with a fail folder exists, but its
         // path is /hot/fail/, so the box of /hot/in/ stays plain.
         s.templateNode(s.folder(QStringLiteral("/hot/other/")), s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")),
                        QStringLiteral("/hot/fail/"));
       },
       {}},
      {"the InDesign font folder", [](S&, FolderNode&, R& r) { r.indesignfonts = QStringLiteral("/hot/in/"); },
       {.badges = {at(14, 20, 12)}}},
      {"the InDesign activation folder", [](S&, FolderNode&, R& r) { r.indesignactivation = QStringLiteral("/hot/in"); },
       {.badges = {at(15, 20, 12)}}},
      {"Vandrel's own age limit first",
       [](S&, FolderNode& f, R&) { f.settings.vandrelmaxage = f.settings.maxage = 3; }, {.badges = {at(18, 8, 24)}}},
      {"an age limit", [](S&, FolderNode& f, R&) { f.settings.maxage = 3; }, {.badges = {at(17, 8, 24)}}},
      {"a size limit", [](S&, FolderNode& f, R&) { f.settings.maxsize = 10; }, {.badges = {at(17, 8, 24)}}},
      {"an alert", [](S&, FolderNode& f, R&) { f.alerts[3].options |= folderAlertStruct::optionEnabled; },
       {.badges = {at(23, 20, 20)}}},
      {"an action waits for a status",
       [](S& s, FolderNode& f, R&) { addAction(s, f, std::make_unique<actions::AMoveCopyFolder>(false, true)); },
       {.badges = {at(8, 40, 24)}, .sourceCount = true}},
      {"a mirror", [](S&, FolderNode& f, R&) { f.settings.mirror = mirrorLeaveFile; }, {.badges = {at(9, 40, 24)}}},
      {"synchronised folders",
       [](S& s, FolderNode& f, R&) { f.synchronizeFolders.push_back(&s.folder(QStringLiteral("/hot/copy/"))); },
       {.badges = {at(24, 0, 0)}}},
      {"of another flow",
       [](S& s, FolderNode& f, R&) {
         // The folder sits in one flow while the model's current flow is a different one; that
         // difference, not membership in a flow as such, gives badge 10.
         addFlowNode(s.flow(QStringLiteral("Other")), f);
         s.model.currentFlow = &s.flow(QStringLiteral("Current"));
       },
       {.badges = {at(10, 40, 24)}}},
      {"of the current flow",
       [](S& s, FolderNode& f, R&) {
         // The same group is used for membership and as the current flow, so badge 10 must not
         // appear.
         FlowGroup& current = s.flow(QStringLiteral("Current"));
         addFlowNode(current, f);
         s.model.currentFlow = &current;
       },
       {}},
      {"a folder monitor", [](S&, FolderNode& f, R&) { f.settings.monitor = true; }, {.badges = {at(26, 40, 24)}}},
      {"a target monitor", [](S&, FolderNode& f, R&) { f.settings.monitortarget = true; }, {.badges = {at(26, 40, 24)}}},
      {"stored status codes reset", [](S&, FolderNode& f, R&) { f.settings.resetstoredstatuscodes = true; },
       {.badges = {at(16, 0, 24)}}},
      {"project codes' stored status codes reset",
       [](S&, FolderNode& f, R&) { f.settings.resetstoredstatuscodespc = true; }, {.badges = {at(16, 0, 24)}}},
      {"an action sends e-mail",
       [](S& s, FolderNode& f, R&) {
         // The badge hangs on the enableemail entry being set to 1; the move action itself adds
         // nothing but sourceCount.
         auto& move = static_cast<actions::AMoveCopyFolder&>(addAction(s, f, std::make_unique<actions::AMoveCopyFolder>()));
         move.email = {{QStringLiteral("enableemail"), QStringLiteral("1")}};
       },
       {.badges = {at(19, 8, 24)}, .sourceCount = true}},
      {"an action with its e-mail off",
       [](S& s, FolderNode& f, R&) {
         // An address without an enableemail entry is not enough for the badge. The folder still
         // expects sourceCount, since the action sits in one of its templates.
         auto& move = static_cast<actions::AMoveCopyFolder&>(addAction(s, f, std::make_unique<actions::AMoveCopyFolder>()));
         move.email = {{QStringLiteral("emailto"), QStringLiteral("anna@example.com")}};
       },
       {.sourceCount = true}},
      {"an action uploads metadata",
       [](S& s, FolderNode& f, R&) { addAction(s, f, std::make_unique<actions::AMoveCopyQuorvane>()).metadataMode = 1; },
       {.badges = {at(21, 8, 8)}, .sourceCount = true}},
      {"fetches mail", [](S&, FolderNode& f, R&) { f.keptAttributes.push_back({QStringLiteral("emailget"), {}}); },
       {.badges = {at(19, 8, 24)}}},
      {"activation", [](S&, FolderNode& f, R&) { f.settings.enableactivation = true; }, {.badges = {at(19, 8, 10)}}},
      {"files found", [](S&, FolderNode& f, R&) { f.filesShown = 4; }, {.count = 4}},
      {"a source folder's files",
       [](S& s, FolderNode& f, R&) {
         // Having a template is what turns sourceCount on: the case before this one shows 4 files
         // without a template and leaves it false, while this one shows 2 files with a template
         // and expects it true.
         f.filesShown = 2;
         s.templateNode(f, s.definition(QStringLiteral("PDF"), QStringLiteral("pdf")));
       },
       {.count = 2, .sourceCount = true}},
      {"in error", [](S&, FolderNode& f, R&) { f.errorType = 2; }, {.alert = true}},
      {"marked by the check", [](S&, FolderNode& f, R&) { f.errorMark = true; }, {.alert = true}},
  };
  // The sample and the settings are made anew inside the loop, so no condition leaks from one case
  // into the next and the cases may stand in any order.
  for (const Case& c : cases) {
    SampleFlow sample;
    RootSettings settings;
    FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
    c.set(sample, folder, settings);
    // The last member of the context is the Quorvane action of a box. It is null here because the
    // second argument says that this is an ordinary folder box.
    expectLook(gui::folderBoxLook(folder, false, {&sample.model, &settings, nullptr}), c.look, c.name);
  }
}

// Gives one folder many conditions at once and checks the sequence of the images. The sequence
// matters because badges can share a place: 8, 9, 10 and 26 all sit at (40, 24), where the one
// drawn last covers the others.
TEST(FolderBoxLook, BadgesComeInTheirDrawingOrder) {
  SampleFlow sample;
  RootSettings settings;
  FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
  FolderSettings& f = folder.settings;
  // Remote and recursive together give the network picture plus badge 7. Recursive alone would
  // change the picture and leave no badge to put in order.
  f.remote = f.recursive = f.monitor = f.resetstoredstatuscodes = f.enableactivation = true;
  f.mirror = mirrorNormal;
  f.maxage = 2;
  folder.alerts[0].options |= folderAlertStruct::optionEnabled;
  folder.synchronizeFolders.push_back(&sample.folder(QStringLiteral("/hot/copy/")));
  folder.keptAttributes.push_back({QStringLiteral("emailget"), {}});
  settings.indesignfonts = settings.indesignactivation = QStringLiteral("/hot/in/");
  addFlowNode(sample.flow(QStringLiteral("Other")), folder);
  sample.model.currentFlow = &sample.flow(QStringLiteral("Current"));
  // The folder's own template names the folder as its fail folder, so badge 13 does not need a
  // second source folder.
  sample.templateNode(folder, sample.definition(QStringLiteral("PDF"), QStringLiteral("pdf")), QStringLiteral("/hot/in/"));
  auto& wait = static_cast<actions::AMoveCopyFolder&>(addAction(sample, folder, std::make_unique<actions::AMoveCopyFolder>(false, true)));
  wait.email = {{QStringLiteral("enableemail"), QStringLiteral("1")}};
  wait.metadataMode = 2;
  std::vector<int> order;
  for (const BoxBadge& badge : gui::folderBoxLook(folder, false, {&sample.model, &settings, nullptr}).badges) {
    order.push_back(badge.image);
  }
  // In terms of the conditions: fail folder 13, InDesign 14 and 15, age limit 17, alert 23,
  // waiting action 8, recursive network folder 7, mirror 9, synchronised 24, other flow 10,
  // monitor 26, status codes 16, metadata 21. Image 19 comes three times, for the action's e-mail,
  // the fetched mail and the activation. Places are not compared here; the table test above checks
  // those.
  EXPECT_EQ(order, (std::vector<int>{13, 14, 15, 17, 23, 8, 7, 9, 24, 10, 26, 16, 19, 21, 19, 19}));
}

// Builds on one folder step by step, so later expectations include what earlier steps set.
TEST(FolderBoxLook, AQuorvaneBoxShowsItsPictureItsActionsBadgesAndTheAlert) {
  SampleFlow sample;
  FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
  // On an ordinary box these settings would show as grey, badges and a count. With the second
  // argument true none of them may appear, so the first expectation names the picture alone.
  folder.settings.deactivated = folder.settings.monitor = folder.settings.enableactivation = true;
  folder.settings.maxage = 3;
  folder.filesShown = 5;
  // Both the root settings and the action may be null for a Quorvane box; the result is then the
  // bare picture.
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, nullptr}), {.picture = DiagramImages::quorvaneBox},
             "quiet");
  actions::AMoveCopyQuorvane upload;
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, &upload}), {.picture = DiagramImages::quorvaneBox},
             "an upload of type 2");
  // Changing the type from the action's initial one to 1 is what adds badge 20.
  upload.uploadType = 1;
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, &upload}),
             {.picture = DiagramImages::quorvaneBox, .badges = {at(20, 8, 24)}}, "another upload type");
  actions::AXMLQuorvane xml;
  // Storing the item code is only half of the condition: no badge is expected until noXmlUpload is
  // set as well, a few lines below.
  xml.options[actions::AXMLQuorvane::storeItemCode] = true;
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, &xml}), {.picture = DiagramImages::quorvaneBox},
             "XML stored but uploaded");
  xml.options[actions::AXMLQuorvane::noXmlUpload] = true;
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, &xml}),
             {.picture = DiagramImages::quorvaneBox, .badges = {at(22, 8, 8)}}, "XML stored, not uploaded");
  // The action keeps both options, so badge 22 stays and the alert is added to it. The error is
  // thus a state of the folder that a Quorvane box does show, unlike the settings made at the
  // start.
  folder.errorType = 1;
  expectLook(gui::folderBoxLook(folder, true, {&sample.model, nullptr, &xml}),
             {.picture = DiagramImages::quorvaneBox, .badges = {at(22, 8, 8)}, .alert = true}, "in error");
}

// An empty context has neither a model nor root settings, and the function must cope with both
// being null. The folder does belong to a flow, but without a current flow to compare it with,
// badge 10 must not appear.
TEST(FolderBoxLook, BeforeLoadingNoFlowIsAnother) {
  SampleFlow sample;
  FolderNode& folder = sample.folder(QStringLiteral("/hot/in/"));
  addFlowNode(sample.flow(QStringLiteral("Other")), folder);
  EXPECT_TRUE(gui::folderBoxLook(folder, false, {}).badges.empty());
}

}  // namespace
