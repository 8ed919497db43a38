/*
 * Exercises the flow tree on a small in-memory model: flows hold folders, folders hold template
 * nodes, template nodes hold actions, and virtual actions link two folders within a flow. Tests
 * build a SampleFlow, attach nodes through addFlowNode and the sample's helpers, then check
 * ordering, tooltips, XML text, duplication or removal. A folder can stand in several flows but
 * has one parent, and that parent decides what happens to its templates when a flow goes. Tooltips
 * also depend on state outside the node: the run state's processing flag and, for countdowns, a
 * manual clock installed for the scope.
 */
#include "model/SampleFlow.h"

#include "model/flow/AffectedFiles.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "platform/Clock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Reads the names in child order, which is the order of execution, so a whole sequence can be
// compared as one list.
QStringList actionOrder(const templateType& node) {
  QStringList names;
  for (const FlowNode* child : node.children()) names << child->name;
  return names;
}

}  // namespace

TEST(FlowTree, NodesAnswerTheirTypeCodes) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  filenameTemplateType& pdf = s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  addFlowNode(flow, in);
  templateType& node = s.templateNode(in, pdf);
  // The codes are compared as plain numbers, so renumbering a node type fails here even if the
  // code that uses the types still builds.
  EXPECT_EQ(s.model.root().getType(), 0);
  EXPECT_EQ(s.model.root().name, QStringLiteral("Vandrel"));
  EXPECT_EQ(flow.getType(), 1);
  EXPECT_EQ(in.getType(), 2);
  EXPECT_EQ(node.getType(), 3);
  EXPECT_EQ(s.action(node, actionConvert, true).getType(), 4);
  EXPECT_EQ(in.rootSubFolder.getType(), 9);
  EXPECT_EQ(ProjectType().getType(), 10);
  EXPECT_EQ(serverFolderType().getType(), -1);
  // One folder serves as both ends, which is enough to ask a link for its code.
  EXPECT_EQ(s.link(in, in, flow, false).getType(), 22);
  EXPECT_EQ(node.name, QStringLiteral("PDF"));
  // The template's parent is the folder and the folder's parent is the flow, so both lookups must
  // end at the same flow.
  EXPECT_EQ(node.getFlow(), &flow);
  EXPECT_EQ(node.getGrandParent(), &flow);
}

TEST(FlowTree, ActionsKeepTheirExecutionOrder) {
  SampleFlow s;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  // The name is set after the action has been inserted, so the position can depend only on the
  // kind and the copy and wait flags, not on the name.
  auto add = [&](const char* name, int kind, bool copies, bool waits = false) {
    s.action(node, kind, copies, nullptr, waits).name = QString::fromUtf8(name);
  };
  add("convert", actionConvert, true);
  add("copy", actionMoveCopyFolder, true);  // a copy goes before the convert
  EXPECT_EQ(actionOrder(node), (QStringList{"copy", "convert"}));
  add("move", actionMoveCopyFolder, false);  // a move goes to the end
  EXPECT_EQ(actionOrder(node), (QStringList{"copy", "convert", "move"}));
  // The list is copy, convert, move at this point. An upload that copies follows the same rule as
  // a folder copy, so it lands at index 1: behind the earlier copy, in front of the convert.
  add("copy2", actionUploadQuorvane, true);  // a copy goes before the convert, behind the copy
  EXPECT_EQ(actionOrder(node), (QStringList{"copy", "copy2", "convert", "move"}));

  // Here the order of insertion is reversed: the waiting move is already in the list when the
  // convert arrives, and the convert must still be placed in front of it.
  templateType& waiting = s.templateNode(in, s.definition(QStringLiteral("EPS"), QStringLiteral("*.EPS")));
  s.action(waiting, actionMoveCopyFolder, false, nullptr, true).name = QStringLiteral("wait");
  s.action(waiting, actionConvert, true).name = QStringLiteral("convert");
  EXPECT_EQ(actionOrder(waiting), (QStringList{"convert", "wait"}));
}

TEST(FlowTree, PositionsAreReadAsSavedShiftedOnlyByTheOffset) {
  FolderNode folder;
  folder.setReadPosition(16, 48);
  EXPECT_EQ(folder.flowx, 16);
  EXPECT_EQ(folder.flowy, 48);
  // Off the grid (an automatic layout's place): kept, so the box stays at its arrows' saved points.
  folder.setReadPosition(40, 5);
  EXPECT_EQ(folder.flowx, 40);
  EXPECT_EQ(folder.flowy, 5);
  // The last two arguments are added to the saved x and y: -40 + 10 gives -30 and 100 + 0 stays
  // 100. A negative result is kept, not raised to zero.
  folder.setReadPosition(-40, 100, 10, 0);
  EXPECT_EQ(folder.flowx, -30);
  EXPECT_EQ(folder.flowy, 100);
  folder.setReadPosition(0, 0);
  EXPECT_EQ(folder.flowx, 0) << "no position stays none";
  EXPECT_EQ(folder.flowy, 0);
  // A template node follows the same rule as a folder, so an off-grid place is kept here too.
  templateType node;
  node.setReadPosition(40, 5);
  EXPECT_EQ(node.flowx, 40);
  EXPECT_EQ(node.flowy, 5);
  // The diagram's own placing of a new box still keeps to the grid.
  EXPECT_EQ(FlowNode::snapToGrid(40), 16);
  // The directory part is dropped before an icon path is stored, leaving the bare file name.
  EXPECT_EQ(FlowNode::storedIconPath(QStringLiteral("/opt/vandrel/usericons/press.png")), QStringLiteral("press.png"));
}

TEST(FlowTree, FlowElementWithoutUsedFolderIsEmpty) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Ads \"daily\""));
  // The number is set by hand because nothing in this test renumbers the model.
  flow.id = 3;
  flow.stopped = true;
  FolderNode& unused = s.folder(QStringLiteral("/hot/unused/"));
  // The folder is attached to the flow, but its inUse value is never raised, so the writer must
  // leave it out.
  addFlowNode(flow, unused);
  QString text;
  flow.writeXML(text, ElementWriteContext{});
  // With no folder to list, the element closes itself and has no folders part. The quotes in the
  // name are escaped, and a stopped flow writes stopped="1" in the place where a running one
  // writes active="1". The text is compared exactly, double spaces included.
  EXPECT_EQ(text, QStringLiteral("<group id=\"3\" name=\"Ads &quot;daily&quot;\"  link=\"\"  linkname=\"\"  "
                                 "basepath=\"\"  stopped=\"1\"  description=\"\"  background=\"\" />\n"));
}

TEST(FlowTree, FlowElementListsFoldersInUse) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  flow.id = 1;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  // The folder's number and use level are set directly, so the writer is tested without the role
  // computation. The nonzero inUse is what gets the folder listed, unlike in the test before.
  in.id = 4;
  in.inUse = 5;
  addFlowNode(flow, in);
  s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  ElementWriteContext context;
  context.currentFlow = &flow;
  context.writeTemplate = [](QString& text, const templateType& node) { text += "<template name=\"" + node.name + "\"/>\n"; };
  QString text;
  flow.writeXML(text, context);
  // The orgid attribute carries the folder's id, 4, and the callback's output stands between the
  // templates tags.
  EXPECT_EQ(text, QStringLiteral("<group id=\"1\" name=\"Print\"  link=\"\"  linkname=\"\"  basepath=\"\"  "
                                 "active=\"1\"  description=\"\"  background=\"\" ><folders>\n"
                                 "<folder orgid=\"4\"><templates>\n<template name=\"PDF\"/>\n</templates>\n</folder>\n"
                                 "</folders></group>\n"));
}

TEST(FlowTree, TooltipTexts) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  flow.itemdescription = QStringLiteral("Daily pages");
  flow.link = QStringLiteral("https://example.org/");
  EXPECT_EQ(flow.getInfoText(), QStringLiteral("Daily pages\nFlow has associated Web link (right click on tab to "
                                               "goto link) : https://example.org/"));
  // Once a link name is set, the tooltip shows it instead of the address.
  flow.linkname = QStringLiteral("Board");
  EXPECT_TRUE(flow.getInfoText().endsWith(QStringLiteral("goto link) to Board")));

  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  // The last argument makes this a link that needs the file, which is what the tooltip's "requires
  // output file" reports.
  virtualAction& link = s.link(in, in, flow, true);
  link.name = QStringLiteral("proof");
  EXPECT_EQ(link.getInfoText(), QStringLiteral("proof requires output file"));

  filenameTemplateType& pdf = s.definition(QStringLiteral("Pages"), QStringLiteral("*.PDF"));
  templateType& node = s.templateNode(in, pdf);
  // With the definition's default settings the whole file name is the item code and no project
  // code is taken. The template has no fail folder, so the text ends by asking for one.
  EXPECT_EQ(node.getInfoText(),
            QStringLiteral("Pages itemcode is entire filename projectcode not extracted\nPlease select a fail folder"));
  // A boundary is a pair of position and text. Position -1 means the text is the delimiter and is
  // shown in quotes; otherwise the zero-based position is shown counted from one, so {3, {}} reads
  // as 4 and {0, {}} as 1. The settings are changed after the node was made, and the node's
  // tooltip must still show them.
  FilenameTemplateSettings& r = pdf.settings;
  r.pnall = false, r.pnfrom = {-1, QStringLiteral("_")}, r.pnto = {3, {}}, r.pnforward = false;
  r.nopccheck = false, r.pcfrom = {0, {}}, r.pcto = {3, {}};
  // Both ends of the project group are delimiters, so the tooltip quotes the brackets instead of
  // giving numbers.
  r.pgcheck = true, r.pgfrom = {-1, QStringLiteral("[")}, r.pgto = {-1, QStringLiteral("]")};
  EXPECT_EQ(node.getInfoText(),
            QStringLiteral("Pages itemcode '_' to 4 (backwards) projectcode 1 to 4 project group '[' to ']' \n"
                           "Please select a fail folder"));
}

TEST(FlowTree, AFolderTooltipCountsTheFilesPassedOnlyWhileItsEngineProcesses) {
  SampleFlow s;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  in.filesPassed = 3;
  const QString passed = QStringLiteral("3 files have passed through since flow was started");
  // The count is already 3 here. Only the processing flag differs between the two checks, so the
  // flag alone decides whether the line is shown.
  EXPECT_FALSE(in.getInfoText().contains(passed));
  s.model.runState().processingRunning = true;
  EXPECT_TRUE(in.getInfoText().contains(passed));
}

// One row per poll state. The rows fill the fields by position, and three of the flags stand side
// by side as plain bools, so a reordered field would change the meaning of the rows without a
// compile error.
struct PollStateCase {
  // Used as the suffix of the generated test's name, so it must be unique among the rows and
  // contain only letters, digits and underscores.
  const char* name;
  bool scanned;
  bool deactivated;
  bool ftpWithoutWorker;
  bool flowStopped;
  std::int64_t nextPollIn;  // ms from now
  const char* expected;     // empty: no poll line at all
};

class FolderPollState : public ::testing::TestWithParam<PollStateCase> {};

TEST_P(FolderPollState, TheTooltipTellsWhenTheSourceFolderIsPolledNext) {
  const PollStateCase& c = GetParam();
  // The clock starts well above zero so that a poll time slightly in the past is still a valid
  // unsigned tick: 100,000 - 1 gives 99,999 instead of wrapping round. The scoped installation
  // comes before the model, so the tooltip is computed against this fixed time.
  platform::ManualClock clock(100'000);
  const platform::ScopedClock useClock(clock);
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  addFlowNode(flow, in);
  s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  in.scanned = c.scanned;
  in.settings.deactivated = c.deactivated;
  // The folder gets FTP settings, but nothing in this test starts a worker for it; that is the
  // state the row describes.
  if (c.ftpWithoutWorker) {
    in.settings.ftpServer = true;
    in.settings.ftpfolder = QStringLiteral("/in/");
  }
  flow.stopped = c.flowStopped;
  in.nextPollTick = std::uint64_t(100'000 + c.nextPollIn);
  s.model.runState().processingRunning = true;
  const QString info = in.getInfoText();
  const QString expected = QString::fromLatin1(c.expected);
  // Each known line must appear exactly when the row expects it, so a tooltip that gives two
  // reasons at once fails too. The last entry is just the start of its line, because the seconds
  // vary; that is why expected is tested with startsWith.
  for (const char* line : {"this folder has not yet been scanned comcpletely\n", "this folder has been deactivated\n",
                           "this folder has been disabled\n", "Flow is stopped\n", "next folder poll in"}) {
    const QString text = QString::fromLatin1(line);
    EXPECT_EQ(info.contains(text), !expected.isEmpty() && expected.startsWith(text)) << line;
  }
  // The loop compares the countdown by its opening words, so the full line with its number of
  // seconds is checked here.
  if (!expected.isEmpty()) {
    EXPECT_TRUE(info.contains(expected)) << info.toStdString();
  }
  // Nothing is told while processing is stopped.
  s.model.runState().processingRunning = false;
  // An empty string is contained in every string, so a row without an expected line looks for the
  // word "poll" instead.
  EXPECT_FALSE(in.getInfoText().contains(expected.isEmpty() ? QStringLiteral("poll") : expected));
}

// Rows with several flags set fix which reason wins: deactivated and disabled are both told in
// preference to a stopped flow. The first four rows also have a poll 5 seconds ahead, so a
// countdown shown beside the reason would be caught. 42,500 ms is shown as 42 whole seconds, and a
// poll time already reached gives no line.
INSTANTIATE_TEST_SUITE_P(
    States, FolderPollState,
    ::testing::Values(
        PollStateCase{"NotScanned", false, false, false, false, 5000,
                      "this folder has not yet been scanned comcpletely\n"},
        PollStateCase{"Deactivated", true, true, false, true, 5000, "this folder has been deactivated\n"},
        PollStateCase{"FtpWithoutWorker", true, false, true, true, 5000, "this folder has been disabled\n"},
        PollStateCase{"FlowStopped", true, false, false, true, 5000, "Flow is stopped\n"},
        PollStateCase{"PollAhead", true, false, false, false, 42'500, "next folder poll in 42 seconds\n"},
        PollStateCase{"PollDue", true, false, false, false, -1, ""}),
    [](const auto& test) { return std::string(test.param.name); });

// A mail folder's tooltip: the countdown to its fetch worker's next check
// ("%lu:%lu", minutes and seconds), "Checking mail now" once it is due,
// "Flow is stopped" in a stopped flow, nothing for a folder without mail.
TEST(FlowTree, TheTooltipCountsDownToTheNextMailCheck) {
  struct Case {
    const char* attributes;
    bool flowStopped;
    std::int64_t nextCheckIn;  // ms from now
    const char* expected;      // empty: no mail line
  };
  // 125,900 ms are 125 whole seconds, which is 2 minutes and 5 seconds, shown as "2:5" without a
  // leading zero. A difference of 0 already counts as due. The third row has time left as well, so
  // the stopped flow must take the place of the countdown.
  for (const Case& c : {Case{"emailget=\"1\"", false, 125'900, "Mail check in: 2:5\n"},
                        Case{"emailget=\"1\"", false, 0, "Mail check in: Checking mail now\n"},
                        Case{"emailget=\"1\"", true, 125'900, "Mail check in: Flow is stopped\n"},
                        Case{"", false, 125'900, ""}}) {
    // The rows share one test body, so the expected text is added to failure messages to tell
    // which row failed.
    SCOPED_TRACE(c.expected);
    platform::ManualClock clock(100'000);
    const platform::ScopedClock useClock(clock);
    SampleFlow s;
    FlowGroup& flow = s.flow(QStringLiteral("Mail"));
    FolderNode& in = s.folder(QStringLiteral("/hot/mail/"));
    addFlowNode(flow, in);
    // The row's text is not parsed: any non-empty string means that the emailget attribute is
    // added to the folder.
    if (*c.attributes) in.keptAttributes.push_back({QStringLiteral("emailget"), QStringLiteral("1")});
    flow.stopped = c.flowStopped;
    in.nextMailCheckTick = std::uint64_t(100'000 + c.nextCheckIn);
    s.model.runState().processingRunning = true;
    const QString info = in.getInfoText();
    if (*c.expected) {
      EXPECT_TRUE(info.contains(QLatin1String(c.expected))) << info.toStdString();
    } else {
      EXPECT_FALSE(info.contains(QStringLiteral("Mail check in"))) << info.toStdString();
    }
    s.model.runState().processingRunning = false;
    // The fixed start of the line is searched for, not the row's expected text, which is empty in
    // the last row and would always be found.
    EXPECT_FALSE(in.getInfoText().contains(QStringLiteral("Mail check in")));
  }
}

TEST(FlowTree, TemplateTooltipCountsTheFailFolder) {
  // Declared before the model, so the directory is removed after the model has been destroyed.
  QTemporaryDir dir;
  SampleFlow s;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")), dir.path() + "/");
  EXPECT_TRUE(node.getInfoText().endsWith(QStringLiteral(" (contains 0 files)")));
  testsupport::writeFile(dir.filePath("late.pdf"), "x");
  // The subdirectory must not be counted: the tooltip below still gives one file. The same node
  // reported 0 before, so the folder's current content is read when the text is asked for.
  QDir(dir.path()).mkdir("sub");
  // The tooltip goes on after the file name, so only this part of the text is compared.
  EXPECT_TRUE(node.getInfoText().contains(QStringLiteral("(contains 1 files newest file : late.pdf ")));
}

TEST(FlowTree, DuplicateWithClearFoldersUsesTheNoFolderNode) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  addFlowNode(flow, in);
  addFlowNode(flow, out);  // not a source folder: not copied
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  s.action(node, actionMoveCopyFolder, false, &out);

  // The first option clears the folders; the search and replace texts stay empty because no path
  // is rewritten.
  FlowGroup& copy = duplicateFlow(s.model, flow, {true, {}, {}});
  EXPECT_EQ(copy.name, QStringLiteral("Duplicate of Print"));
  ASSERT_EQ(copy.children().size(), 1u);
  EXPECT_EQ(copy.children()[0], &s.model.noFolder());
  // The copied template needs a folder to stand in, and with cleared folders that is the model's
  // shared no-folder node.
  ASSERT_EQ(s.model.noFolder().children().size(), 1u);
  const auto* copiedTemplate = static_cast<const templateType*>(s.model.noFolder().children()[0]);
  // The node is copied, but it goes on using the same filename definition as its source.
  EXPECT_EQ(copiedTemplate->filenameTemplate, node.filenameTemplate);
  ASSERT_EQ(copiedTemplate->children().size(), 1u);
  // The action's target is cleared in the same way: it points to the no-folder node, not to
  // /hot/out/.
  EXPECT_EQ(static_cast<const TestAction*>(copiedTemplate->children()[0])->links.destination, &s.model.noFolder());
  // Still just the two folders made above: duplicating added none, and the no-folder node is not
  // part of this list.
  EXPECT_EQ(s.model.folders().size(), 2u);
}

TEST(FlowTree, DuplicateWithSearchAndReplaceReusesOrAddsFolders) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  FolderNode& in = s.folder(QStringLiteral("/hot/a/in/"));
  in.settings.description = QStringLiteral("a input");
  FolderNode& out = s.folder(QStringLiteral("/hot/a/out/"));
  // Replacing /a/ with /b/ in the target gives /hot/b/out/, which differs from this folder only in
  // letter case. The lookup must ignore case, or a second folder for the same path would be added.
  FolderNode& existingOut = s.folder(QStringLiteral("/HOT/B/OUT/"));
  addFlowNode(flow, in);
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  // The target folder is not attached to the flow, so the copy can reach it only through this
  // action.
  s.action(node, actionMoveCopyFolder, false, &out);

  FlowGroup& copy = duplicateFlow(s.model, flow, {false, QStringLiteral("/a/"), QStringLiteral("/b/")});
  ASSERT_EQ(s.model.folders().size(), 4u);  // a new /hot/b/in/, the existing /HOT/B/OUT/ reused
  // New folders are appended, so the added one is last in the list.
  FolderNode& newIn = *s.model.folders().back();
  EXPECT_EQ(newIn.name, QStringLiteral("/hot/b/in/"));
  EXPECT_EQ(newIn.settings.description, QStringLiteral("a input"));  // "/a/" is not in it
  ASSERT_EQ(copy.children().size(), 1u);
  EXPECT_EQ(copy.children()[0], &newIn);
  EXPECT_EQ(newIn.parent, &copy);
  // The path runs from the new folder to its first template and on to that template's first
  // action.
  const auto* copiedAction = static_cast<const TestAction*>(newIn.children()[0]->children()[0]);
  EXPECT_EQ(copiedAction->links.destination, &existingOut);
  EXPECT_EQ(in.parent, &flow);  // the original keeps its flow
}

TEST(FlowTree, RemovingAFlowKeepsItsFoldersAndDropsItsLinks) {
  SampleFlow s;
  FlowGroup& first = s.flow(QStringLiteral("First"));
  FlowGroup& second = s.flow(QStringLiteral("Second"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  addFlowNode(first, in);
  addFlowNode(second, out);
  addFlowNode(second, in);  // in stands in both flows; its parent is now the second
  // Attaching a folder makes the flow its parent, so the second addFlowNode took it over.
  // Ownership is handed back because the parent decides whether the templates survive the removal
  // of the second flow.
  in.parent = &first;
  s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  s.link(in, out, first, false);
  s.link(in, out, second, true);
  // A folder has one diagram position per flow that shows it. Removing a flow must drop that
  // flow's entry and leave the other.
  in.flowPoints = {{&first, 1, 2}, {&second, 3, 4}};
  // This is a plain pointer to the flow about to go, so the removal has to reset it or it would
  // point to a flow no longer in the model.
  out.flowLink = &second;

  removeFlowNode(s.model, second, nullptr, false);
  EXPECT_EQ(s.model.flows(), std::vector<FlowGroup*>{&first});
  EXPECT_EQ(s.model.folders().size(), 2u);
  EXPECT_EQ(out.parent, nullptr);
  EXPECT_EQ(out.flowLink, nullptr);
  ASSERT_EQ(in.flowPoints.size(), 1u);
  EXPECT_EQ(in.flowPoints[0].flow, &first);
  ASSERT_EQ(in.virtualActions().size(), 1u);
  EXPECT_EQ(in.virtualActions()[0]->flow, &first);
  EXPECT_EQ(in.children().size(), 1u);  // its templates belong to the first flow

  // Now the folder leaves the flow that owns it. Its templates and its remaining link go as well,
  // but the folder itself stays in the model's list without a parent.
  removeFlowNode(s.model, in, &first, false);
  EXPECT_TRUE(first.children().empty());
  EXPECT_FALSE(in.hasChildren());  // templates of a folder leaving its flow go
  EXPECT_EQ(in.parent, nullptr);
  EXPECT_TRUE(in.virtualActions().empty());
  EXPECT_EQ(s.model.folders().size(), 2u);
}

TEST(FlowTree, RemovingAFolderWithLinksRemovesTheActionsThatTargetIt) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  s.model.currentFlow = &flow;
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  addFlowNode(flow, in);
  addFlowNode(flow, out);
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  s.action(node, actionConvert, true);
  s.action(node, actionMoveCopyFolder, false, &out);
  s.link(in, out, flow, true);

  // The last argument asks for the links to be removed too. The template had two actions, and the
  // move into /hot/out/ goes, which leaves the convert.
  removeFlowNode(s.model, out, &flow, true);
  EXPECT_EQ(flow.children(), std::vector<FlowNode*>{&in});
  EXPECT_EQ(node.children().size(), 1u);
  EXPECT_TRUE(in.virtualActions().empty());
}

TEST(FlowTree, DeletingAFolderLeavesNoDanglingLinks) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& out = s.folder(QStringLiteral("/hot/out/"));
  addFlowNode(flow, in);
  addFlowNode(flow, out);
  virtualAction& link = s.link(in, out, flow, true);
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  // The references to this action and to the link are read again after the folder is deleted, so
  // both objects must survive the deletion.
  TestAction& move = s.action(node, actionMoveCopyFolder, false, &out);
  out.virtualSources.push_back(&in);
  s.model.deleteFolder(out);
  EXPECT_EQ(s.model.folders().size(), 1u);
  EXPECT_EQ(flow.children(), std::vector<FlowNode*>{&in});
  // Here the link and the action are kept and redirected to the no-folder node, so their
  // destination is neither null nor a pointer to the deleted folder.
  EXPECT_EQ(link.destination, &s.model.noFolder());
  EXPECT_EQ(move.links.destination, &s.model.noFolder());
}

TEST(FlowTree, GroupAndVirtualActionElementsReadBack) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  FolderNode& a = s.folder(QStringLiteral("/a/"));
  FolderNode& b = s.folder(QStringLiteral("/b/"));
  // The elements refer to flows and folders by number, so the numbers must be set before anything
  // is written or read back.
  flow.id = 1;
  a.id = 1;
  b.id = 2;

  // The name and link name are made longer than their limits: 600 characters must be cut to 500,
  // and 150 to 100. Stopped and active are both set, and the flow must read as stopped.
  XmlAttributeMap group{{"id", "1"}, {"name", QString(600, QLatin1Char('n'))}, {"linkname", QString(150, QLatin1Char('l'))},
                        {"basepath", "/jobs/"}, {"stopped", "1"}, {"active", "1"}, {"description", "Daily"}};
  FlowGroup read;
  EXPECT_TRUE(read.readXML(group, false));
  EXPECT_EQ(read.name.size(), 500);
  EXPECT_EQ(read.linkname.size(), 100);
  EXPECT_EQ(read.basepath, QStringLiteral("/jobs/"));
  EXPECT_TRUE(read.stopped);
  EXPECT_EQ(read.itemdescription, QStringLiteral("Daily"));
  FlowGroup imported;
  // With the second argument true the same attributes give a different result: the call returns
  // false and the base path is not taken over.
  EXPECT_FALSE(imported.readXML(group, true));
  EXPECT_TRUE(imported.basepath.isEmpty());

  virtualAction& link = s.link(a, b, flow, true);
  link.name = QStringLiteral("proof");
  link.flowx = 48;
  link.flowy = 16;
  link.flowpt1x = 5;
  link.flowpt2y = -7;
  QString text;
  link.writeXML(text);
  EXPECT_EQ(text, QStringLiteral("<virtualaction destid=\"2\"  sourceid=\"1\"  groupid=\"1\"  needfile=\"1\"  "
                                 "text=\"proof\"  flowx=\"48\" flowy=\"16\" itemdescription=\"\" flowpt1x=\"5\" "
                                 "flowpt1y=\"0\" flowpt2x=\"0\" flowpt2y=\"-7\"/>\n"));
  // The attributes that were written as zero or empty are left out here. They must read as those
  // same defaults, or the second text would differ from the first.
  XmlAttributeMap element{{"destid", "2"}, {"sourceid", "1"}, {"groupid", "1"}, {"needfile", "1"}, {"text", "proof"},
                          {"flowx", "48"}, {"flowy", "16"}, {"flowpt1x", "5"}, {"flowpt2y", "-7"}};
  virtualAction* again = virtualAction::readXML(element, s.model);
  ASSERT_NE(again, nullptr);
  // Reading attaches the new link to its source folder, beside the one made above.
  EXPECT_EQ(a.virtualActions().size(), 2u);
  QString textAgain;
  again->writeXML(textAgain);
  EXPECT_EQ(textAgain, text);

  element.set("destid", "3");  // no third folder: a damaged file
  // A number that matches no folder gives null, and nothing is attached: the source still has two
  // links.
  EXPECT_EQ(virtualAction::readXML(element, s.model), nullptr);
  EXPECT_EQ(a.virtualActions().size(), 2u);
}

TEST(FlowTree, RemovingATemplateAFileInWorkUsesIsReportedBeforeItIsDeleted) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  FlowGroup& other = s.flow(QStringLiteral("Other"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  FolderNode& spare = s.folder(QStringLiteral("/hot/spare/"));
  addFlowNode(flow, in);
  addFlowNode(flow, spare);
  addFlowNode(other, in);  // shown in a second flow too, still owned by the first
  in.parent = &flow;
  templateType& used = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  templateType& unused = s.templateNode(spare, s.definition(QStringLiteral("TIF"), QStringLiteral("*.TIF")));
  {
    auto file = std::make_unique<File>();
    // The file is tied to the tree through its template alone; from there the folder and the flow
    // follow.
    file->setFileTemplate(&used);
    // The list is changed under its lock, and the block ends the lock before the model is asked
    // for affected files.
    const ActiveFilesLock lock = s.model.activeFiles().lock();
    s.model.activeFiles().append(std::move(file));
  }
  // Asks what a removal would affect without removing anything, so the same model can be queried
  // repeatedly. The flow is passed along because one folder can stand in several flows.
  const auto reasons = [&](const FlowNode& node, const FlowGroup& from) {
    QStringList texts;
    for (const AffectedFile& file : listAffectedFiles(s.model, node, &from).files) texts << file.reason;
    return texts;
  };
  // The reason depends on what is removed: the template itself gives error 30, while the folder or
  // the flow around it gives error 31 for the same file.
  EXPECT_EQ(reasons(used, flow), QStringList{QStringLiteral("Error 30: The file's template has been removed from folder")});
  EXPECT_EQ(reasons(in, flow), QStringList{QStringLiteral("Error 31: The file's folder has been removed")});
  EXPECT_EQ(reasons(flow, flow), QStringList{QStringLiteral("Error 31: The file's folder has been removed")});
  // Leaving a flow that does not own it, a folder keeps its templates.
  EXPECT_TRUE(reasons(in, other).isEmpty());
  EXPECT_TRUE(reasons(unused, flow).isEmpty());
  EXPECT_TRUE(reasons(spare, flow).isEmpty());
  // The second flow shows the folder but does not own it, so removing the whole flow affects no
  // file either.
  EXPECT_TRUE(reasons(other, other).isEmpty());
}

TEST(FlowTree, DeletingTheOnlyFlowLeavesOneEmptyFlowThatIsCurrent) {
  SampleFlow s;
  FlowGroup& only = s.flow(QStringLiteral("Only"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  addFlowNode(only, in);
  s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  s.model.currentFlow = &only;
  // The model is left with a fresh flow instead of an empty list, so the current flow never
  // becomes null here.
  deleteFlow(s.model, only);
  ASSERT_EQ(s.model.flows().size(), 1u);
  // The flow is fetched from the model again, because the reference to the deleted one must not be
  // used any more.
  FlowGroup* left = s.model.flows().front();
  EXPECT_EQ(left->name, QStringLiteral("New Flow"));
  EXPECT_TRUE(left->children().empty());
  EXPECT_EQ(s.model.currentFlow, left);
  EXPECT_EQ(s.model.folders().size(), 1u);  // the folder list keeps the folder
}

TEST(FlowTree, DeletingTheCurrentFlowMakesTheFirstCurrentAndAnotherKeepsIt) {
  SampleFlow s;
  FlowGroup& first = s.flow(QStringLiteral("First"));
  FlowGroup& second = s.flow(QStringLiteral("Second"));
  FlowGroup& third = s.flow(QStringLiteral("Third"));
  s.model.currentFlow = &third;
  // The deleted flow is not the current one, so the current flow stays as it is.
  deleteFlow(s.model, second);
  EXPECT_EQ(s.model.currentFlow, &third);
  // This time the current flow is deleted, and the pointer must move to the first flow left.
  deleteFlow(s.model, third);
  EXPECT_EQ(s.model.currentFlow, &first);
  EXPECT_EQ(s.model.flows(), std::vector<FlowGroup*>{&first});
}

TEST(FlowTree, TheFilesInWorkAFlowsRemovalWouldLeaveAreNamedAndSentToFail) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Prepress"));
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  addFlowNode(flow, in);
  templateType& used = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  auto file = std::make_unique<File>();
  file->setFileTemplate(&used);
  file->name = QStringLiteral("job.pdf");
  {
    const ActiveFilesLock lock = s.model.activeFiles().lock();
    s.model.activeFiles().append(std::move(file));
  }
  // The files are listed while the template still exists, and the result is handed to
  // failAffectedFiles. Code that deletes the flow has to do both before the nodes go.
  const AffectedFiles listed = listAffectedFiles(s.model, flow, &flow);
  ASSERT_EQ(listed.files.size(), 1U);
  EXPECT_EQ(listed.files.front().shownName, QStringLiteral("job.pdf"));
  EXPECT_FALSE(listed.heldByWorker);
  // The return value is the number of files that were failed.
  EXPECT_EQ(failAffectedFiles(s.model, listed, &flow), 1);
  // Taken after failAffectedFiles has returned and held to the end of the test, because the record
  // is read by reference.
  const ActiveFilesLock lock = s.model.activeFiles().lock();
  const File& failed = *s.model.activeFiles().records().front();
  // The failed record no longer points to the template, so the template can be deleted without
  // leaving a stale pointer behind.
  EXPECT_EQ(failed.fileTemplate(), nullptr);
  EXPECT_EQ(failed.failure().message, QStringLiteral("Error 31: The file's folder has been removed"));
  EXPECT_EQ(failed.extras().failNode, nullptr) << "a fail element inside the removed flow is dropped";
}
