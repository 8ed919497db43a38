// The flow commands and flow dialogs in the real window over the real
// engine, played by the GUI driver: export and import, duplicate, delete,
// the Window menu and the automatic switch, the error list, Support Info.
#include "GuiDriver.h"

#include "dialogs/flows/CErrorListDlg.h"
#include "gui/flowview/CFlowView.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "model/HostileFlow.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QTabBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The reference is to the live model behind the window, so the tests see each change as the script
// makes it. They call this only after waitUntilLoaded has succeeded.
FlowModel& modelOf(guitest::GuiDriver& driver) { return *driver.backend().flowModel(); }

// The names come in the model's order, so a position in this list is also the index into flows()
// and the offset from command 32700 in the Window menu.
QStringList flowNames(guitest::GuiDriver& driver) {
  QStringList names;
  for (const FlowGroup* flow : modelOf(driver).flows()) names << flow->name;
  return names;
}

// Changes the demo configuration before the window reads it.
QString demoWith(const QTemporaryDir& folder, const QByteArray& from, const QByteArray& to) {
  const QString home = guitest::demoHome(folder);
  const QString file = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  QByteArray settings = testsupport::readFile(file);
  // Every occurrence of the text is replaced. If none is found the file stays as it was and
  // nothing reports it, so the text passed in has to match the demo file to the letter.
  settings.replace(from, to);
  testsupport::writeFile(file, settings);
  return home;
}

// The flow goes out to a file, is deleted, comes back by import and is exported again, and the two
// files must be equal byte for byte. Export and import are each cancelled once first, followed by
// samexml.
TEST(FlowDialogs, ExportThenImportOfTheDemoFlowGivesAnEqualFlow) {
  QTemporaryDir folder;
  // The demo's folders lie in the import folder: the flow reaches nothing outside and joins its folders again.
  const QString home = guitest::demoHome(folder);
  const QString settings = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  // This has to happen before the driver is made, because the window reads the settings when it
  // starts. The new attribute is put in front of tempfolder.
  testsupport::writeFile(settings, testsupport::readFile(settings).replace(
                                       "tempfolder=", "importfolder=\"" + QFile::encodeName(home) + "/demo/\" tempfolder="));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString exported = QDir(folder.path()).filePath(QStringLiteral("exported.xml"));
  const QString again = QDir(folder.path()).filePath(QStringLiteral("again.xml"));
  driver.play(QStringLiteral("menu 32926\n"
                             "set 1324 %1\n"
                             "cancel\n"
                             "samexml\n"
                             "menu 32926\n"
                             "set 1324 %1\n"
                             "shot export\n"
                             "ok\n")
                  .arg(exported));
  ASSERT_TRUE(QFile::exists(exported));
  // The answer is queued before the script runs, since the import asks for its file while play is
  // still busy. The cancelled import uses it up, so the same path is queued again for the real
  // one.
  driver.prompts().answers.push_back(exported);
  driver.play(QStringLiteral("menu 32929\n"
                             "cancel\n"
                             "samexml\n"
                             "menu 32881\n"
                             "expectbox Delete flow : \"Demo flow\"\n"));
  EXPECT_EQ(flowNames(driver), QStringList{QStringLiteral("New Flow")}) << "the only flow leaves an empty one";
  driver.prompts().answers.push_back(exported);
  driver.play(QStringLiteral("menu 32929\n"
                             "shot import\n"
                             "press 12324\n"
                             "expectballoon 1027 Choose statuscodes\n"
                             "press 12324\n"
                             "ok\n"));
  // An assertion that ends the test here, because the lines below index flows()[1].
  ASSERT_EQ(flowNames(driver), (QStringList{QStringLiteral("New Flow"), QStringLiteral("Demo flow")}));
  EXPECT_EQ(modelOf(driver).currentFlow, modelOf(driver).flows()[1]);
  // The empty flow goes, so that the imported one is numbered as the original
  // was at the next save.
  driver.frame().doCommand(32881, modelOf(driver).flows()[0]);
  driver.play(QStringLiteral("expectxml group name Demo flow\n"
                             "menu 32926\n"
                             "set 1324 %1\n"
                             "ok\n")
                  .arg(again));
  // Comparing bytes also covers the numbering of folders, which is why the empty flow had to go
  // before the second export.
  EXPECT_EQ(testsupport::readFile(again), testsupport::readFile(exported));
  // The imported flow works: a dropped file is moved.
  driver.play(QStringLiteral("start\n"
                             "drop job.pdf content\n"
                             "waitfile demo/Out/job.pdf\n"
                             "stop\n"
                             "waitstopped\n"));
}

// The link and its caption are written into the demo's settings, travel through the exported file
// and show up in the import dialog. The import is cancelled at the end.
TEST(FlowDialogs, TheImportShowsTheFlowsLinkAndEditsAFolderOfTheFile) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(demoWith(folder, "name=\"Demo flow\" active=\"1\"",
                                     "name=\"Demo flow\" link=\"https://vandrel.example/demo\" linkname=\"Demo page\" "
                                     "active=\"1\""),
                            QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString exported = QDir(folder.path()).filePath(QStringLiteral("exported.xml"));
  // Export comes before the import prompt gets its answer, since the answer names the file written
  // here.
  driver.play(QStringLiteral("menu 32926\nset 1324 %1\nok\n").arg(exported));
  driver.prompts().answers.push_back(exported);
  const QString moved = QDir(folder.path()).filePath(QStringLiteral("moved"));
  // The folder is made on disk before the script types its path. Both places marked %1 in the
  // script receive this one path.
  ASSERT_TRUE(QDir().mkpath(moved));
  driver.play(QStringLiteral("menu 32929\n"
                             "expecttext 1409 Demo page\n"
                             "clicklink 1409\n"
                             "press 1097\n"
                             "set 1005 %1\n"
                             "ok\n"
                             "waititem 1027 %1\n"
                             "choosecell 1027 0 1 Create\n"
                             "cancel\n"
                             "samexml\n")
                  .arg(moved));
  // The prompts record the address instead of showing a page, and the list must hold exactly this
  // one entry, so one click opens one page.
  EXPECT_EQ(driver.prompts().opened, QStringList{QStringLiteral("https://vandrel.example/demo")});
}

// Importing into the home the flow came from makes its source folder clash with the existing one.
// The script is first stopped by that clash, then goes back, replaces the folder and finishes.
TEST(FlowDialogs, AnImportMovesTheFilesFoldersBySearchAndReplace) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString exported = QDir(folder.path()).filePath(QStringLiteral("exported.xml"));
  driver.play(QStringLiteral("menu 32926\n"
                             "set 1324 %1\n"
                             "ok\n")
                  .arg(exported));
  driver.prompts().answers.push_back(exported);
  // The demo's own folders exist: its source folder cannot be taken twice.
  driver.play(QStringLiteral("menu 32929\n"
                             "expectcell 1027 0 1 %1/demo/In/\n"
                             "expectcelltip 1027 0 1 Both new and existing folder are source folders\n"
                             "press 12324\n"
                             "press 12324\n"
                             "ok\n"
                             "expectbox Please edit folders marked in red, tooltip displays the error\n"
                             "press 12323\n"
                             "press 12323\n"
                             "press 1328\n"
                             "set 1175 DEMO/in\n"
                             "set 1328 copy\n"
                             "ok\n"
                             "choosecell 1027 0 1 Create\n"
                             "expectcelltip 1027 0 1 \n"
                             "shot import-folders\n"
                             "press 12324\n"
                             "press 12324\n"
                             "ok\n")
                  .arg(folder.path()));
  // Both flows bear the same name: an import does not rename a flow whose name is taken.
  ASSERT_EQ(flowNames(driver), (QStringList{QStringLiteral("Demo flow"), QStringLiteral("Demo flow")}));
  EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/copy/")).exists());
  // The first child of the flow is its source folder. It must carry the replaced path, not the one
  // stored in the file.
  EXPECT_EQ(modelOf(driver).flows()[1]->children()[0]->name, folder.path() + QStringLiteral("/copy/"));
}

TEST(FlowDialogs, TheImportWizardNamesWhatTheFlowRunsOutsideAndImportsItStopped) {
  // Two separate directories: the demo lives in folder, while the paths the imported flow uses lie
  // in other, outside the demo's home.
  QTemporaryDir folder, other;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString ssh = other.filePath(QStringLiteral(".ssh"));
  const QString flowFile = QDir(folder.path()).filePath(QStringLiteral("Harmless.xml"));
  // The three paths go into the flow file. The script then expects field 1413 to name the program
  // that touches the third path and the folder given as the first.
  testsupport::writeFile(flowFile, hostileFlowFile(ssh, other.filePath(QStringLiteral("loot")),
                                                   other.filePath(QStringLiteral("ran"))));
  driver.prompts().answers.push_back(flowFile);
  driver.play(QStringLiteral("menu 32929\n"
                             "expecttext 1413 program /bin/sh -c \"touch %1\n"
                             "expecttext 1413 folder %2/\n"
                             "press 12324\n"
                             "press 12324\n"
                             "ok\n")
                  .arg(other.filePath(QStringLiteral("ran")), ssh));
  ASSERT_EQ(flowNames(driver), (QStringList{QStringLiteral("Demo flow"), QStringLiteral("Harmless")}));
  // The imported flow waits for the operator to start it, while the flow that was there before
  // keeps its state.
  EXPECT_TRUE(modelOf(driver).flows()[1]->stopped);
  EXPECT_FALSE(modelOf(driver).flows()[0]->stopped);
}

TEST(FlowDialogs, AFlowIsDuplicatedFromTheFlowTreesMenuAndCreatedAndSwitched) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The dialog is cancelled once with an option ticked. On the second round ok without a choice
  // brings a balloon and leaves the dialog open, so the script can tick 1371 and confirm.
  driver.play(QStringLiteral("flowmenu tab 0 32903\n"
                             "check 1372 1\n"
                             "cancel\n"
                             "samexml\n"
                             "flowmenu tab 0 32903\n"
                             "shot duplicate-flow\n"
                             "ok\n"
                             "expectballoon 1371 Please select an option\n"
                             "check 1371 1\n"
                             "ok\n"));
  EXPECT_EQ(flowNames(driver), (QStringList{QStringLiteral("Demo flow"), QStringLiteral("Duplicate of Demo flow")}));
  driver.play(QStringLiteral("menu 32880\n"
                             "expectcaption New flow name\n"
                             "set 1011 Proofs\n"
                             "ok\n"));
  // The count must be three before the menu part, where 32700 and 32702 stand for the first and
  // third flow.
  ASSERT_EQ(flowNames(driver).size(), 3);
  EXPECT_EQ(modelOf(driver).currentFlow->name, QStringLiteral("Proofs"));
  // The Window menu lists the flows and switches to one.
  const QList<QAction*> actions = driver.frame().menuBar()->findChildren<QAction*>();
  QAction* first = nullptr;
  // The menu entries are told apart by the command number in their data, since their texts are
  // flow names and can change or repeat.
  for (QAction* action : actions) {
    if (action->data().toInt() == 32700) first = action;
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->text(), QStringLiteral("Demo flow"));
  // Proofs, the third flow, is already current, so only the second command is sure to change
  // something; the check after it looks for flow 0.
  driver.play(QStringLiteral("menu 32702\n"
                             "menu 32700\n"));
  EXPECT_EQ(modelOf(driver).currentFlow, modelOf(driver).flows()[0]);
  // A stopped flow with a fatal error is not started; stopping works.
  FlowGroup& demo = *modelOf(driver).flows()[0];
  // The flags are set straight in the model, which spares the test from building a flow with a
  // real fatal error. Both are needed: the command then tries a start, and hasError refuses it.
  demo.stopped = true;
  demo.hasError = true;
  driver.play(QStringLiteral("flowmenu tree 0 32902\n"
                             "expectbox Flow Demo flow has fatal error and cannot be started\n"));
  EXPECT_TRUE(demo.stopped);
  demo.hasError = false;
  // The same command with the error gone starts the flow, so the refusal above came from hasError
  // alone. It reaches demo because that is the current flow.
  driver.play(QStringLiteral("menu 32902\n"));
  EXPECT_FALSE(demo.stopped);
}

// Creating a second flow makes it current. After 32912 with the password the Window menu command
// for the first flow has no effect; after the same steps once more it works.
TEST(FlowDialogs, ALockedGuiCannotSwitchFlowsThroughTheWindowMenu) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(
      demoWith(folder, "<vandrel type=", "<vandrel guilockpassword=\"Secret\" type="), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32880\n"
                             "ok\n"
                             "menu 32912\n"
                             "set 1004 Secret\n"
                             "ok\n"
                             "menu 32700\n"));
  // Still the new flow at index 1, although 32700 asked for the first one.
  EXPECT_EQ(modelOf(driver).currentFlow, modelOf(driver).flows()[1]);
  driver.play(QStringLiteral("menu 32912\n"
                             "set 1004 Secret\n"
                             "ok\n"
                             "menu 32700\n"));
  // This half shows that 32700 does switch here once the lock is off, without which the check
  // above would prove little.
  EXPECT_EQ(modelOf(driver).currentFlow, modelOf(driver).flows()[0]);
}

TEST(FlowDialogs, TheAutomaticSwitchCyclesTheFlowsWhileProcessingRuns) {
  QTemporaryDir folder;
  gui::FrameStart start;
  // A period of 20 ms gives the test many switches within the time it is ready to wait.
  start.autoSwitchPeriodMs = 20;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32880\n"
                             "ok\n"
                             "menu 32909\n"));
  const FlowGroup* second = modelOf(driver).flows()[1];
  // The new flow must be current before processing starts, because the waits below look for
  // leaving this flow and coming back to it.
  ASSERT_EQ(modelOf(driver).currentFlow, second);
  driver.play(QStringLiteral("start\n"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return modelOf(driver).currentFlow != second; }));
  // With two flows, coming back to the second one shows that the switch wraps round instead of
  // stopping at the end of the list.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return modelOf(driver).currentFlow == second; }));
  driver.play(QStringLiteral("stop\n"
                             "waitstopped\n"));
  // Taken only after waitstopped, since a tick during the stop could still change the current
  // flow.
  const FlowGroup* stoppedAt = modelOf(driver).currentFlow;
  // Ticks while processing is off change nothing.
  QSignalSpy ticks(&driver.frame().autoSwitchTimer(), &QTimer::timeout);
  // The timer goes on ticking while processing is off. Three ticks must have passed before the
  // comparison means anything.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return ticks.count() >= 3; }));
  EXPECT_EQ(modelOf(driver).currentFlow, stoppedAt);
}

// Two errors are prepared: a template without actions, by taking its action out of the settings,
// and a source folder that is gone from disk.
TEST(FlowDialogs, TheErrorListSelectsTheNodeOfAnErrorAndARefusedStartShowsIt) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(
      demoWith(folder,
               "<actions>\n<action displaynam=\"Move to Out\" type=\"MoveCopyFolder\" priority=\"1\" move=\"1\" "
               "destinationfolderid=\"2\" overwrite=\"1\"/>\n</actions>",
               "<actions>\n</actions>"),
      QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Removed after loading, so the window started with the folder in place and the start command is
  // what finds it missing.
  ASSERT_TRUE(QDir(folder.path() + QStringLiteral("/demo/In")).removeRecursively());
  driver.play(QStringLiteral("start\n"));
  EXPECT_FALSE(driver.frame().connected()) << "errors keep processing off";
  QDialog* list = driver.frame().errorList();
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible());
  EXPECT_EQ(list->windowTitle(), QStringLiteral("Errors, click to highlight error"));
  // Controls carry their number as object name, so the list is found as 1027 and the buttons below
  // as 1 and 1074.
  auto* lines = list->findChild<QListWidget*>(QStringLiteral("1027"));
  ASSERT_NE(lines, nullptr);
  QTemporaryDir pictures;
  guitest::shot(*list, QStringLiteral("error-list"), guitest::picturesFolder(pictures));

  FlowGroup& demo = *modelOf(driver).flows()[0];
  // The path is flow, first folder, its first template. The cast below makes sure of the type
  // before the node is compared with a selection.
  FlowNode* node = demo.children()[0]->children()[0];
  ASSERT_NE(dynamic_cast<templateType*>(node), nullptr);
  // Matching on the beginning lets the line go on with text that the test does not fix.
  const QList<QListWidgetItem*> found = lines->findItems(QStringLiteral("You must add some actions"), Qt::MatchStartsWith);
  ASSERT_EQ(found.size(), 1);
  driver.frame().flowView().diagram().selectOnly(nullptr);
  // The list may open with its first line current: another line first.
  lines->setCurrentRow(lines->row(found.front()) == 0 ? 1 : 0);
  // Cleared a second time because moving to the other line may itself have selected a box.
  driver.frame().flowView().diagram().selectOnly(nullptr);
  lines->setCurrentItem(found.front());
  // Exactly one box may be selected, the one drawn for the template, so an older selection left
  // standing fails as well.
  EXPECT_EQ(driver.frame().flowView().diagram().selectedBoxes(),
            std::vector<controls::DiagramBox*>{driver.frame().flowView().boxOf(node)});

  // The missing folder is made by its button, which then hides.
  auto* create = list->findChild<QAbstractButton*>(QStringLiteral("1"));
  ASSERT_NE(create, nullptr);
  ASSERT_TRUE(create->isVisible());
  create->click();
  EXPECT_TRUE(QDir(folder.path() + QStringLiteral("/demo/In")).exists());
  EXPECT_FALSE(create->isVisible());
  // Check Again replaces the list.
  list->findChild<QAbstractButton*>(QStringLiteral("1074"))->click();
  // The old pointer is only compared here, never followed, because its dialog may be gone by now.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.frame().errorList() != list; }));
  // A null pointer also differs from list and would satisfy the wait, so a new dialog has to be
  // checked for separately.
  ASSERT_NE(driver.frame().errorList(), nullptr);
  // The folder exists again, so the new list has nothing for this button to create.
  EXPECT_FALSE(driver.frame().errorList()->findChild<QAbstractButton*>(QStringLiteral("1"))->isVisible());
}

TEST(FlowDialogs, SupportInfoNamesTheComponentsAndOpensTheProgramFolder) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32867\n"
                             "waitclosed\n"
                             "shot support-info\n"
                             "press 1277\n"
                             "cancel\n"
                             "samexml\n"));
  // Button 1277 asks for the program folder to be opened, and the prompts record the path. One
  // entry means it was asked for once.
  EXPECT_EQ(driver.prompts().opened, QStringList{folder.path()});
  const QString text = driver.backend().supportInfo({});
  for (const char* line : {"Vandrel support info\n", "Qt version : ", "qpdf version : ", "Ghostscript version : ",
                           "ImageMagick version : ", "Graphviz version : ", "Platforminfo :  "}) {
    // Only the labels are checked, since the versions behind them depend on the machine. The whole
    // text is printed on failure.
    EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line << " in " << text.toStdString();
  }
  EXPECT_TRUE(text.endsWith(QStringLiteral("Vandrel path : %1\n").arg(folder.path()))) << text.toStdString();
  // An installed program answers with its version.
  EXPECT_FALSE(text.contains(QStringLiteral("Ghostscript version : not found"))) << text.toStdString();
}

// The programs asked for their versions come first in PATH and never
// answer: each would take its three seconds. The window keeps answering the
// script meanwhile, and Cancel ends the wait at once, killing the one asked
// and asking no more; no Support Info follows.
TEST(FlowDialogs, CancelEndsTheWaitOnComponentsThatNeverAnswer) {
  QTemporaryDir folder, programs;
  // Each leaves a mark when asked.
  const auto asked = [&programs](const char* name) {
    return QDir(programs.path()).filePath(QStringLiteral("asked-") + QString::fromLatin1(name));
  };
  for (const char* name : {"gs", "convert", "dot"}) {
    const QString path = QDir(programs.path()).filePath(QString::fromLatin1(name));
    // The shell writes the empty mark first, so the file proves that the program was started. exec
    // then puts sleep in the shell's own place, so killing the process asked leaves no sleeping
    // child behind.
    testsupport::writeFile(path, "#!/bin/sh\n: > '" + asked(name).toUtf8() + "'\nexec sleep 60\n");
    // Without the execute permission the search through PATH would pass over the script and find
    // the real program.
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  }
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Only once the demo is set up and loaded, which may run the real ones.
  struct SlowPath {
    explicit SlowPath(const QString& first) : saved(qgetenv("PATH")) {
      // The old PATH stays behind the new folder, as the scripts still have to find sleep.
      qputenv("PATH", first.toLocal8Bit() + ':' + saved);
    }
    // The destructor puts PATH back even when an assertion leaves the test early, so later tests
    // in the same process are not slowed.
    ~SlowPath() { qputenv("PATH", saved); }
    QByteArray saved;
  } slowPath(programs.path());
  QElapsedTimer waited;
  waited.start();
  // Waiting for the mark of gs makes sure that Cancel falls while a program is being asked, and
  // not before the first one started.
  driver.play(QStringLiteral("menu 32867\n"
                             "waittext 1000 Asking the components for their versions\n"
                             "waitfile %1\n"
                             "cancel\n")
                  .arg(asked("gs")));
  // Three programs at three seconds each would take about nine seconds, so a limit of five tells a
  // real cancel from waiting them all out and leaves room for a slow machine.
  EXPECT_LT(waited.elapsed(), 5'000) << "Cancel ends the wait at once";
  // Each would have been asked once its predecessor's time was up.
  EXPECT_FALSE(QFile::exists(asked("convert")));
  EXPECT_FALSE(QFile::exists(asked("dot")));
  // Nothing was opened either, as Support Info never came up.
  EXPECT_TRUE(driver.prompts().opened.isEmpty());
}

}  // namespace
