// Reading rules of single attributes and what other records own.
#include "ActionTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace actions;
using actiontest::read;
using actiontest::write;

// The attribute is named move but the field is isCopy, so the sense is reversed: no attribute
// means a move, and only the explicit 0 gives a copy. The label and the command id follow from the
// same choice, so they are checked on the copy.
TEST(ActionReadRules, MoveAbsentMovesAndZeroCopies) {
  EXPECT_FALSE(read(QStringLiteral(R"xml(<action type="MoveCopyQuorvane"/>)xml"))->isCopy);
  auto copy = read(QStringLiteral(R"xml(<action type="MoveCopyQuorvane" move="0"/>)xml"));
  EXPECT_TRUE(copy->isCopy);
  EXPECT_EQ(copy->label, QStringLiteral("Copy"));
  EXPECT_EQ(copy->getCommandId(), 32791);
}

// 5 is the highest value with a meaning of its own. 7 is not clamped to 5 but falls back to plain
// overwriting.
TEST(ActionReadRules, OverwriteAboveFiveReadsAsOverwrite) {
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="MoveCopyFolder" overwrite="7"/>)xml"))->overwriteRule, OverwriteMode::overwrite);
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="MoveCopyFolder" overwrite="5"/>)xml"))->overwriteRule, OverwriteMode::versionNew);
}

// Numbers are stored zero-based, so pnfrom 3 is held as 2 and written as 3 again. A text that is
// no number gives -1, and pnToText keeps the text itself so that it can be written back.
TEST(ActionReadRules, PageNumberPositionsAreOneBasedInTheFile) {
  auto creo = read(QStringLiteral(R"xml(<action type="CREO" pnfrom="3" pnto="end"/>)xml"));
  EXPECT_EQ(creo->pnFrom, 2);
  EXPECT_EQ(creo->pnTo, -1);
  EXPECT_EQ(creo->pnToText, QStringLiteral("end"));
  const QString text = write(*creo);
  EXPECT_TRUE(text.contains(QStringLiteral(" pnfrom=\"3\" ")));
  EXPECT_TRUE(text.contains(QStringLiteral(" pnto=\"end\" ")));
}

// Ids run up to and including folderCount. With 5 folders, 5 is kept while 6 and 9 become
// noFolderId.
TEST(ActionReadRules, FolderIdsOutsideTheFolderListMeanNoFolder) {
  ActionElementContext context;
  context.folderCount = 5;
  auto action = read(QStringLiteral(R"xml(<action type="MoveCopyFolder" destinationfolderid="9" altdestinationfolderid="5"/>)xml"), context);
  EXPECT_EQ(action->destinationFolderId, noFolderId);
  EXPECT_EQ(action->altDestinationFolderId, 5);
  auto beyond = read(QStringLiteral(R"xml(<action type="MoveCopyFolder" altdestinationfolderid="6"/>)xml"), context);
  EXPECT_EQ(beyond->altDestinationFolderId, noFolderId);
  // An alternative folder that was rejected is left out altogether, not written as a placeholder
  // id.
  EXPECT_FALSE(write(*beyond).contains(QStringLiteral("altdestinationfolderid")));
  // A negative id is refused with a default context too, where no folder count has been set by the
  // test.
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="CREO" destinationfolderid="-1"/>)xml"))->destinationFolderId, noFolderId);
}

// The template's status fills in only when the element has none. Once taken over it belongs to the
// action, so 6 is written as the action's own statusid; without a template value the attribute is
// left out.
TEST(ActionReadRules, MissingStatusIdTakesTheTemplates) {
  ActionElementContext context;
  context.templateStatusId = 6;
  auto action = read(QStringLiteral(R"xml(<action type="CREO"/>)xml"), context);
  EXPECT_EQ(action->statusId, 6);
  EXPECT_TRUE(write(*action).contains(QStringLiteral(" statusid=\"6\" ")));
  EXPECT_FALSE(write(*read(QStringLiteral(R"xml(<action type="CREO"/>)xml"))).contains(QStringLiteral("statusid")));
}

// The offset is 4, so flowpt1x 10 becomes 14, while flow points at 0 stay 0 and do not turn into
// 4. For the position, quorvaneflowx and quorvaneflowy win over flowx and flowy: 50 gives 54 and
// 60 gives 64, and the 1 and 2 are ignored.
TEST(ActionReadRules, PositionOffsetMovesEveryPositionButZeroPoints) {
  ActionElementContext context;
  context.positionOffset = 4;
  auto action = read(QStringLiteral(
      R"xml(<action type="XML2Quorvane" flowpt1x="10" flowpt1y="0" flowx="1" flowy="2" quorvaneflowx="50" quorvaneflowy="60"/>)xml"),
                     context);
  // The outer parentheses keep the preprocessor from splitting the macro argument at the commas in
  // the braces.
  EXPECT_EQ(action->flowPoints, (std::array<int, 4>{14, 0, 0, 0}));
  EXPECT_EQ(action->flowx, 54);
  EXPECT_EQ(action->flowy, 64);
}

// The counter is read either way, but without rename rules it is not written, so a second reading
// starts from 0. Having moveinsertprojectcode set does not count as a rename rule.
TEST(ActionReadRules, RenameCounterIsWrittenOnlyWithRenameRules) {
  auto without = read(QStringLiteral(R"xml(<action type="CREO" renamecounter="5" moveinsertprojectcode="1"/>)xml"));
  EXPECT_EQ(without->renameCounter, 5);
  EXPECT_FALSE(write(*without).contains(QStringLiteral("renamecounter")));
  EXPECT_EQ(read(write(*without))->renameCounter, 0);
}

// Goes through the reader twice, so the writer's escaping is tested along with the reader's
// resolving of entities.
TEST(ActionReadRules, TextWithAmpersandSurvives) {
  auto action = read(QStringLiteral(R"xml(<action type="Prefix" distributetext="A &amp; B &lt;&quot;x&apos;&gt;"/>)xml"));
  auto again = read(write(*action));
  EXPECT_EQ(dynamic_cast<APrefix&>(*again).distributeText, QStringLiteral("A & B <\"x'>"));
}

// Both types share the base 0xA04. Type 4 adds 0x0C0, giving 0xAC4, and type 8 adds 0x002, giving
// 0xA06; type 8 also writes its destination folder.
TEST(ActionReadRules, DistributionTypeDecidesCapabilities) {
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="Prefix" distributetype="4"/>)xml"))->flags, 0xA04u | 0x0C0u);
  auto byText = read(QStringLiteral(R"xml(<action type="Prefix" distributetype="8" destinationfolderid="2"/>)xml"));
  EXPECT_EQ(byText->flags, 0xA04u | 0x002u);
  // The prefix set exists even though the input has no prefixes element.
  ASSERT_TRUE(byText->destinationPrefixes);
  EXPECT_EQ(byText->destinationPrefixes->entryType, 4);
  EXPECT_TRUE(write(*byText).contains(QStringLiteral(" destinationfolderid=\"2\" ")));
}

// Here the flags depend on the child element: useprefix 0 adds 0x002 to 0xA04, and useprefix 1
// does not. They can be settled only once the child is known.
TEST(ActionReadRules, DistributionWithoutPrefixesHasADestinationFolder) {
  auto unused = read(QStringLiteral(
      R"xml(<action type="Prefix" destinationfolderid="2"><prefixes useprefix="0"/></action>)xml"));
  EXPECT_EQ(unused->flags, 0xA06u);
  EXPECT_EQ(unused->destinationFolderId, 2);
  auto used = read(QStringLiteral(R"xml(<action type="Prefix"><prefixes useprefix="1"/></action>)xml"));
  EXPECT_EQ(used->flags, 0xA04u);
}

// The two results differ in bit 0x400 alone, which setpc 1 clears.
TEST(ActionReadRules, SettingTheProjectCodeAllowsProjectCodeTemplates) {
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="XML2Quorvane" setpc="1"/>)xml"))->flags, 0x201u);
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="XML2Quorvane" setpc="0"/>)xml"))->flags, 0x601u);
}

// The input is 7;7,1,2 and so on up to 40, with both separators. Repeats take no place, so the
// thirty kept are 7, then 1 to 6, then 8 to 30. If repeats counted, the last would be 28.
TEST(ActionReadRules, IdListsSkipRepeatsAndKeepThirty) {
  QStringList ids;
  for (int i = 1; i <= 40; ++i) ids << QString::number(i);
  auto action = read(QStringLiteral(R"xml(<action type="CREO" metaids="7;7,%1"/>)xml").arg(ids.join(QLatin1Char(','))));
  ASSERT_EQ(action->metaIds.size(), maxIdListLength);
  EXPECT_EQ(action->metaIds.front(), 7);
  EXPECT_EQ(action->metaIds.back(), 30);
}

// 0 is raised to 1 for this kind, while 2 is kept.
TEST(ActionReadRules, AddProjectAlwaysAssignsAGroup) {
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="AddProject" setprojectgroup="0"/>)xml"))->setProjectGroup, 1);
  EXPECT_EQ(read(QStringLiteral(R"xml(<action type="AddProject" setprojectgroup="2"/>)xml"))->setProjectGroup, 2);
}

// The element has no usealternate, so giving the alternative folder is enough to turn it on.
TEST(ActionReadRules, ImportWithAlternativeFolderUsesIt) {
  auto action = read(QStringLiteral(R"xml(<action type="Import" importtype="4" altdestinationfolderid="3"/>)xml"));
  EXPECT_TRUE(dynamic_cast<AImport&>(*action).useAlternate);
  EXPECT_EQ(action->name, QStringLiteral("Import - Activation XML"));
}

// The name is built from converttype, as the element carries no text for it.
TEST(ActionReadRules, ConvertNamesItsType) {
  auto action = read(QStringLiteral(R"xml(<action type="Convert" converttype="11"/>)xml"));
  EXPECT_EQ(action->name, QStringLiteral("Convert - ZIP files or folders"));
}

// The text must already be in the writer's layout, since it is compared whole. It mixes attributes
// this kind does not use, futuresetting and kvtitle, with an unknown element and its nested child.
// The unknown attributes come last in the tag, and the entities in the nested value must be
// escaped again.
TEST(ActionReadRules, ElementsAndAttributesOfOtherRecordsAreKept) {
  const QString text = QStringLiteral(
      R"xml(<action displaynam="CREO" type="CREO" priority="1" flowpt1x="0" flowpt1y="0" flowpt2x="0" flowpt2y="0"  itemdescription=""  destinationfolderid="0"  overwrite="1"  overwriteversion="-$version"  left="0"  pnnumberforwards="0"  pnto=""  pnforward="1"  pnfrom=""  setstatus="0"  uploadmetadata="0"  futuresetting="1"  kvtitle="not a Korvenda action" >
<statusprefixes useprefix="0" synchronizelist="lists/status.lst" usedefaultprefix="0" enablesynchronize="1">
<prefix pnfrom="" pnto="" pnforward="1" numberforwards="0" removeprefix="0" removefromto="0" relativeto="0" prefix="" source="0" regexp="0" lookupid="-1" default="1" />
</statusprefixes>
<futureelement a="1" >
<inner b="&lt;2&gt;" />
</futureelement>
</action>
)xml");
  EXPECT_EQ(actiontest::roundTrip(text).toStdString(), text.toStdString());
}

}  // namespace
