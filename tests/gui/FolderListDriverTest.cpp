// The folder list, Move folders, the file list, compare folders and the
// virtual-action dialog in the real window over the real engine, filled
// and answered by the GUI driver's script.
#include "GuiDriver.h"

#include "actions/ActionNode.h"
#include "controls/DiagramItems.h"
#include "dialogs/folderlist/CFolderCompare.h"
#include "dialogs/forms/DialogForm.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/flowview/NodeMenus.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/scan/FoundFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Drives the real window over a fresh demo home: a test picks a node by its folder path, runs a
// menu command on it with a script answering the dialogs, then checks the returned flag against
// the flow model, the files in work and the disk. Commands go through nodeCommand, while the
// drawing and compare tests hand their own action to the driver. The delete tests first put a file
// in work, because what happens to such a file is what they check. SetUp must find the engine
// loaded, since the temporary folder is read from its model. Members are destroyed in reverse
// order, so the driver goes before the temporary home it works in.
class FolderListDriver : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here makes gtest skip the test body, so no test runs on a window that never
    // loaded.
    ASSERT_TRUE(driver_.waitUntilLoaded());
    temp_ = model().processingSettings().tempFolder;
    QDir().mkpath(temp_);
  }
  FlowModel& model() { return driver_.engine()->services().flowModel; }
  gui::CFlowView& view() { return driver_.frame().flowView(); }
  // Compares whole path strings, case included, so the argument needs the stored spelling and the
  // closing slash: "demo/In/" matches, "demo/In" doesn't. It returns a reference and so has no
  // null to give back; an unknown path throws, which gtest reports as a failure of the test.
  FolderNode& folderAt(const char* relative) {
    for (const auto& folder : model().folders()) {
      if (folder->path() == QDir(home_).filePath(QLatin1String(relative))) return *folder;
    }
    throw std::runtime_error("no folder");
  }
  // Takes the first child of the hot folder with an unchecked cast. Call it only while that
  // template exists; after a delete the tests look at the folder's children instead.
  templateType& demoTemplate() { return *static_cast<templateType*>(folderAt("demo/In/").children().front()); }
  // Runs a node command of `node`, its dialogs answered by `script`.
  bool nodeCommand(FlowNode& node, int command, const QString& script) {
    // Captures the command by value because the chooser stays installed after this call returns.
    // Later menus in the same test get the same answer until another nodeCommand replaces it.
    view().reporting().chooseCommand = [command](const gui::NodeMenu&) { return command; };
    bool changed = false;
    driver_.playWith(script, [&] { changed = view().doNodeCommand({}, &node); });
    return changed;
  }
  // A file of the demo template in work, with its temporary copy.
  File& inWork(const QString& name) {
    // Builds the record by hand instead of letting the engine take a file in, so a test can have a
    // file in work before the engine is started. The list owns the record, and the returned
    // reference is good only until a command removes it.
    auto made = std::make_unique<File>();
    made->name = name;
    made->folder = QDir(home_).filePath(QStringLiteral("demo/In/"));
    made->tempName = QDir(temp_).filePath(name);
    made->hotFolder = &folderAt("demo/In/");
    // As intake sets it: the template's fail folder.
    made->failFile = QDir(home_).filePath(QStringLiteral("demo/Failed/")) + name;
    made->setFileTemplate(&demoTemplate());
    made->setState(fileReady);
    // The content is the file's own name, so a test can recognise the file wherever it ends up:
    // "a.pdf" must hold the bytes a.pdf.
    testsupport::writeFile(made->tempName, name.toUtf8());
    // Held until the function returns, so the append happens under the lock.
    const ActiveFilesLock lock = model().activeFiles().lock();
    return model().activeFiles().append(std::move(made));
  }
  int filesInWork() {
    const ActiveFilesLock lock = model().activeFiles().lock();
    return int(model().activeFiles().records().size());
  }

  // The order of these members matters: the home is built inside folder_, and the driver opens
  // that home.
  QTemporaryDir folder_;
  QString home_ = guitest::demoHome(folder_);
  guitest::GuiDriver driver_{home_, QStringLiteral("demo/In")};
  QString temp_;
};

TEST_F(FolderListDriver, CancelDeleteKeepsTheTemplateAndItsFile) {
  File& file = inWork(QStringLiteral("a.pdf"));
  // Cancel must report no change; the checks below then make sure the template is still in the
  // folder, the file still belongs to it and the temporary copy is still on disk.
  EXPECT_FALSE(nodeCommand(demoTemplate(), gui::cmdDelete, QStringLiteral("shot file-list\ncancel\nsamexml\n")));
  EXPECT_EQ(folderAt("demo/In/").children().size(), 1U);
  EXPECT_EQ(file.fileTemplate(), &demoTemplate());
  EXPECT_TRUE(QFile::exists(file.tempName));
}

TEST_F(FolderListDriver, ToFailSendsTheFilesToTheFailFolder) {
  File& file = inWork(QStringLiteral("a.pdf"));
  EXPECT_TRUE(nodeCommand(demoTemplate(), gui::cmdDelete, QStringLiteral("ok\n")));
  EXPECT_TRUE(folderAt("demo/In/").children().empty());
  // The command itself cuts the file's link to the template and records the failure. The file
  // reaches the fail folder only in the run started further down, under the failFile path that
  // inWork set.
  EXPECT_EQ(file.fileTemplate(), nullptr);
  EXPECT_EQ(file.failure().message, QStringLiteral("Error 30: The file's template has been removed from folder"));
  driver_.play(QStringLiteral("start\nwaitfile demo/Failed/a.pdf\nstop\nwaitstopped\n"));
  EXPECT_EQ(testsupport::readFile(QDir(home_).filePath(QStringLiteral("demo/Failed/a.pdf"))), QByteArray("a.pdf"));
}

TEST_F(FolderListDriver, DeleteTemporaryFilesDeletesThem) {
  // Copies the name out at once, since the command below removes the record and a File reference
  // would dangle.
  const QString temporary = inWork(QStringLiteral("a.pdf")).tempName;
  EXPECT_TRUE(nodeCommand(demoTemplate(), gui::cmdDelete, QStringLiteral("press 1074\n")));
  EXPECT_TRUE(folderAt("demo/In/").children().empty());
  EXPECT_EQ(filesInWork(), 0);
  EXPECT_FALSE(QFile::exists(temporary));
}

TEST_F(FolderListDriver, KeepFilesLetsAFileGoOnWithTheNextAction) {
  templateType& t = demoTemplate();
  // A copy before the move: a file at the copy may go on with the move. The
  // copy keeps its kind's defaults: no action sheet.
  view().reporting().dialogHost = {};
  ASSERT_TRUE(view().createFlowNode(gui::cmdCopyFolder, t, &folderAt("demo/Out/")));
  // Stops the test unless there are two actions; with a single one, front and back would be the
  // same node and the deletes below would prove nothing.
  ASSERT_EQ(t.actions().size(), 2U);
  ActionNodeBase* first = t.actions().front();
  ActionNodeBase* last = t.actions().back();
  File& file = inWork(QStringLiteral("a.pdf"));
  EXPECT_FALSE(nodeCommand(*last, gui::cmdDelete, QString())) << "no file at the last action: the question, answered no";
  EXPECT_EQ(t.actions().size(), 2U);
  // The file stands at index 0, the copy. Once the copy is deleted the list shrinks from copy,
  // move to just the move, so the same index 0 now means the move and the file goes on from there.
  EXPECT_TRUE(nodeCommand(*first, gui::cmdDelete, QStringLiteral("shot file-list-keep\npress 1352\n")));
  ASSERT_EQ(t.actions().size(), 1U);
  EXPECT_EQ(file.fileTemplate(), &t);
  EXPECT_EQ(file.actionIndex(), 0);
  EXPECT_TRUE(QFile::exists(file.tempName));
}

TEST_F(FolderListDriver, MoveFoldersFromTheFolderListMovesTheTargetFolder) {
  ActionNodeBase* move = demoTemplate().actions().front();
  // The first ok ends Move folders and returns to the folder list, where the moved folder is
  // chosen and the second ok accepts it. The script types demo/out/ in lower case while the folder
  // is demo/Out/, so letter case must not matter for the move.
  const QString script = QStringLiteral(
      "shot folder-list\n"
      "press 1277\n"
      "set 1175 demo/out/\n"
      "set 1328 demo/Moved/\n"
      "press 1005\n"
      "shot move-folders\n"
      "ok\n"
      "choose 1027 %1\n"
      "ok\n")
                             .arg(QDir(home_).filePath(QStringLiteral("demo/Moved/")));
  EXPECT_TRUE(nodeCommand(*move, gui::cmdNewDestinationFolder, script));
  FolderNode* moved = move->folderLinks().destination;
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->path(), QDir(home_).filePath(QStringLiteral("demo/Moved/")));
}

TEST_F(FolderListDriver, ARowsContextMenuRunsItsCommandOnThatFolder) {
  ActionNodeBase* move = demoTemplate().actions().front();
  // Both row commands run inside the open list: the first is answered with a refusal box, the
  // second opens Folder Settings. The first cancel closes those settings and the second closes the
  // list, hence no change in the end.
  EXPECT_FALSE(nodeCommand(*move, gui::cmdNewDestinationFolder,
                           QStringLiteral("rowmenu 1027 0 32842\n"
                                          "expectbox Folders in use cannot be deleted, remove folder from flow\n"
                                          "rowmenu 1027 1 32841\n"
                                          "expectcaption Folder Settings\n"
                                          "cancel\n"
                                          "cancel\n"
                                          "samexml\n")));
}

TEST_F(FolderListDriver, CancelOfTheFolderListAndOfMoveFoldersChangesNothing) {
  ActionNodeBase* move = demoTemplate().actions().front();
  FolderNode* destination = move->folderLinks().destination;
  // The replacement is filled in and 1005 pressed before the two cancels, so the test covers a
  // move that was prepared but not accepted.
  EXPECT_FALSE(nodeCommand(*move, gui::cmdNewDestinationFolder,
                           QStringLiteral("press 1277\nset 1175 demo/\nset 1328 other/\npress 1005\ncancel\ncancel\nsamexml\n")));
  // The pointer check catches an action pointed at another folder; the path check below catches a
  // folder renamed in place, which the pointer alone would miss.
  EXPECT_EQ(move->folderLinks().destination, destination);
  EXPECT_EQ(destination->path(), QDir(home_).filePath(QStringLiteral("demo/Out/")));
}

TEST_F(FolderListDriver, ADrawnVirtualActionGetsItsNameInTheDialog) {
  FolderNode& out = folderAt("demo/Out/");
  FolderNode& in = folderAt("demo/In/");
  // The arrow is drawn twice. Cancelling the name dialog must leave no nameless virtual action
  // behind, and the second drawing must still ask again.
  driver_.playWith(QStringLiteral("cancel\nsamexml\n"), [&] {
    view().diagram().drawArrow(*view().boxOf(&out), view().boxOf(&in)->bounds().center());
  });
  EXPECT_TRUE(out.virtualActions().empty());
  driver_.playWith(QStringLiteral("set 1235 Proof copies\nshot virtual-action\nok\n"), [&] {
    view().diagram().drawArrow(*view().boxOf(&out), view().boxOf(&in)->bounds().center());
  });
  ASSERT_EQ(out.virtualActions().size(), 1U);
  EXPECT_EQ(out.virtualActions().front()->name, QStringLiteral("Proof copies"));
  // The arrow runs from Out to In, so the action is stored with Out and has In as its destination.
  EXPECT_EQ(out.virtualActions().front()->destination, &in);
}

TEST_F(FolderListDriver, CompareFoldersShowsTheDifferences) {
  FolderNode& in = folderAt("demo/In/");
  FolderNode& out = folderAt("demo/Out/");
  for (FolderNode* folder : {&in, &out}) folder->settings.mirror = mirrorNormal;
  // Puts files straight into the folder's scan result; nothing is written to disk, so the
  // comparison works on these records alone.
  const auto add = [](FolderNode& folder, const char* name, std::uint64_t size, std::uint32_t crc) {
    auto file = std::make_unique<FoundFile>(QString::fromLatin1(name), size, 1'765'000'000);
    file->crc32 = crc;
    folder.rootSubFolder.scan.files.push_back(std::move(file));
  };
  // The two brochures differ in letter case and CRC but not in size, so they share a row and count
  // as different. With cover.tif only in In and flyer.pdf only in Out, four files make the three
  // pairs expected below.
  add(in, "brochure.pdf", 1'200'000, 0x1234);
  add(in, "cover.tif", 800'000, 0x55);
  add(out, "Brochure.PDF", 1'200'000, 0x4321);
  add(out, "flyer.pdf", 300'000, 0x77);
  dialogs::CFolderCompare compare(model(), driver_.prompts(), out, {});
  // The left box of the first pair (Brochure.PDF, the CRCs differ) is ticked in its cell.
  driver_.playWith(QStringLiteral("expectcell 1027 0 7 0\n"
                                  "clickcell 1027 0 1\n"
                                  "expectcell 1027 0 1 1\n"
                                  "expecttext 1306 1\n"
                                  "shot compare-folders\n"
                                  "press 1288\n"
                                  "expectcell 1027 0 1 0\n"
                                  "expecttext 1 Close\n"
                                  "ok\n"),
                   [&] { dialogs::runDialog(compare, driver_, driver_.prompts(), &driver_.frame()); });
  EXPECT_EQ(compare.rightFolder(), &in) << "the only other mirror source folder";
  EXPECT_EQ(compare.rowPairs().size(), 3U);
  EXPECT_EQ(driver_.prompts().messages.last(), QStringLiteral("Change status to Force download (no undo after this) on 1 files?"));
  // Index 0 is the brochure on both sides, as it was added first. Only the ticked left side, Out,
  // may change its state; its partner in In must keep its own.
  EXPECT_EQ(out.rootSubFolder.scan.files[0]->scanState, scanOfferedAgain);
  EXPECT_NE(in.rootSubFolder.scan.files[0]->scanState, scanOfferedAgain);
}

}  // namespace
