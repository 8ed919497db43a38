// The filename-template, prefix-list and rename dialogs in the real window
// over the real engine, filled and confirmed by the GUI driver's script:
// "Add filename template" puts a new template into Vandrel.XML; Cancel of
// each dialog leaves Vandrel.XML as it was.
#include "GuiDriver.h"

#include "actions/ActionNode.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "dialogs/rename/CRenameRulesPage.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "support/TestSupport.h"

#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Returns the first folder whose path ends with `end`. Callers pass a slash at both ends, as in
// "/demo/In/", so that only whole folder names match. A missing folder throws, which fails the
// test with the name instead of handing on a null pointer.
FolderNode& folderNamed(gui::CFlowView& view, const QString& end) {
  for (const auto& folder : view.model()->folders()) {
    if (folder->path().endsWith(end)) return *folder;
  }
  throw std::runtime_error("no folder " + end.toStdString());
}

// Runs a node command of the folder's context menu.
std::function<void()> folderCommand(guitest::GuiDriver& driver, const QString& folder, int command) {
  // The folder's name and the command are copied, but the driver is held by reference and must
  // outlive the returned function. The folder is looked up when the function runs, so the node
  // belongs to the model as it is then.
  return [&driver, folder, command] {
    gui::CFlowView& view = driver.frame().flowView();
    // Stands in for the operator's pick: whatever menu the view offers, the answer is `command`.
    view.reporting().chooseCommand = [command](const gui::NodeMenu&) { return command; };
    // The diagram is redrawn only if the command reports a change, so a cancelled dialog asks for
    // no refresh.
    if (view.doNodeCommand(QPoint(), &folderNamed(view, folder))) view.postRefresh();
    // Cleared so that the answer does not carry over to the next node command.
    view.reporting().chooseCommand = {};
  };
}

TEST(TemplateDialogs, AddFilenameTemplatePutsANewTemplateIntoTheSettings) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Cancel of the properties sheet and of the select dialog changes nothing.
  driver.playWith(QStringLiteral("press 1026\n"
                                 "set 1071 TIFF files\n"
                                 "cancel\n"
                                 "cancel\n"
                                 "samexml\n"),
                  folderCommand(driver, QStringLiteral("/demo/Out/"), gui::cmdAddTemplate));
  driver.playWith(QStringLiteral("shot select-template\n"
                                 "press 1026\n"
                                 "set 1071 TIFF files\n"
                                 "set 1168 TIF\n"
                                 "page Project and Item code\n"
                                 "expectbox Extension must contain a '.' unless search pattern is '*'\n"
                                 "set 1168 in/*.TIF\n"
                                 "page Project and Item code\n"
                                 "expectballoon 1168 Search pattern in/*.TIF can match no file name: it holds \"/\"\n"
                                 "set 1168 *.TIF\n"
                                 "press 1005\n"
                                 "dropfiles /tmp/jobs/back.tif\n"
                                 "expecttext 1125 /tmp/jobs/back.tif\n"
                                 "set 1125 cover.tif\n"
                                 "press 1005\n"
                                 "shot template-test\n"
                                 "ok\n"
                                 "page General\n"
                                 "check 1357 1\n"
                                 "expectpictures 1190 24\n"
                                 "choose 1190 31\n"
                                 "shot template-properties\n"
                                 "ok\n"
                                 "ok\n"),
                  folderCommand(driver, QStringLiteral("/demo/Out/"), gui::cmdAddTemplate));
  const QByteArray settings = driver.settingsOnDisk();
  // The id is 2 although an earlier sheet was opened and cancelled, the same id a first new
  // template gets in CancelOfTheListKeepsAFilenameTemplateItsSheetSaved: a cancelled sheet uses up
  // no id.
  EXPECT_TRUE(settings.contains("<template name=\"TIFF files\" id=\"2\" extension=\"*.TIF\"")) << settings.toStdString();
  EXPECT_TRUE(settings.contains("customicon=\"31\"")) << "the icon chosen by its picture";
  FolderNode& out = folderNamed(driver.frame().flowView(), QStringLiteral("/demo/Out/"));
  // One child, not two: the cancelled run before added nothing to the folder.
  ASSERT_EQ(out.children().size(), 1u);
  EXPECT_EQ(out.children().front()->name, QStringLiteral("TIFF files"));
  // The script's expectbox has already accounted for the message about the extension, so anything
  // still listed is a box nobody expected.
  EXPECT_TRUE(driver.boxes().isEmpty()) << driver.boxes().join(u'\n').toStdString();

  // A pattern that reached the settings from elsewhere is the check's line.
  auto* added = static_cast<templateType*>(out.children().front());
  // Written straight into the model, because the sheet refuses this pattern, as the script above
  // has shown.
  added->filenameTemplate->settings.extension = QStringLiteral("in/*.TIF");
  driver.play(QStringLiteral("menu 32901\n"));
  QDialog* list = driver.frame().errorList();
  ASSERT_NE(list, nullptr);
  auto* lines = list->findChild<QListWidget*>(QStringLiteral("1027"));
  ASSERT_NE(lines, nullptr);
  // Only the start of the line is compared, since the group's name follows "Group : ". The wording
  // up to the slash is the same as in the sheet's balloon.
  EXPECT_EQ(lines->findItems(QStringLiteral("Search pattern in/*.TIF can match no file name: it holds \"/\". "
                                            "Template : TIFF files. Group : "),
                             Qt::MatchStartsWith)
                .size(),
            1);
  // The check marks the node itself as well as listing the line.
  EXPECT_TRUE(added->errorMark);
  // Puts back the pattern that was saved, so the model agrees with Vandrel.XML again before the
  // order dialog's samexml step.
  added->filenameTemplate->settings.extension = QStringLiteral("*.TIF");
  list->close();

  // The order dialog of a folder with templates; Cancel keeps the order.
  driver.playWith(QStringLiteral("choose 1027 1. : All files (*.*)\n"
                                 "rowmenu 1027 0 32841\n"
                                 "expectcaption Template properties\n"
                                 "cancel\n"
                                 "dropfiles /tmp/jobs/b.pdf\n"
                                 "expecttext 1176 b.pdf\n"
                                 "set 1176 a.pdf\n"
                                 "press 1005\n"
                                 "shot template-order\n"
                                 "cancel\n"
                                 "samexml\n"),
                  folderCommand(driver, QStringLiteral("/demo/In/"), gui::cmdTemplateOrder));
}

TEST(TemplateDialogs, PrefixAndRenameDialogsCancelWithoutAChange) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  FolderNode& in = folderNamed(driver.frame().flowView(), QStringLiteral("/demo/In/"));
  // Goes from the folder to its first template and on to that template's first action. The cast is
  // unchecked and relies on the demo's configuration.
  auto& action = static_cast<actions::ActionNode&>(*in.children().front()->children().front());
  // Dialogs opened from within another dialog run through the same driver and prompts, so one
  // script can reach every level.
  dialogs::RunnerSubDialogs sub(driver, driver.prompts(), &driver.frame());
  // OK in the entry dialog without a selection brings the message box and leaves the entry open.
  // That is why two Cancels follow, one for the entry and one for the list.
  driver.playWith(QStringLiteral("shot prefix-list\n"
                                 "dropfiles /tmp/jobs/AB-12.pdf\n"
                                 "expecttext 1125 AB-12.pdf\n"
                                 "press 32840\n"
                                 "press 1373\n"
                                 "set 1185 AB\n"
                                 "shot prefix-entry\n"
                                 "ok\n"
                                 "expectbox Please make a selection\n"
                                 "cancel\n"
                                 "cancel\n"
                                 "samexml\n"),
                  [&] {
                    // The dialog is given the prefixes of the engine's own action, not of a copy,
                    // so the samexml step tests that Cancel discards the edit.
                    dialogs::CPrefixListDlg dialog(action, action.statusPrefixes, nullptr, false, sub);
                    sub.run(dialog);
                  });
  // The rename page gets a separate action: create() makes a new node and copy() fills it from the
  // real one. Whatever the page changes stays in this copy.
  std::unique_ptr<actions::ActionNode> working = action.create();
  working->copy(action);
  // One button, 1241, opens a different options dialog depending on which of the boxes 1379, 1371,
  // 1376 and 1383 is checked, so each dialog is closed before the next box is checked. The rule is
  // then cancelled, which leaves no new rule to apply: the test dialog has to give page.pdf back
  // as page.pdf, and the long name unchanged too. The last OK closes the test dialog and the last
  // Cancel the sheet.
  driver.playWith(QStringLiteral("shot rename-page\n"
                                 "press 32840\n"
                                 "check 1379 1\n"
                                 "set 1068 1\n"
                                 "shot rename-rule\n"
                                 "press 1241\n"
                                 "shot counter-properties\n"
                                 "cancel\n"
                                 "check 1371 1\n"
                                 "press 1241\n"
                                 "shot delete-options\n"
                                 "cancel\n"
                                 "check 1376 1\n"
                                 "press 1241\n"
                                 "shot insert-projectcode\n"
                                 "ok\n"
                                 "check 1383 1\n"
                                 "press 1241\n"
                                 "shot insert-from-list\n"
                                 "cancel\n"
                                 "cancel\n"
                                 "press 1005\n"
                                 "dropfiles /tmp/jobs/dropped.pdf\n"
                                 "expecttext 1176 dropped.pdf\n"
                                 "set 1176 page.pdf\n"
                                 "press 1005\n"
                                 "expecttext 1177 page.pdf\n"
                                 "shot test-rename-rules\n"
                                 "set 1176 mueller-druck-spring-catalogue-2027-cover-and-pages.pdf\n"
                                 "press 1005\n"
                                 "expecttext 1177 mueller-druck-spring-catalogue-2027-cover-and-pages.pdf\n"
                                 "shot test-rename-rules-long\n"
                                 "ok\n"
                                 "cancel\n"
                                 "samexml\n"),
                  [&] {
                    bool resetCounter = false;
                    dialogs::CRenameRulesPage page(*working, sub, resetCounter);
                    // Declared after the page, so it is destroyed first, while the page it was
                    // given still exists.
                    dialogs::CToolTipSheetPage sheet(QStringLiteral("Action"), 0, {}, true);
                    sheet.addPage(page);
                    sub.run(sheet);
                  });
}

// A new operator's settings name no fail folder: a new template is given the
// program's own, which the program makes, so the first Start finds it.
TEST(TemplateDialogs, ANewTemplatesDefaultFailFolderExists) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString settingsPath = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  QByteArray settings = testsupport::readFile(settingsPath);
  // The attribute has to match to the letter, including the absolute home path. If it did not, the
  // replacement would do nothing and the folder compared below would be the demo's own. The edit
  // comes before the driver is built, because the engine reads the file when it loads.
  settings.replace(QStringLiteral(" defaultfailfolder=\"%1/demo/Failed/\"").arg(home).toUtf8(), "");
  testsupport::writeFile(settingsPath, settings);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString own = QDir(home).filePath(QStringLiteral("Vandrel Data/Workflow/FAIL/"));
  // Makes sure that the folder is absent at first, so that finding it later proves the command
  // created it.
  ASSERT_FALSE(QDir(own).exists());
  // OK alone accepts what the list has selected when it opens; no new filename template is made
  // here.
  driver.playWith(QStringLiteral("ok\n"), folderCommand(driver, QStringLiteral("/demo/Out/"), gui::cmdAddTemplate));
  FolderNode& out = folderNamed(driver.frame().flowView(), QStringLiteral("/demo/Out/"));
  ASSERT_EQ(out.children().size(), 1u);
  // Compared as text, so `own` needs its closing slash.
  EXPECT_EQ(static_cast<templateType*>(out.children().front())->failfolder, own);
  EXPECT_TRUE(QDir(own).exists());
  // Runs the configuration check without opening its list window. The fail folder must be missing
  // from both of its results, the messages and the list of missing folders.
  const std::shared_ptr<CErrorCheck> check = driver.backend().checkConfigurationForList();
  ASSERT_NE(check, nullptr);
  for (const CheckMessage& message : check->messages()) {
    EXPECT_FALSE(message.text.startsWith(QStringLiteral("Fail folder does not exist"))) << message.text.toStdString();
  }
  EXPECT_TRUE(check->missingFolders().isEmpty()) << check->missingFolders().join(u',').toStdString();
}

// Cancel of "Select filename template" after New and the sheet's OK: the
// filename template the sheet saved stays in the list (the sheet's OK is
// its own), and no template is added to the folder.
TEST(TemplateDialogs, CancelOfTheListKeepsAFilenameTemplateItsSheetSaved) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // OK closes the sheet opened with New, and the single Cancel then closes the list behind it. In
  // the first test both were cancelled.
  driver.playWith(QStringLiteral("press 1026\n"
                                 "set 1071 PNG files\n"
                                 "set 1168 *.PNG\n"
                                 "ok\n"
                                 "cancel\n"),
                  folderCommand(driver, QStringLiteral("/demo/Out/"), gui::cmdAddTemplate));
  // The filename template and the folder's template node are stored separately: the first must be
  // on disk, while the folder must have no child.
  const QByteArray settings = driver.settingsOnDisk();
  EXPECT_TRUE(settings.contains("<template name=\"PNG files\" id=\"2\" extension=\"*.PNG\"")) << settings.toStdString();
  EXPECT_TRUE(folderNamed(driver.frame().flowView(), QStringLiteral("/demo/Out/")).children().empty());
}

}  // namespace
