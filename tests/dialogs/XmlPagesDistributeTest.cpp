// The distribution action's page without widgets: the type-8 switch of the
// prefix list's kind, the refusals when the page is left, the controls each
// type uses, the Duplicate page and the String dialog.
#include "actions/distribute/APrefix.h"
#include "actions/distribute/DistributeSubFolder.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "dialogs/distribute/DistributePages.h"
#include "ActionSheetFixture.h"
#include "dialogs/presenters/TextPositionControls.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using actionsheettest::Fixture;
using Page = CPrefixActionPage;

// The tests play the operator on the distribution action's sheet: they set control states
// directly, call updateRules, onCommand or onKillActive, and then read the controls, the recorded
// prompts and the edited action. Edited puts an action with a prefix list from listOf into a
// fixture and opens the sheet on it, while chooseType and chooseRadio make the later choices. The
// sheet edits a working copy, reached through work(), so a test can compare it with the untouched
// action. The last tests cover the sub-folder text rule, the Duplicate page and the String dialog.
actions::prefixListType listOf(int kind, int entries) {
  actions::prefixListType list(kind);
  actions::prefixListType::Entries made(std::size_t(entries), actions::prefixStruct{});
  for (int i = 0; i < entries; ++i) made[std::size_t(i)].prefix = QStringLiteral("p%1").arg(i);
  list.setEntries(std::move(made));
  return list;
}

// The rule check box and the type combo as the operator sets them.
void chooseType(CActionPage& page, int type) {
  // Type 0 means no rule and has no row in the combo, so row = type - 1: type 8 is row 7. With
  // type 0 the combo keeps its old row and only the check box turns the rule off.
  page.setChecked(Page::useRuleCheck, type != 0);
  if (type != 0) page.control(Page::typeCombo).current = type - 1;
  page.updateRules();
}

// Both radios are set from the same argument, so choosing one clears the other. Setting them
// directly does not run the page's rules, hence the updateRules call at the end.
void chooseRadio(CActionPage& page, int radio) {
  page.setChecked(Page::prefixRadio, radio == Page::prefixRadio);
  page.setChecked(Page::folderRadio, radio == Page::folderRadio);
  page.updateRules();
}

// The fixture is declared first and so destroyed last, after the sheet that was given its host.
// The action pointer refers to the fixture's own action, not to the sheet's copy.
struct Edited {
  Fixture f;
  actions::APrefix* action = nullptr;
  std::unique_ptr<CActionPage> sheet;

  // The kind of the list and the type should fit each other: kind 4 goes with
  // distributeByPrefixText, folderPrefixList with the other types used here. A mismatch would
  // bring up the clearing prompt.
  explicit Edited(int entries, int listKind = actions::folderPrefixList, int type = 0) {
    action = &static_cast<actions::APrefix&>(f.addAction(actionPrefix));
    action->distributeType = type;
    action->destinationPrefixes = listOf(listKind, entries);
    // The flag belongs to the list, so it is set after the assignment that replaces the list.
    action->destinationPrefixes->usePrefix = true;
    sheet = editActionSheet(*action, f.host);
    // The pages are built before begin, and both come before a test touches a control.
    sheet->buildPages();
    sheet->begin();
  }
  actions::APrefix& work() { return static_cast<actions::APrefix&>(sheet->work()); }
};

TEST(XmlPagesDistribute, TypeEightSwitchesTheListKindAndSaysHowManyEntriesWent) {
  const QString cleared = QStringLiteral(
      "Existing prefix list contains %1 prefixes of a different type. They have been cleared (you can still press cancel "
      "is the main dialog box)");
  struct Case {
    int entries, listKind, type;
    QStringList messages;
    int newKind;
  };
  // Three folder prefixes are dropped with a message naming 3, an empty list changes to kind 4
  // silently, and the third case goes back from kind 4 to folder prefixes, again dropping three.
  for (const Case& c : {Case{3, actions::folderPrefixList, actions::distributeByPrefixText, {cleared.arg(3)}, 4},
                        Case{0, actions::folderPrefixList, actions::distributeByPrefixText, {}, 4},
                        Case{3, 4, actions::distributeByPrefix, {cleared.arg(3)}, actions::folderPrefixList}}) {
    Edited e(c.entries, c.listKind, c.listKind == 4 ? int(actions::distributeByPrefixText) : 0);
    EXPECT_TRUE(e.f.prompts.messages.isEmpty()) << "the list fits the action's type";
    chooseType(*e.sheet, c.type);
    EXPECT_EQ(e.f.prompts.messages, c.messages);
    EXPECT_EQ(e.work().destinationPrefixes->entryType, c.newKind);
    EXPECT_EQ(e.work().destinationPrefixes->size(), 0u);
    EXPECT_EQ(e.action->destinationPrefixes->size(), std::size_t(c.entries)) << "the action's list waits for OK";
  }
}

TEST(XmlPagesDistribute, PrefixInSubfolderKeepsTheListAndNeedsEntries) {
  Edited e(0);
  // With a folder given, the refusal below can only come from the empty list.
  e.work().destinationFolder = e.f.out;
  chooseRadio(*e.sheet, Page::folderRadio);
  chooseType(*e.sheet, actions::distributeByPrefixText);
  // The prefix radio cannot be chosen with this type, yet the list stays in use next to the
  // destination folder: the folder is the base and the entries name what lies below it.
  EXPECT_FALSE(e.sheet->control(Page::prefixRadio).enabled);
  EXPECT_TRUE(e.work().destinationListInUse());
  EXPECT_TRUE(e.sheet->control(CActionPage::browseButton).enabled);
  EXPECT_TRUE(e.work().hasCapability(actions::capDestinationFolder));
  EXPECT_FALSE(e.sheet->onKillActive());
  EXPECT_EQ(e.f.prompts.messages.last(), QStringLiteral("Prefix list cannot be empty"));
}

TEST(XmlPagesDistribute, PrefixesOpensTheListWhileItIsUsedAndTypeEightMakesItsTextsSubFolders) {
  Edited folders(1);
  chooseRadio(*folders.sheet, Page::prefixRadio);
  EXPECT_TRUE(folders.sheet->control(CActionPage::prefixesButton).enabled);
  chooseRadio(*folders.sheet, Page::folderRadio);
  EXPECT_FALSE(folders.sheet->control(CActionPage::prefixesButton).enabled);

  Edited texts(2, 4, actions::distributeByPrefixText);
  // This is a copy: the changed texts reach the working action only through setEntries.
  actions::prefixListType::Entries entries = *texts.work().destinationPrefixes->entries();
  entries[0].text = QStringLiteral("a/b");
  entries[1].text = QStringLiteral("\\x");
  texts.work().destinationPrefixes->setEntries(std::move(entries));
  chooseType(*texts.sheet, actions::distributeByPrefixText);
  ASSERT_TRUE(texts.sheet->control(CActionPage::prefixesButton).enabled);
  texts.sheet->onCommand(CActionPage::prefixesButton);
  EXPECT_EQ(texts.f.runner.opened.size(), 1);
  // The entries are fetched again because the copy above was moved from. By now "a/b" has lost its
  // slash and "\x" its leading backslash, and each text ends in one backslash.
  const auto& made = *texts.work().destinationPrefixes->entries();
  EXPECT_EQ(made[0].text, QStringLiteral("ab\\"));
  EXPECT_EQ(made[1].text, QStringLiteral("x\\"));
}

TEST(XmlPagesDistribute, RoundRobinMustUsePrefixesAndTemplateRulesNeedTheirField) {
  Edited e(2);
  e.work().destinationFolder = e.f.out;
  chooseRadio(*e.sheet, Page::folderRadio);
  // An empty text marks a type the page accepts with a plain folder; the other three are refused
  // with the message beside them.
  for (const auto& [type, refused] :
       {std::pair{int(actions::distributeRoundRobin), QStringLiteral("Round Robin rule must use prefixes")},
        std::pair{int(actions::distributeByProjectCode), QStringLiteral("Filename template does not extract projectcode")},
        std::pair{int(actions::distributeByProjectGroup), QStringLiteral("Filename template does not extract project group")},
        std::pair{int(actions::distributeMPress), QString()}}) {
    // Messages pile up in the fixture, and value(0) below reads the first, so each round starts
    // with none. For an accepted type value(0) finds nothing and gives an empty string, which
    // equals the expected one.
    e.f.prompts.messages.clear();
    chooseType(*e.sheet, type);
    EXPECT_EQ(e.sheet->onKillActive(), refused.isEmpty()) << type;
    EXPECT_EQ(e.f.prompts.messages.value(0), refused) << type;
  }
  // The same round robin rule passes once prefixes are chosen and the list has an entry.
  chooseRadio(*e.sheet, Page::prefixRadio);
  e.work().destinationPrefixes = listOf(actions::folderPrefixList, 1);
  e.work().destinationPrefixes->usePrefix = true;
  chooseType(*e.sheet, actions::distributeRoundRobin);
  EXPECT_TRUE(e.sheet->onKillActive());
  EXPECT_FALSE(e.work().hasCapability(actions::capDestinationFolder)) << "the prefixes name the folders";
}

TEST(XmlPagesDistribute, TheTextRuleAloneUsesThePositionFields) {
  Edited e(1);
  chooseType(*e.sheet, actions::distributeByNameText);
  for (int id : {fromEdit, toEdit, directionCombo}) EXPECT_TRUE(e.sheet->control(id).enabled) << id;
  EXPECT_TRUE(e.work().hasCapability(actions::capPageNumberPosition));
  e.sheet->setText(fromEdit, QStringLiteral("0"));
  EXPECT_FALSE(e.sheet->onKillActive()) << "the position is checked";
  // The refused 0 is still in the field. Leaving the page now succeeds because a type that does
  // not use the position fields does not check them either.
  chooseType(*e.sheet, actions::distributeByRegexGroups);
  for (int id : {fromEdit, toEdit, directionCombo}) EXPECT_FALSE(e.sheet->control(id).enabled) << id;
  EXPECT_TRUE(e.sheet->control(Page::propertiesButton).enabled);
  EXPECT_TRUE(e.sheet->onKillActive()) << "no longer checked";
}

TEST(XmlPagesDistribute, RenameFirstShowsOnlyWithRenameRules) {
  for (const bool withRule : {false, true}) {
    Fixture f;
    actions::ActionNode& action = f.addAction(actionPrefix);
    // An empty rule is enough, since the check box depends on there being a rule and not on its
    // content. It is added before the sheet is made from the action.
    if (withRule) action.renameRules.push_back({});
    std::unique_ptr<CActionPage> sheet = editActionSheet(action, f.host);
    sheet->buildPages();
    sheet->begin();
    EXPECT_EQ(sheet->control(Page::renameFirstCheck).shown, withRule);
  }
}

TEST(XmlPagesDistribute, SubFolderTargetsAreRelativePaths) {
  // Slashes, backslashes, colons and the characters * ? < > | " are dropped wherever they stand,
  // then one backslash is appended. So "\x\" becomes "x" and then "x\", and an empty text becomes
  // a lone backslash.
  for (const auto& [text, target] : {std::pair{"a/b:c", "abc\\"}, std::pair{"\\x\\", "x\\"}, std::pair{"", "\\"},
                                     std::pair{"a*?<>|\"b", "ab\\"}}) {
    EXPECT_EQ(subFolderTarget(QString::fromLatin1(text)), QString::fromLatin1(target)) << text;
  }
}

TEST(XmlPagesDistribute, TheDuplicatePageValidatesByMode) {
  Edited e(1);
  // The page belongs to the same sheet, so what it stores shows up in e.work().
  auto& page = static_cast<CDuplicatePage&>(*e.sheet->pageFor(ActionSheetPage::duplicate));
  page.onInit();
  EXPECT_EQ(page.control(CDuplicatePage::modeCombo).items, QStringList({"None", "Separator", "Stored Project Code"}));
  page.setText(toEdit, QString());
  EXPECT_TRUE(page.onKillActive()) << "None checks nothing";
  // Row 2 is the stored project code, which uses a single position: From is disabled, and the To
  // field, still empty from above, is reported under the name At.
  page.control(CDuplicatePage::modeCombo).current = 2;
  page.updateRules();
  EXPECT_FALSE(page.control(fromEdit).enabled);
  EXPECT_TRUE(page.control(atLeftRadio).enabled);
  EXPECT_FALSE(page.onKillActive());
  EXPECT_EQ(e.f.prompts.messages.last(), QStringLiteral("Please fill out field At"));
  // Row 1, the separator, uses both positions. To is filled first so that the next refusal is
  // about From.
  page.control(CDuplicatePage::modeCombo).current = 1;
  page.updateRules();
  page.setText(toEdit, QStringLiteral("4"));
  page.setText(fromEdit, QStringLiteral("a/b"));
  EXPECT_FALSE(page.onKillActive());
  EXPECT_EQ(e.f.prompts.messages.last(), QStringLiteral("Illegal character in field From : /"));
  page.setText(fromEdit, QStringLiteral("2"));
  page.setText(CDuplicatePage::separatorEdit, QStringLiteral("_"));
  EXPECT_TRUE(page.onKillActive());
  EXPECT_EQ(e.work().duplicateType, 1);
  // The fields count from 1 and the action from 0: To 4 is stored as 3 and From 2 as 1. The mode
  // is stored as its combo row.
  EXPECT_EQ(e.work().duplicateTo, 3);
  EXPECT_EQ(e.work().duplicateFrom, 1);
  EXPECT_EQ(e.work().duplicateSeparator, QStringLiteral("_"));
}

TEST(XmlPagesDistribute, TheStringDialogKeepsTheRuleText) {
  actions::APrefix action;
  action.distributeText = QStringLiteral("(\\d+)");
  CDistributeStringDlg dialog(action, QStringLiteral("Timestamp"));
  dialog.onInit();
  EXPECT_EQ(dialog.caption(), QStringLiteral("Timestamp"));
  EXPECT_EQ(dialog.text(CDistributeStringDlg::textEdit), QStringLiteral("(\\d+)"));
  dialog.setText(CDistributeStringDlg::textEdit, QString(300, u'x'));
  dialog.onOK();
  // A text that is too long is cut and not refused: of 300 characters the first OK keeps 199.
  EXPECT_EQ(action.distributeText.size(), 199);
}

}  // namespace
