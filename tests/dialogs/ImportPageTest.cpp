// The import page and the settings of the import types without widgets:
// the type and folder rules, what leaving the page stores, the Store Link
// refusal, the Find test, and that the sub-sheets write back only on OK.
#include "ScriptedSubDialogs.h"

#include "actions/import/AImport.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/import/CImportActionPage.h"
#include "dialogs/import/ImportDialogs.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using testsupport::refusal;

// Answers each dialog with Cancel without opening it, so a test cannot hang in a modal loop.
struct ImportNoDialogs final : DialogRunner {
  int run(QDialog&) override { return IDCANCEL; }
};

struct ImportFixture {
  QTemporaryDir root;
  FlowModel model;
  MetaFieldList fields;
  RootSettings settings;
  ImportNoDialogs runner;
  testsupport::ScriptedSubDialogs sub;
  // Built from the members above it, so it has to stay below them: members are constructed in the
  // order of their declaration and destroyed in reverse.
  ActionSheetHost host{model, fields, settings, runner, sub.scripted};
  FolderNode* in;
  FolderNode* out;
  FolderNode* other;
  templateType* fileTemplate;

  ImportFixture() {
    fields.makeBuiltIns();
    QDir(root.path()).mkpath(QStringLiteral("in"));
    // The Find test creates a file in this folder, and QFile::open() does not create missing
    // directories. The "out" folder exists just in the model, as these tests put nothing into it.
    QDir(root.path()).mkpath(QStringLiteral("other"));
    in = &model.newFolder(root.filePath(QStringLiteral("in/")));
    out = &model.newFolder(root.filePath(QStringLiteral("out/")));
    other = &model.newFolder(root.filePath(QStringLiteral("other/")));
    auto& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
    addFlowNode(flow, *in);
    // Links the folder back to the group it was just hung under, so that the group can be reached
    // from the folder as well.
    in->flowLink = &flow;
    fileTemplate = &static_cast<templateType&>(addFlowNode(*in, std::make_unique<templateType>()));
    host.subDialogs = &sub;
    // Stands in for the folder dialog and gives the same folder whatever it is asked for, so a
    // Browse command finishes at once.
    host.chooseFolder = [this](FolderNode*, int) { return other; };
  }

  actions::AImport& addImport(int type) {
    auto& added = static_cast<actions::AImport&>(addFlowNode(*fileTemplate, std::make_unique<actions::AImport>()));
    added.convertType = type;
    added.destinationFolder = out;
    return added;
  }
};

// Setting the combo's index alone triggers nothing. The rules have to be run by hand, as they
// would be after a choice on the screen.
void chooseImportType(CImportActionPage& page, int type) {
  page.control(CImportActionPage::typeCombo).current = type;
  page.updateRules();
}

TEST(ImportPage, StoreLinkAndActivateOtherFileForceTheirChecks) {
  ImportFixture f;
  CImportActionPage page(*f.fileTemplate, f.host);
  page.buildPages();
  page.onInit();
  ASSERT_EQ(page.control(CImportActionPage::typeCombo).items.size(), 9);
  for (int type : {2, 5}) {
    // Both checks are set to the opposite of what the type demands, and anew for each type.
    // Otherwise the second pass would find them as the first one left them and prove nothing.
    page.setChecked(CImportActionPage::deleteCheck, true);
    page.setChecked(CImportActionPage::otherFolderCheck, false);
    chooseImportType(page, type);
    EXPECT_FALSE(page.checked(CImportActionPage::deleteCheck)) << type;
    EXPECT_TRUE(page.checked(CImportActionPage::otherFolderCheck)) << type;
    EXPECT_FALSE(page.control(CImportActionPage::deleteCheck).enabled) << type;
    EXPECT_FALSE(page.control(CImportActionPage::otherFolderCheck).enabled) << type;
    EXPECT_TRUE(page.control(CImportActionPage::propertiesButton).enabled) << type;
  }
  // Each entry holds the type, whether Properties is enabled and whether the delete check is. Type
  // 3, for one, has properties but does not let the check be changed.
  for (const auto& [type, properties, checks] :
       {std::tuple{0, false, true}, std::tuple{1, true, true}, std::tuple{3, true, false}, std::tuple{6, false, false}}) {
    chooseImportType(page, type);
    EXPECT_EQ(page.control(CImportActionPage::propertiesButton).enabled, properties) << type;
    EXPECT_EQ(page.control(CImportActionPage::deleteCheck).enabled, checks) << type;
  }
}

TEST(ImportPage, TheOtherFolderIsClearedWhenTheListIsUsedAndOnlyListNeedsTheList) {
  ImportFixture f;
  CImportActionPage page(*f.fileTemplate, f.host);
  page.buildPages();
  page.onInit();
  chooseImportType(page, 0);
  page.setChecked(CImportActionPage::otherFolderCheck, true);
  page.updateRules();
  EXPECT_TRUE(page.control(CImportActionPage::otherBrowseButton).enabled);
  page.onCommand(CImportActionPage::otherBrowseButton);
  // The command asks host.chooseFolder, which gives the "other" folder, and the page shows its
  // path.
  EXPECT_EQ(page.text(CImportActionPage::otherFolderName), f.other->path());
  page.setChecked(CImportActionPage::allFoldersCheck, true);
  page.onCommand(CActionPage::browseButton);  // no folder: the destination stays
  page.work().destinationFolder = f.out;
  ASSERT_TRUE(page.onKillActive());
  EXPECT_EQ(page.work().altDestinationFolder, f.other);
  EXPECT_FALSE(static_cast<actions::AImport&>(page.work()).onlyList);
  EXPECT_EQ(page.work().name, QStringLiteral("Import - ZI Zavevazo"));
  page.setChecked(CImportActionPage::folderRadio, false);
  page.setChecked(CImportActionPage::listRadio, true);
  page.updateRules();
  EXPECT_FALSE(page.control(CImportActionPage::otherBrowseButton).enabled);
  // Switching to the list greys the button but leaves the path on the page. The stored folder
  // becomes null only when the page is left, two lines further on.
  EXPECT_EQ(page.text(CImportActionPage::otherFolderName), f.other->path());
  ASSERT_TRUE(page.onKillActive());
  EXPECT_EQ(page.work().altDestinationFolder, nullptr);
  EXPECT_TRUE(static_cast<actions::AImport&>(page.work()).onlyList);
}

TEST(ImportDialogs, AStoreIdOfZeroOrEmptyKeepsThePageAndCancelWritesNothing) {
  ImportFixture f;
  actions::AImport& action = f.addImport(2);
  {
    // This sheet is never confirmed. The 12 it accepts lets the page be left, but the action keeps
    // its -1, since the sheet works on values of its own until OK.
    CStoreLinkPage sheet(action);
    sheet.begin();
    for (const char* typed : {"0", "", "x"}) {
      sheet.setText(CStoreLinkPage::storeIdEdit, QString::fromLatin1(typed));
      EXPECT_EQ(refusal([&] { sheet.activate(1); }), QStringLiteral("Store id must be a positive number")) << typed;
      EXPECT_EQ(sheet.activePage(), 0);
    }
    sheet.setText(CStoreLinkPage::storeIdEdit, QStringLiteral("12"));
    EXPECT_TRUE(sheet.activate(1));
  }
  EXPECT_EQ(action.storeId, -1);
  // Plays the operator inside DoModal: it fills in the sheet and confirms it. confirm() returning
  // false would end as Cancel, and the test would see no IDOK.
  f.sub.steps.push_back([](ControlFields& fields) {
    auto& sheet = dynamic_cast<CToolTipSheetPage&>(fields);
    sheet.setText(CStoreLinkPage::storeIdEdit, QStringLiteral("12"));
    sheet.setText(CStoreLinkPage::linkEdit, QStringLiteral("http://store/$name"));
    return sheet.confirm() ? IDOK : IDCANCEL;
  });
  CStoreLinkPage sheet(action);
  EXPECT_EQ(sheet.DoModal(f.sub), IDOK);
  EXPECT_EQ(action.storeId, 12);
  EXPECT_EQ(action.link, QStringLiteral("http://store/$name"));
}

TEST(ImportDialogs, TheFindTestNamesARejectedFileAndFindsTheOtherFile) {
  ImportFixture f;
  filenameTemplateType definition;
  // The Find test works in two steps. The typed name must first fit the template, so "bad.txt"
  // fails on the extension and is named in the error. "order.pdf" fits, and the expression is then
  // matched against the files in the other folder, where it finds found.xml.
  definition.settings.extension = QStringLiteral("*.pdf");
  ASSERT_TRUE(definition.compile());
  f.fileTemplate->filenameTemplate = &definition;
  actions::AImport& action = f.addImport(5);
  action.useAlternate = true;
  action.altDestinationFolder = f.other;
  QFile found(f.root.filePath(QStringLiteral("other/found.xml")));
  ASSERT_TRUE(found.open(QIODevice::WriteOnly));
  found.close();
  CActivateOtherFilePage sheet(action);
  sheet.begin();
  ASSERT_TRUE(sheet.activate(1));
  CToolTipPage& find = *sheet.pages()[1];
  EXPECT_FALSE(find.control(CFindPage::folderRadio).enabled);
  find.setText(CFindPage::regexEdit, QStringLiteral(".*\\.xml"));
  find.setText(CFindPage::nameEdit, QStringLiteral("bad.txt"));
  find.onCommand(CFindPage::testButton);
  EXPECT_EQ(find.text(CFindPage::matchEdit), QStringLiteral("Error extracting info from filename bad.txt"));
  find.setText(CFindPage::nameEdit, QStringLiteral("order.pdf"));
  find.onCommand(CFindPage::testButton);
  EXPECT_EQ(find.text(CFindPage::matchEdit), found.fileName());
  // The expression was typed into the sheet and used by the test button, but without an OK it does
  // not reach the action.
  EXPECT_EQ(action.regex, QString());
}

TEST(ImportDialogs, TheLanguageCodeDialogRefusesAnEmptyPositionAndCutsTheSeparator) {
  ImportFixture f;
  actions::AImport& action = f.addImport(7);
  CInDesignLanguageCodeDlg dialog(action);
  dialog.onInit();
  // Ten characters are typed and nine are kept, so the last one, the 9, is missing after the OK.
  // The first attempt is refused for the empty position and must not store the separator either.
  dialog.setText(CInDesignLanguageCodeDlg::separatorEdit, QStringLiteral("0123456789"));
  EXPECT_FALSE(refusal([&] { dialog.onOK(); }).isEmpty());
  EXPECT_EQ(action.separator, QString());
  dialog.setText(atEdit, QStringLiteral("3"));
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QString());
  EXPECT_EQ(action.separator, QStringLiteral("012345678"));
}

TEST(ImportDialogs, MedienetWritesItsTextsOnlyOnOk) {
  ImportFixture f;
  actions::AImport& action = f.addImport(1);
  {
    // Going out of scope without onOK is what Cancel amounts to here.
    CMedienetDlg cancelled(action);
    cancelled.onInit();
    cancelled.setText(CMedienetDlg::fileNameEdit, QStringLiteral("x"));
  }
  EXPECT_EQ(action.importFileName, QString());
  CMedienetDlg dialog(action);
  dialog.onInit();
  dialog.setText(CMedienetDlg::fileNameEdit, QString(300, u'a'));
  dialog.setChecked(CMedienetDlg::enableCheck, true);
  dialog.onOK();
  // Of the 300 characters typed, 199 are kept. The rest is cut off without a refusal.
  EXPECT_EQ(action.importFileName, QString(199, u'a'));
  EXPECT_TRUE(action.outputOriginal);
}

}  // namespace
