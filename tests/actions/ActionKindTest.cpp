// The kinds: defaults of a new action, capability bits, copying and the
// processing that is not built yet.
#include "ActionTestSupport.h"

#include "app/CWException.h"
#include "model/flow/ActionEnvironment.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/settings/ModelServices.h"
#include "model/flow/QuorvaneRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace actions;
using actiontest::read;
using actiontest::write;

// One row per kind, holding what a newly made action of it must show. Rows are used in two ways:
// `typeName` makes the action by its name in the settings file, `kind` by its number.
struct KindCase {
  int kind;
  const char* typeName;
  // Capability bits, compared as a whole, so a bit added to a kind or taken from it has to be
  // changed here too.
  unsigned flags;
  const char* nodeName;
  const char* label;
  bool copies;
  int commandId;
  bool destinationPrefixes;
  int priority;
  int setStatus;
  int setProjectGroup;
  // -1 in the rows whose kind has no length of its own; only the split starts with 4.
  int pageNumberLength;
};

const KindCase kindCases[] = {
    {0, "MoveCopyQuorvane", 0x008, "Copy to Quorvane", "Copy", true, 32791, false, 1, 1, 0, -1},
    {1, "Publish", 0x200, "Publish to Korvenda", "Publish", false, 32961, true, 1, 0, 0, -1},
    {2, "XML2Quorvane", 0x601, "XML to Quorvane", "XML Export", false, 32796, true, 1, 1, 1, -1},
    {3, "MoveCopyFolder", 0x806, "Copy to folder", "Copy", true, 32793, false, 1, 0, 0, -1},
    {4, "SplitFile", 0x006, "Split PDF", "Split", false, 32794, false, 2, 0, 0, 4},
    {5, "AddProject", 0xA0F, "Add New Quorvane Project", "Add project", false, 32795, true, 1, 0, 1, -1},
    {6, "CREO", 0x0CE, "Creo file name add-on", "CREO", false, 32797, false, 1, 0, 0, -1},
    {7, "Prefix", 0xA04, "Distribute to folder", "Distribute", false, 32856, true, 1, 0, 0, -1},
    {8, "Convert", 0x202, "Convert file", "Convert", false, 32911, true, 1, 0, 0, -1},
    {9, "Import", 0x206, "Import file", "Import", false, 32916, true, 1, 0, 0, -1},
};

class ActionKind : public testing::TestWithParam<KindCase> {};

// Makes the action by type name, so the row also proves that the name leads to the right kind
// number.
TEST_P(ActionKind, NewActionHasTheKindsDefaults) {
  const KindCase& c = GetParam();
  auto action = createAction(QString::fromLatin1(c.typeName));
  ASSERT_TRUE(action);
  EXPECT_EQ(action->kind(), c.kind);
  // The node type, the same for the ten kinds, unlike `kind()`.
  EXPECT_EQ(action->getType(), 4);
  EXPECT_EQ(action->flags, c.flags);
  EXPECT_EQ(action->name, QString::fromLatin1(c.nodeName));
  EXPECT_EQ(action->label, QString::fromLatin1(c.label));
  EXPECT_EQ(action->isCopy, c.copies);
  EXPECT_EQ(action->getCommandId(), c.commandId);
  EXPECT_EQ(action->hasDestinationPrefixes(), c.destinationPrefixes);
  EXPECT_EQ(action->priority, c.priority);
  EXPECT_EQ(action->setStatus, c.setStatus);
  EXPECT_EQ(action->setProjectGroup, c.setProjectGroup);
  EXPECT_EQ(action->pageNumberLength, c.pageNumberLength);
  // Shared by every kind.
  EXPECT_EQ(action->projectGroupId, -1);
  EXPECT_EQ(action->statusId, -1);
  // Stays at -1 until the configuration check finds the status id in the model.
  EXPECT_EQ(action->statusIndex, -1);
  EXPECT_EQ(action->overwriteRule, OverwriteMode::overwrite);
  EXPECT_EQ(action->versionSuffix, QStringLiteral("-$version"));
  EXPECT_EQ(action->destinationFolderId, noFolderId);
  EXPECT_EQ(action->altDestinationFolderId, noFolderId);
  EXPECT_EQ(action->pnFrom, -1);
  EXPECT_EQ(action->pnTo, -1);
  EXPECT_FALSE(action->waitForStatus);
  EXPECT_FALSE(action->hasRenameRules());
}

// Writes a new action, reads the text and writes it again: equal texts show that no default is
// lost or altered on the way. The distribution kind is the exception, as its first reading changes
// it.
TEST_P(ActionKind, NewActionReadsBackAsItWasWritten) {
  auto action = createAction(GetParam().kind);
  const QString text = write(*action);
  auto again = read(text);
  ASSERT_TRUE(again);
  if (GetParam().kind == actionPrefix) {
    // Read back, a distribution whose prefix list is not in use delivers to its
    // destination folder, which it then writes.
    EXPECT_EQ(again->flags, GetParam().flags | capDestinationFolder);
    // The change happens once: after the first reading, another round of writing and reading
    // leaves the text as it is.
    EXPECT_EQ(write(*read(write(*again))), write(*again));
    return;
  }
  EXPECT_EQ(write(*again).toStdString(), text.toStdString());
}

// Hands each kind a default File it cannot process. Three kinds are skipped, Convert returns
// false, and the other six must throw a CWException with the exact message and fail flag listed
// below.
TEST_P(ActionKind, ProcessingFailsAFileTheKindCannotWorkOn) {
  const testsupport::ProgramFolder home;  // the logs the kinds write stay in the test's folder
  // The Quorvane kinds run their bodies (QuorvaneActionServiceTest).
  for (const int quorvaneKind : {actionUploadQuorvane, actionAddProject, actionCreo}) {
    if (GetParam().kind == quorvaneKind) GTEST_SKIP() << "run by the service tests";
  }
  auto action = createAction(GetParam().kind);
  ModelServices services;
  ActionEnvironment environment{services};
  File file;
  if (GetParam().kind == actionConvert) {
    // The action hands the file to the worker of its convert type.
    EXPECT_FALSE(action->doAction(file, environment));
    return;
  }
  // Each kind fails the file for what it lacks: the fail flag sends it to its
  // fail folder; the kinds that read the file try an unreadable one again.
  struct Failure {
    QString message;
    // Compared with `failNow()`: true sends the file straight to the fail folder, false lets it be
    // tried again.
    bool keep;
  };
  const std::map<int, Failure> failures{
      {actionMoveCopyFolder, {QStringLiteral("The action has no destination folder"), true}},
      {actionPrefix, {QStringLiteral("The action has no destination folder"), true}},
      {actionSplitFile, {QStringLiteral("Error 100: PDF file is probably corrupt could not open the pdf file"), true}},
      {actionPublish, {QStringLiteral("Project must have custom view project '%1' does not").arg(file.project->name), true}},
      {actionXmlToQuorvane, {QStringLiteral("Error 140: Could not open file"), false}},
      {actionImport, {QStringLiteral("Could not open "), false}}};
  // A kind without an entry makes `at` throw, so a new kind fails this test until its failure is
  // listed.
  const Failure& expected = failures.at(GetParam().kind);
  try {
    action->doAction(file, environment);
    // Without this line a kind that quietly accepted the file would pass, since the checks stand
    // only in the handler.
    FAIL() << "doAction returned";
  } catch (const CWException& e) {
    EXPECT_EQ(e.failNow(), expected.keep);
    EXPECT_EQ(e.message().toStdString(), expected.message.toStdString());
  }
}

// The priority is changed to 9 in the text before reading, because a copy left at its defaults
// would otherwise look right. If the written form of the attribute changed, the replacement would
// find nothing and the check for 9 would fail.
TEST_P(ActionKind, DuplicateCopiesEverySetting) {
  const QString text = write(*createAction(GetParam().kind));
  auto source = read(QString(text).replace(QStringLiteral("priority=\"%1\"").arg(GetParam().priority),
                                           QStringLiteral("priority=\"9\"")));
  ASSERT_TRUE(source);
  source->keptAttributes.push_back({QStringLiteral("kept"), QStringLiteral("x")});
  FlowModel model;
  NodeCopy duplicated = source->duplicate(model, {});
  ASSERT_TRUE(duplicated.owned);
  // Refers to the node inside `duplicated`, which has to outlive it. The cast throws if the
  // duplicate is not an action.
  const auto& copy = dynamic_cast<const ActionNode&>(*duplicated.node);
  EXPECT_EQ(copy.priority, 9);
  EXPECT_EQ(write(copy), write(*source));
}

// The type name becomes the test's suffix, so a failure names its kind; it has to be unique and
// free of spaces.
INSTANTIATE_TEST_SUITE_P(TenKinds, ActionKind, testing::ValuesIn(kindCases),
                         [](const testing::TestParamInfo<KindCase>& testInfo) { return std::string(testInfo.param.typeName); });

// Covers the defaults that only one kind has and the shared table cannot hold. The objects are
// made directly, without the factory.
TEST(ActionKinds, KindSpecificDefaults) {
  AMoveCopyQuorvane quorvane;
  EXPECT_EQ(quorvane.uploadType, 2);
  EXPECT_FALSE(quorvane.waitFile);
  AXMLQuorvane xml;
  EXPECT_EQ(xml.options, (std::array<bool, 6>{false, true, false, false, false, false}));
  EXPECT_EQ(xml.oldDestFolderId, noFolderId);
  ASplit split;
  EXPECT_TRUE(split.replacePageNumber);
  EXPECT_EQ(split.pageSeparator, QLatin1Char('-'));
  EXPECT_TRUE(split.multiPageAll);
  EXPECT_TRUE(split.renameSingle);
  AAddProject project;
  EXPECT_EQ(project.customViewId, 5);
  EXPECT_EQ(project.areaId, 5);
  EXPECT_EQ(project.maxPage, 100);
  EXPECT_EQ(project.waitTime, 1);
  APrefix prefix;
  EXPECT_TRUE(prefix.duplicateNumberForwards);
  EXPECT_TRUE(prefix.duplicateForward);
  EXPECT_TRUE(prefix.insertLeft);
  EXPECT_EQ(prefix.duplicateFrom, -1);
  AConvert convert;
  EXPECT_EQ(convert.zipDelay, 300000);
  EXPECT_EQ(convert.conversion(), ConvertType::createPdf);
  EXPECT_NE(convert.typeSettingsIf<CreatePdfSettings>(), nullptr);
  // Switches the one `convert` object to another type and returns that same object, so each use
  // replaces the settings of the one before. Read the result at once; a reference to earlier
  // settings must not be kept.
  const auto newOf = [&convert](ConvertType type) -> const AConvert& {
    convert.setConversion(type);
    return convert;
  };
  EXPECT_EQ(newOf(ConvertType::splitPdf).typeSettings<SplitPdfSettings>().type, SplitType::toolkit35);
  EXPECT_EQ(newOf(ConvertType::watermark).typeSettings<WatermarkSettings>().position, 4);
  EXPECT_EQ(newOf(ConvertType::photoshopAction).typeSettings<PhotoshopActionSettings>().saveFormat, 1246774599);
  EXPECT_TRUE(newOf(ConvertType::zipFiles).typeSettings<ZipSettings>().folders);
  EXPECT_EQ(newOf(ConvertType::renderSwf).typeSettings<SwfRenderSettings>().singleFrameDelay, 3000);
  // An action holds its own type's settings alone.
  EXPECT_EQ(convert.typeSettingsIf<ZipSettings>(), nullptr);
  // A type without settings of its own holds the empty alternative, not null.
  EXPECT_NE(newOf(ConvertType::distiller).typeSettingsIf<std::monostate>(), nullptr);
  AImport import;
  EXPECT_EQ(import.storeId, -1);
  EXPECT_TRUE(import.findFile);
  EXPECT_EQ(import.pageNames.pageNumLength, 4);
}

// The first argument chooses copy or move, the second the waiting variant. Each combination has
// its own command: for folders 32793 copies, 32792 moves, 32787 copies after waiting and 32786
// moves after waiting.
TEST(ActionKinds, MoveVariantsNameAndCommand) {
  AMoveCopyQuorvane move(false);
  EXPECT_EQ(move.getCommandId(), 32790);
  EXPECT_EQ(move.label, QStringLiteral("Move"));
  EXPECT_EQ(move.name, QStringLiteral("Move to Quorvane"));
  AMoveCopyFolder waitingCopy(true, true);
  EXPECT_EQ(waitingCopy.getCommandId(), 32787);
  AMoveCopyFolder waitingMove(false, true);
  EXPECT_EQ(waitingMove.getCommandId(), 32786);
  EXPECT_EQ(waitingMove.name, QStringLiteral("Move to folder"));
  EXPECT_EQ(AMoveCopyFolder(false).getCommandId(), 32792);
}

// Copying takes any action, so a mismatch shows only at run time, as a std::logic_error.
TEST(ActionKinds, CopyingAcrossKindsIsRefused) {
  ACreo creo;
  ASplit split;
  EXPECT_THROW(creo.copy(split), std::logic_error);
}

// The target starts with a prefix list and the source has had its own removed; the copy has to
// drop the target's list, not keep the old one.
TEST(ActionKinds, CopyWithoutSourceDestinationListLeavesNone) {
  APrefix withList;
  auto source = read(QStringLiteral(R"xml(<action type="Prefix" distributetype="8"/>)xml"));
  ASSERT_TRUE(source);
  source->destinationPrefixes.reset();
  withList.copy(*source);
  EXPECT_FALSE(withList.hasDestinationPrefixes());
}

// An unknown name is no error: the lookup gives -1, and both the factory and the reader give null,
// which callers have to test for.
TEST(ActionKinds, TypeNamesMatchIgnoringCase) {
  EXPECT_EQ(kindFromTypeName(QStringLiteral("splitfile")), actionSplitFile);
  EXPECT_EQ(kindFromTypeName(QStringLiteral("CONVERT")), actionConvert);
  EXPECT_EQ(kindFromTypeName(QStringLiteral("Unknown")), -1);
  EXPECT_EQ(createAction(QStringLiteral("Unknown")), nullptr);
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="Teleport"/>)xml")), nullptr);
}

// The `waitstatusid` attribute alone selects the waiting variant. The default is reversed from a
// new action's: made by the factory it copies, read without `move` it moves, and only `move="0"`
// makes it a copy.
TEST(ActionKinds, WaitStatusIdMakesTheWaitingVariant) {
  auto waiting = read(QStringLiteral(R"xml(<action type="MoveCopyFolder" waitstatusid="3"/>)xml"));
  ASSERT_TRUE(waiting);
  EXPECT_TRUE(waiting->waitForStatus);
  EXPECT_FALSE(waiting->isCopy);  // no `move`: moves
  EXPECT_EQ(waiting->getCommandId(), 32786);
  auto plain = read(QStringLiteral(R"xml(<action type="MoveCopyFolder" move="0"/>)xml"));
  EXPECT_FALSE(plain->waitForStatus);
  EXPECT_TRUE(plain->isCopy);
}

}  // namespace
