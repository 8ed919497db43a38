// The rename rule dialogs without widgets: the rule's refusals and fields
// by type, the counter's rule, the page's list commands and files, and what
// the page's OK copies back (the rules and its own settings, the counter
// reset only then).
#include "ScriptedSubDialogs.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "dialogs/rename/CRenameRuleDlg.h"
#include "dialogs/rename/CRenameRulesPage.h"
#include "dialogs/rename/CTestRenameRulesDlg.h"
#include "dialogs/rename/RenamePropertyDlgs.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using testsupport::refusal;
using actions::renameRuleStruct;


// Works the rename dialogs from the inside out: the rule dialog builds one rule, its property
// windows fill in details, and the page collects the rules in an edit of its own. The tests set
// controls, call updateRules to refresh what is enabled, and finish with onOK, whose refusal is
// compared as text. Windows opened on the way are played by steps queued in the sub dialogs
// beforehand, each returning the button that closed it. The working action must stay untouched
// until the page's OK, and a counter reset is passed on only as a flag.
TEST(RenameRuleDlg, RuleCasesAreRefusedOrStoredByType) {
  struct Case {
    int type;
    // From and To are typed as they would be in the dialog and may be a number or a text such as
    // an underscore.
    const char* from;
    const char* to;
    const char* search;
    // Doubles as a number for two types: the depth for a subfolder rule and the length for a page
    // number rule.
    const char* insert;
    const char* refused;
  };
  // For a delete rule with two numbers, To has to be truly greater: 5 to 3 and 5 to 5 are both
  // refused, and an empty To has its own message. With a text as To there is nothing to compare,
  // so 2 to underscore passes.
  const Case cases[] = {
      {actions::renameReplaceOne, "", "", "", "x", "Please enter some text in search field"},
      {actions::renameReplaceOne, "", "", "a\\b", "x", "Illegal character in search field \\"},
      {actions::renameReplaceAll, "", "", "a", "x|y", "Illegal character in insert field |"},
      {actions::renameDelete, "5", "3", "", "", "Property Rename Rule: To field must be greater than From field"},
      {actions::renameDelete, "5", "5", "", "", "Property Rename Rule: To field must be greater than From field"},
      {actions::renameDelete, "5", "", "", "", "Please fill out field To"},
      {actions::renameDelete, "2", "_", "", "", ""},
      {actions::renameInsertSubFolder, "", "", "", "2", ""},
      {actions::renamePageNumberWidth, "1", "4", "", "6", ""},
  };
  auto action = actions::createAction(actionMoveCopyFolder);
  for (const Case& c : cases) {
    RenameEdit edit;
    testsupport::ScriptedSubDialogs sub;
    CRenameRuleDlg dialog(*action, edit, nullptr, sub);
    dialog.onInit();
    // The type radios have consecutive ids in the order of the rule types, so the loop leaves
    // exactly the row's type checked.
    for (int type = 0; type < actions::renameRuleTypeCount; ++type) {
      dialog.setChecked(CRenameRuleDlg::firstTypeRadio + type, type == c.type);
    }
    dialog.setText(fromEdit, QString::fromUtf8(c.from));
    dialog.setText(toEdit, QString::fromUtf8(c.to));
    // Filled in for each row, so that no refusal can come from an empty At field.
    dialog.setText(atEdit, QStringLiteral("1"));
    dialog.setText(CRenameRuleDlg::searchEdit, QString::fromUtf8(c.search));
    dialog.setText(CRenameRuleDlg::insertEdit, QString::fromUtf8(c.insert));
    dialog.updateRules();
    EXPECT_EQ(refusal([&] { dialog.onOK(); }), QString::fromUtf8(c.refused)) << c.type << " " << c.search;
    // A refused row has no rule to look at.
    if (*c.refused != 0) continue;
    ASSERT_TRUE(dialog.created());
    EXPECT_EQ(dialog.created()->type, c.type);
    if (c.type == actions::renameInsertSubFolder) {
      EXPECT_EQ(dialog.created()->subfolderDepth, 2);
    } else if (c.type == actions::renamePageNumberWidth) {
      EXPECT_EQ(dialog.created()->pageNumberLength, 6);
    } else if (c.type == actions::renameDelete) {
      // The typed 2 is stored as 1: positions are kept counted from 0 while the dialog counts from
      // 1.
      EXPECT_EQ(dialog.created()->fromPosition, 1);
    }
  }
}

TEST(RenameRuleDlg, TypeAndAtFieldDecideWhatIsEnabled) {
  // The kind of action decides which types are offered: the upload action has project code and
  // counter disabled, the move or copy action offers project code.
  auto copyToQuorvane = actions::createAction(actionUploadQuorvane);
  auto toFolder = actions::createAction(actionMoveCopyFolder);
  RenameEdit edit;
  testsupport::ScriptedSubDialogs sub;
  CRenameRuleDlg other(*copyToQuorvane, edit, nullptr, sub);
  other.onInit();
  EXPECT_FALSE(other.control(CRenameRuleDlg::firstTypeRadio + actions::renameInsertProjectCode).enabled);
  EXPECT_FALSE(other.control(CRenameRuleDlg::firstTypeRadio + actions::renameInsertCounter).enabled);
  CRenameRuleDlg dialog(*toFolder, edit, nullptr, sub);
  dialog.onInit();
  EXPECT_TRUE(dialog.control(CRenameRuleDlg::firstTypeRadio + actions::renameInsertProjectCode).enabled);
  // The first type is switched off by hand before Insert is switched on, so that one type alone is
  // checked when the rules are updated.
  dialog.setChecked(CRenameRuleDlg::firstTypeRadio, false);
  dialog.setChecked(CRenameRuleDlg::firstTypeRadio + actions::renameInsert, true);
  // A number in At fixes the place by itself, so the left and right choice is disabled; a text,
  // like the underscore further down, enables it again. Each change needs updateRules before it
  // shows.
  dialog.setText(atEdit, QStringLiteral("3"));
  dialog.updateRules();
  EXPECT_FALSE(dialog.control(fromEdit).enabled);
  EXPECT_FALSE(dialog.control(atLeftRadio).enabled) << "an At number";
  EXPECT_EQ(dialog.text(CRenameRuleDlg::insertLabel), QStringLiteral("Insert"));
  dialog.setText(atEdit, QStringLiteral("_"));
  dialog.updateRules();
  EXPECT_TRUE(dialog.control(atLeftRadio).enabled) << "an At text";
  dialog.setChecked(CRenameRuleDlg::firstTypeRadio + actions::renameInsert, false);
  dialog.setChecked(CRenameRuleDlg::firstTypeRadio + actions::renameInsertMetadata, true);
  dialog.updateRules();
  // Inserting metadata puts a field list in place of the search text and relabels the insert
  // field.
  EXPECT_FALSE(dialog.control(CRenameRuleDlg::searchEdit).shown);
  EXPECT_TRUE(dialog.control(CRenameRuleDlg::metaFieldCombo).shown);
  EXPECT_EQ(dialog.text(CRenameRuleDlg::insertLabel), QStringLiteral("Id"));
}

TEST(RenameRuleDlg, InsertProjectcodeChoosesItsFolderInTheFolderList) {
  FlowModel model;
  FolderNode& missing = model.newFolder(QStringLiteral("/srv/missing/"));
  auto toFolder = actions::createAction(actionMoveCopyFolder);
  RenameEdit edit;
  testsupport::ScriptedSubDialogs sub;
  CRenameRuleDlg dialog(*toFolder, edit, nullptr, sub);
  dialog.onInit();
  for (int type = 0; type < actions::renameRuleTypeCount; ++type) {
    dialog.setChecked(CRenameRuleDlg::firstTypeRadio + type, type == actions::renameInsertProjectCode);
  }
  dialog.setText(atEdit, QStringLiteral("1"));
  dialog.updateRules();
  // Two browse answers in order: the null cancels the first, the second picks the folder.
  sub.folders = {nullptr, &missing};
  // Played when the properties button opens its window. The cast is right because the project code
  // type is the one checked at that moment.
  sub.steps.push_back([](ControlFields& fields) {
    auto& options = static_cast<CInsertProjectcodeDlg&>(fields);
    // Browse stays disabled until the move check is set and updateRules has run. The cancelled
    // browse leaves the hint text standing, and the second one replaces it with the folder's path.
    EXPECT_FALSE(options.control(CInsertProjectcodeDlg::browseButton).enabled);
    options.setChecked(CInsertProjectcodeDlg::moveCheck, true);
    options.updateRules();
    options.onCommand(CInsertProjectcodeDlg::browseButton);  // cancelled
    EXPECT_EQ(options.text(CInsertProjectcodeDlg::folderLabel), QStringLiteral("(Click browse to select a folder)"));
    options.onCommand(CInsertProjectcodeDlg::browseButton);
    EXPECT_EQ(options.text(CInsertProjectcodeDlg::folderLabel), QStringLiteral("/srv/missing/"));
    return IDOK;
  });
  dialog.onCommand(CRenameRuleDlg::propertiesButton);
  // Both attempts, the cancelled one included, ask for the list of all folders.
  EXPECT_EQ(sub.folderModes, (std::vector<int>{CSelectFolderDlg::allFolders, CSelectFolderDlg::allFolders}));
  dialog.onOK();
  // The folder and the move flag end up in the edit, which the rule dialog shares with its caller,
  // and not in the created rule.
  EXPECT_EQ(edit.altDestinationFolder, &missing);
  EXPECT_TRUE(edit.moveInsertProjectCode);
}

TEST(CounterDlg, AnOperationNeedsANumberAboveOneAndResetWaitsForTheSheet) {
  // With operation 1 or 2 a number of 1 or 0 is refused, while 7 passes. Operation 0 means none,
  // so its 0 is not checked and the number field is disabled.
  const struct {
    int operation;
    const char* number;
    bool refused;
  } cases[] = {{1, "1", true}, {2, "0", true}, {0, "0", false}, {1, "7", false}};
  for (const auto& c : cases) {
    renameRuleStruct rule;
    RenameEdit edit;
    testsupport::ScriptedPrompts prompts;
    CCounterDlg dialog(rule, edit, prompts);
    dialog.onInit();
    // Operation radios follow noneRadio in the order of their values, so the index of the checked
    // one is what gets stored in the rule.
    for (int op = 0; op < 3; ++op) dialog.setChecked(CCounterDlg::noneRadio + op, op == c.operation);
    dialog.setText(CCounterDlg::operationNumber, QString::fromUtf8(c.number));
    dialog.updateRules();
    EXPECT_EQ(dialog.control(CCounterDlg::operationNumber).enabled, c.operation != 0);
    EXPECT_EQ(!refusal([&] { dialog.onOK(); }).isEmpty(), c.refused) << c.operation << " " << c.number;
    // A refused OK leaves the rule at 0, as a new rule starts; an accepted one stores the chosen
    // operation.
    EXPECT_EQ(rule.counterOperation, c.refused ? 0 : c.operation);
  }
  renameRuleStruct rule;
  RenameEdit created;
  // This one flag is what disables the reset button below.
  created.newAction = true;
  testsupport::ScriptedPrompts prompts;
  CCounterDlg dialog(rule, created, prompts);
  dialog.onInit();
  EXPECT_FALSE(dialog.control(CCounterDlg::resetButton).enabled) << "a new action has no counter yet";
}

// A working action with one rule, which replaces a with ø, and a counter at 41, so that a change
// made too early shows up in either. The members are built in order, so the action exists before
// the constructor body fills it.
struct PageFixture {
  std::unique_ptr<actions::ActionNode> working = actions::createAction(actionMoveCopyFolder);
  testsupport::ScriptedSubDialogs sub;
  QTemporaryDir folder;
  QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

  PageFixture() {
    renameRuleStruct replace;
    replace.type = actions::renameReplaceAll;
    replace.search = QStringLiteral("a");
    replace.insert = QString::fromUtf8("ø");
    working->renameRules = {replace};
    working->renameCounter = 41;
  }
};

TEST(RenameRulesPage, OkCopiesOnlyTheRulesAndRaisesTheSheetsResetFlag) {
  PageFixture f;
  // The page keeps hold of this flag and raises it on OK, so it has to outlive the page.
  bool resetCounter = false;
  CRenameRulesPage page(*f.working, f.sub, resetCounter);
  page.onInit();
  EXPECT_EQ(page.control(CRenameRulesPage::ruleList).items.size(), 1);
  // Counter properties of a new counter rule: Reset Counter, then OK.
  f.sub.steps.push_back([&](ControlFields& fields) {
    auto& rule = static_cast<CRenameRuleDlg&>(fields);
    for (int type = 0; type < actions::renameRuleTypeCount; ++type) {
      rule.setChecked(CRenameRuleDlg::firstTypeRadio + type, type == actions::renameInsertCounter);
    }
    rule.setText(atEdit, QStringLiteral("1"));
    // Queued while the outer step is running, because the counter window opens only from within
    // it, through the properties button two statements further on. It presses Reset Counter and
    // then OK.
    f.sub.steps.push_back([](ControlFields& counter) {
      static_cast<CCounterDlg&>(counter).onCommand(CCounterDlg::resetButton);
      static_cast<CCounterDlg&>(counter).onOK();
      return IDOK;
    });
    rule.onCommand(CRenameRuleDlg::propertiesButton);
    rule.onOK();
    return IDOK;
  });
  // Opens the rule window and so plays both steps. The page lists two rules afterwards, while the
  // working action still has one.
  page.onCommand(CRenameRulesPage::newButton);
  EXPECT_EQ(f.sub.opened, (QStringList{QStringLiteral("Rename Rule"), QStringLiteral("Counter properties")}));
  EXPECT_EQ(page.control(CRenameRulesPage::ruleList).items.size(), 2);
  EXPECT_EQ(f.working->renameCounter, 41) << "Reset Counter waits for the sheet's OK";
  EXPECT_EQ(f.working->renameRules.size(), 1u);
  // Another page stores its settings into the working action meanwhile.
  f.working->label = QStringLiteral("Set by another page");
  // Copies the two rules and raises the flag; the counter itself stays at 41 for the sheet to
  // reset.
  page.onOK();
  EXPECT_EQ(f.working->renameRules.size(), 2u);
  EXPECT_TRUE(resetCounter);
  EXPECT_EQ(f.working->renameCounter, 41) << "the sheet's OK resets it, after every page stored its fields";
  EXPECT_EQ(f.working->label, QStringLiteral("Set by another page"));
}

TEST(RenameRulesPage, RuleFilesWrittenByThePageReloadEqualAndBrokenOnesEmptyTheList) {
  PageFixture f;
  bool resetCounter = false;
  CRenameRulesPage page(*f.working, f.sub, resetCounter);
  page.onInit();
  // The same name is queued again before loading, as each file prompt uses up one answer.
  f.sub.scripted.answers = {f.path(QStringLiteral("renamerules.xml"))};
  page.onCommand(CRenameRulesPage::saveButton);
  const QByteArray written = testsupport::readFile(f.path(QStringLiteral("renamerules.xml")));
  EXPECT_TRUE(written.contains("search=\"a\" ") || written.contains("search=\"a\""));
  // The bytes C3 B8 are ø in UTF-8; a character reference in its place would fail here.
  EXPECT_TRUE(written.contains("\xc3\xb8")) << "real UTF-8";
  EXPECT_TRUE(written.contains("?>\r\n<renamerules>\r\n"));
  EXPECT_TRUE(written.endsWith("/>\r\n</renamerules>")) << "no line end after the closing tag";

  // Emptied first, so the rules compared after loading can only come from the file.
  page.onCommand(CRenameRulesPage::clearButton);
  EXPECT_TRUE(page.edit().rules.empty());
  f.sub.scripted.answers = {f.path(QStringLiteral("renamerules.xml"))};
  page.onCommand(CRenameRulesPage::loadButton);
  // The working action still holds the original rule, because the page's OK was never called.
  EXPECT_EQ(page.edit().rules, f.working->renameRules);

  // This file opens but is not XML. The rules loaded just before are dropped, from the edit as
  // well as from the list shown, and the operator gets a message.
  testsupport::writeFile(f.path(QStringLiteral("broken.xml")), "not xml at all");
  f.sub.scripted.answers = {f.path(QStringLiteral("broken.xml"))};
  page.onCommand(CRenameRulesPage::loadButton);
  EXPECT_TRUE(page.edit().rules.empty());
  EXPECT_EQ(f.sub.scripted.messages.last(), QStringLiteral("Could not open file"));
  EXPECT_TRUE(page.control(CRenameRulesPage::ruleList).items.isEmpty());
}

TEST(TestRenameRulesDlg, ShowsTheNewNameOrWhyNot) {
  PageFixture f;
  CTestRenameRulesDlg dialog(*f.working, f.working->renameRules, 0);
  dialog.onInit();
  // All three letters a are replaced, not just the first, so banana becomes bønønø.
  EXPECT_EQ(dialog.testOutput(QStringLiteral("banana.pdf")), QString::fromUtf8("bønønø.pdf"));
  // A delete rule bounded by two texts. Neither XYZ nor QQQ occurs in banana.pdf, so the rule
  // cannot be applied, and the message names it by its place counted from 1.
  renameRuleStruct strict;
  strict.type = actions::renameDelete;
  strict.fromText = QStringLiteral("XYZ");
  strict.toText = QStringLiteral("QQQ");
  // onInit is not called here: testOutput needs only the rules and the name it is given.
  CTestRenameRulesDlg failing(*f.working, {strict}, 0);
  EXPECT_EQ(failing.testOutput(QStringLiteral("banana.pdf")), QStringLiteral("Rules do not match filename, rule 1 failed"));
}

}  // namespace
