// The flow dialogs without widgets: duplicate, the error list, the import
// wizard's choice pages.
#include "app/CWException.h"
#include "dialogs/flows/CDuplicateFlowDlg.h"
#include "dialogs/flows/CErrorListDlg.h"
#include "dialogs/flows/ImportChoicePage.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/FlowImport.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dialogs::CDuplicateFlowDlg;
using dialogs::CErrorListDlg;

TEST(DuplicateFlowDlg, AnOptionMustBeChosenAndTheCopyIsNamedAfterTheFlow) {
  FlowModel model;
  // The tree takes ownership of the new flow; the reference stays usable as long as the model
  // keeps the node.
  auto& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  flow.name = QStringLiteral("Prepress");
  CDuplicateFlowDlg dialog(model, flow);
  dialog.onInit();
  try {
    dialog.onOK();
    // Reached only when onOK() returns normally. FAIL() records the failure and leaves the test
    // without throwing, so the catch below cannot hide it.
    FAIL() << "no option chosen";
  } catch (const CWException& error) {
    EXPECT_EQ(error.message(), QStringLiteral("Please select an option"));
    // The exception's code carries the id of the control that the message is about, here the first
    // of the options.
    EXPECT_EQ(error.code(), CDuplicateFlowDlg::clearFoldersRadio);
  }
  // The check comes before the copying: a refused OK leaves no copy in the model.
  EXPECT_EQ(model.flows().size(), 1u);
  dialog.setChecked(CDuplicateFlowDlg::clearFoldersRadio, true);
  dialog.onOK();
  ASSERT_EQ(model.flows().size(), 2u);
  // copy() points to the model's own node, placed after the original, and not to a second object.
  EXPECT_EQ(dialog.copy(), model.flows()[1]);
  EXPECT_EQ(dialog.copy()->name, QStringLiteral("Duplicate of Prepress"));
}

TEST(ErrorListDlg, ALineShowsItsElementAndCreateFoldersMakesTheMissingOnes) {
  QTemporaryDir folder;
  // Both levels, in and in/deep, are missing, so making the folder has to make its parent too.
  const QString missing = QDir(folder.path()).filePath(QStringLiteral("in/deep/"));
  FlowGroup flow;
  testsupport::ScriptedPrompts prompts;
  std::vector<FlowNode*> shown;
  bool checkAgain = false;
  bool exited = false;
  // The first line has no element and the second belongs to the flow. The callbacks are, in order,
  // showing an element, checking again and exiting.
  CErrorListDlg dialog({{QStringLiteral("Please choose a default fail folder under Options->Fail"), nullptr},
                        {QStringLiteral("You must add some actions"), &flow}},
                       {missing}, prompts,
                       {[&](FlowNode* node) { shown.push_back(node); }, [&] { checkAgain = true; },
                        [&] { exited = true; }});
  dialog.onInit();
  EXPECT_EQ(dialog.control(CErrorListDlg::errorList).items.size(), 2);
  EXPECT_TRUE(dialog.control(CErrorListDlg::createFoldersButton).shown);
  dialog.control(CErrorListDlg::errorList).current = 0;
  dialog.updateRules();
  EXPECT_TRUE(shown.empty()) << "a line without an element shows nothing";
  dialog.control(CErrorListDlg::errorList).current = 1;
  dialog.updateRules();
  // The second call has the same selection as the first and must not show the element again;
  // otherwise the vector below would hold it twice.
  dialog.updateRules();
  EXPECT_EQ(shown, std::vector<FlowNode*>{&flow}) << "shown once per selection";

  dialog.onCommand(CErrorListDlg::createFoldersButton);
  EXPECT_TRUE(QDir(missing).exists());
  // With no folder left to make, the button goes away.
  EXPECT_FALSE(dialog.control(CErrorListDlg::createFoldersButton).shown);
  dialog.onCommand(CErrorListDlg::checkAgainButton);
  EXPECT_TRUE(checkAgain);
  dialog.onCommand(CErrorListDlg::exitWithoutSavingButton);
  EXPECT_TRUE(exited);
  // Exit asks before it calls back, and it is the only prompt of the whole run: making the folders
  // and checking again ask nothing.
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Really exit without saving")});
}

TEST(ErrorListDlg, AFolderThatCannotBeMadeIsReportedWithItsError) {
  QTemporaryDir folder;
  const QString file = QDir(folder.path()).filePath(QStringLiteral("file"));
  // The temporary QFile creates an empty file and closes it at the end of this statement.
  QFile(file).open(QIODevice::WriteOnly);
  testsupport::ScriptedPrompts prompts;
  // A path below a plain file cannot be made by any user, root included, which a directory without
  // write permission would not ensure. No callbacks are given, as making folders needs none.
  CErrorListDlg dialog({}, {file + QStringLiteral("/in")}, prompts, {});
  dialog.onInit();
  dialog.onCommand(CErrorListDlg::createFoldersButton);
  ASSERT_EQ(prompts.messages.size(), 1);
  // Error 20 is ENOTDIR on Linux: a part of the path is not a directory.
  EXPECT_EQ(prompts.messages[0], QStringLiteral("Could not create %1/in (error 20)").arg(file));
}

TEST(ImportChoicePage, EachRowTakesTheRecordChosenInItsCell) {
  // Both rows start with record 1, "Ready". The page writes the operator's choice back into this
  // vector, so the vector has to outlive the page.
  std::vector<FlowImportChoice> choices{{7, QStringLiteral("Proof"), 1, QStringLiteral("Ready"), false, std::pair{0x00FF00, 0x0000FF}},
                                        {8, QStringLiteral("Ready"), 1, QStringLiteral("Ready"), true, std::nullopt}};
  dialogs::ImportChoicePage page({QStringLiteral("Select Status Codes"), QStringLiteral("Flow StatusCode"),
                                  QStringLiteral("Existing StatusCode"), QStringLiteral("Choose statuscodes")},
                                 choices, {{1, QStringLiteral("Ready")}, {2, QStringLiteral("Proof ok")}});
  page.onInit();
  dialogs::ControlState& list = page.control(dialogs::ImportChoicePage::rowList);
  // A row is the name from the file and the chosen record's name, parted by a tab.
  EXPECT_EQ(list.items, (QStringList{QStringLiteral("Proof\tReady"), QStringLiteral("Ready\tReady")}));
  EXPECT_EQ(list.cellChoices.at(1), (QStringList{QStringLiteral("Ready"), QStringLiteral("Proof ok")}));
  // A row in the file's colours; one without colours black on white.
  EXPECT_EQ(list.itemColors, (std::vector<std::pair<int, int>>{{0x00FF00, 0x0000FF}, {0xFFFFFF, 0}}));
  // The operator chooses in the first row's cell; a name no record has changes nothing.
  list.items = QStringList{QStringLiteral("Proof\tProof ok"), QStringLiteral("Ready\tGone")};
  page.updateRules();
  // The cell's text is looked up among the records: "Proof ok" is record 2, so id and name change
  // together. "Gone" is found nowhere, so the second row keeps record 1.
  EXPECT_EQ(choices[0].chosenId, 2);
  EXPECT_EQ(choices[0].chosenName, QStringLiteral("Proof ok"));
  EXPECT_EQ(choices[1].chosenId, 1);
  EXPECT_EQ(page.openingBalloon().text, QStringLiteral("Choose statuscodes"));
}

}  // namespace
