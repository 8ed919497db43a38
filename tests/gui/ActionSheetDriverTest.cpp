// The action sheet and the description sheet through the real window and
// the GUI driver: "Add new action" opens the sheet, OK stores the action in
// Vandrel.XML and the files in work keep their action; Cancel, of the sheet
// and of its dialogs, leaves Vandrel.XML as it was. The `shot` lines write
// the pictures of the pages and dialogs.
#include "actions/ActionNode.h"
#include "actions/rename/RenameRule.h"
#include "controls/DiagramItems.h"
#include "gui/mainframe/CMainFrame.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/GuiDriver.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "support/PeerProcess.h"
#include "support/ReceivedMail.h"
#include "support/TestSupport.h"
#include "ActionSheetWindow.h"
#include "FlowFixture.h"
#include "WaitWindowWatch.h"

#include <QBuffer>
#include <QColor>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using actionsheetwindow::Opened;

// The file in work stands on action 0, the template's only action, before the sheet opens. The new
// action goes in front of it, so the file keeps its action only if its index moves from 0 to 1
// while the action pointer stays the same.
TEST(ActionSheetDriver, AddNewActionFillsTheMovePageAndOkStoresItWhileFilesKeepTheirAction) {
  Opened o;
  // Opened leaves these pointers null when the demo folder does not load or lacks such a folder,
  // so each test stops here before it uses them.
  ASSERT_TRUE(o.fileTemplate && o.out);
  ASSERT_EQ(o.fileTemplate->actions().size(), 1u);
  ActionNodeBase* move = o.fileTemplate->actions().front();
  File* inWork = nullptr;
  {
    const ActiveFilesLock lock = o.model->activeFiles().lock();
    // The model's list owns the record, and inWork only points into it. Opened's destructor takes
    // the records out again before it closes the window.
    inWork = &o.model->activeFiles().append(std::make_unique<File>());
    inWork->setFileTemplate(o.fileTemplate);
    inWork->setActionIndex(0);
  }
  // The space after the name keeps longer element names that begin the same way out of the count.
  // Counting before and after makes the test independent of how many actions the demo settings
  // hold.
  const int before = o.settingsFile().count("<action ");
  // The first ok answers the dialog that the press opened, and the last one answers the sheet
  // itself. Only that last one can add the action to the template.
  o.command(*o.fileTemplate, gui::cmdCopyFolder,
            QStringLiteral("press 1031\n"
                           "choose 1027 %1\n"
                           "ok\n"
                           "shot copy-to-folder\n"
                           "page Overwrite\n"
                           "check 1375 1\n"
                           "set 1185 -v$version\n"
                           "ok")
                .arg(o.out->path()));
  ASSERT_EQ(o.fileTemplate->actions().size(), 2u);
  const QByteArray saved = o.settingsFile();
  EXPECT_EQ(saved.count("<action "), before + 1);
  EXPECT_TRUE(saved.contains("overwriteversion=\"-v$version\"")) << saved.toStdString();
  // Declared after o, this lock is released before Opened's destructor runs, which takes the same
  // lock to empty the list.
  const ActiveFilesLock lock = o.model->activeFiles().lock();
  EXPECT_EQ(inWork->getCurrentAction(), move);
  EXPECT_EQ(inWork->actionIndex(), 1);
}

// OK of an action's sheet checks that action again at once: while it is
// still wrong the whole check shows why; once mended, its red mark leaves
// its template's box and its lines leave the error list, without a new Start.
TEST(ActionSheetDriver, OkOfTheSheetChecksTheEditedActionAgainSoItsRedMarkGoes) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  auto* source = static_cast<FolderNode*>(o.fileTemplate->parent);
  // This reference picture is taken before anything is wrong. The box must differ from it while
  // the mark shows and equal it again at the end.
  const QImage clean = o.view->boxOf(o.fileTemplate)->picture();
  // Two faults are planted so that they can be mended one at a time: the first sheet below sets
  // the destination, while the folder setting stays wrong until the test resets it.
  move->destinationFolder = nullptr;
  // A folder setting the sheet does not show makes the action's check fail too.
  source->settings.folderProjectCodeFlag = 2;
  o.driver->play(QStringLiteral("menu 32901"));
  // Gives -1 when there is no error list or no list widget in it, so that a list that has gone is
  // not taken for a list with 0 matching lines.
  const auto listed = [&o](const char* start) {
    QDialog* list = o.driver->frame().errorList();
    auto* lines = list ? list->findChild<QListWidget*>(QStringLiteral("1027")) : nullptr;
    return lines ? lines->findItems(QString::fromUtf8(start), Qt::MatchStartsWith).size() : -1;
  };
  const char* noDestination = "You must add destination folder";
  const char* projectCode = "Folder ";
  ASSERT_EQ(listed(noDestination), 1);
  ASSERT_EQ(listed(projectCode), 1);
  EXPECT_TRUE(o.fileTemplate->errorMark);
  // The mark in the model is there as soon as the check is done, but the box is repainted through
  // the event loop, so its picture has to be waited for.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return o.view->boxOf(o.fileTemplate)->picture() != clean; }))
      << "the template's box shows the red mark";

  // The dialog's address tells the two outcomes apart: a whole check puts up another list, while a
  // mended action only loses its lines in the list that is already open.
  QDialog* before = o.driver->frame().errorList();
  // command() returns after the check that OK asked for has answered, so the expectations below
  // need no wait of their own.
  o.command(*move, gui::cmdEdit, QStringLiteral("press 1031\nchoose 1027 %1\nok\nok").arg(o.out->path()));
  EXPECT_EQ(move->destinationFolder, o.out);
  EXPECT_NE(o.driver->frame().errorList(), before) << "still wrong: the whole check shows its list again";
  EXPECT_EQ(listed(noDestination), 0);
  EXPECT_EQ(listed(projectCode), 1);
  EXPECT_TRUE(o.fileTemplate->errorMark);

  // The second fault is mended in the model, not in the sheet. The sheet is then opened and
  // answered with a bare OK, which shows that the action is checked again even when nothing was
  // edited in it.
  source->settings.folderProjectCodeFlag = 0;
  // Read again because the first OK replaced the list; the earlier pointer would no longer stand
  // for the open one.
  before = o.driver->frame().errorList();
  o.command(*move, gui::cmdEdit, QStringLiteral("ok"));
  EXPECT_EQ(o.driver->frame().errorList(), before);
  EXPECT_EQ(listed(projectCode), 0) << "the mended action's line left the list";
  EXPECT_FALSE(o.fileTemplate->errorMark);
  EXPECT_FALSE(move->errorMark);
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return o.view->boxOf(o.fileTemplate)->picture() == clean; }))
      << "the red mark left the template's box";
}

TEST(ActionSheetDriver, CancelOfTheSheetAndOfItsDialogsLeavesTheSettingsAsTheyWere) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  // A custom field another action uses: "Delete Custom" asks, then waits for OK.
  o.driver->backend().settingsFile()->metaFields().append({100, QStringLiteral("Customer")});
  // The existing action uses field 100, and the sheet below is for a new action. Deleting the
  // field there therefore finds exactly one other user, which is the 1 in the message expected at
  // the end.
  static_cast<actions::ActionNode*>(o.fileTemplate->actions().front())->metaIds = {100};
  // The first two cancels close the dialogs opened from Set Status and Notification, and the third
  // closes the sheet. The comparison comes last, so it covers the chosen folder, the checked boxes
  // and the field deletion together.
  o.command(*o.fileTemplate, gui::cmdMoveFolder,
            QStringLiteral("press 1031\n"
                           "choose 1027 %1\n"
                           "ok\n"
                           "page Set Status\n"
                           "check 1155 1\n"
                           "press 1032\n"
                           "cancel\n"
                           "check 1154 1\n"
                           "page Notification\n"
                           "press 1359\n"
                           "set 1310 Done: $name\n"
                           "shot sms-notification\n"
                           "cancel\n"
                           "page Meta Data\n"
                           "choose 1027 Customer\n"
                           "press 1074\n"
                           "cancel\n"
                           "samexml")
                .arg(o.out->path()));
  EXPECT_EQ(o.fileTemplate->actions().size(), 1u);
  EXPECT_TRUE(o.driver->prompts().messages.last().startsWith(QStringLiteral("ID 100 (Customer) is used in 1 other actions")));
}

TEST(ActionSheetDriver, PrefixesOfSetStatusEditTheStatusListWhichOkStores) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  {
    // The guard lives only in this block: the lists must be unlocked again before the script opens
    // a sheet that shows them.
    std::lock_guard lock(o.model->quorvaneListsLock);
    auto code = std::make_unique<statusCodeType>();
    code->name = QStringLiteral("Proof ready");
    // This id comes back below as prefixfolder="7": a prefix is stored with the id of its status
    // code, not with the name.
    code->id = 7;
    o.model->statusCodes.push_back(std::move(code));
  }
  // Three presses from the Set Status page go one dialog deeper each, so four oks follow: status
  // choice, new prefix, prefix list and finally the sheet. The picture is taken after the second,
  // when the list shows the new prefix.
  o.command(*o.fileTemplate, gui::cmdCopyFolder,
            QStringLiteral("press 1031\n"
                           "choose 1027 %1\n"
                           "ok\n"
                           "page Set Status\n"
                           "check 1156 1\n"
                           "press 1198\n"
                           "press 32840\n"
                           "set 1185 AB\n"
                           "set 1066 1\n"
                           "set 1067 2\n"
                           "press 1031\n"
                           "ok\n"
                           "ok\n"
                           "shot status-prefixes\n"
                           "ok\n"
                           "ok")
                .arg(o.out->path()));
  ASSERT_EQ(o.fileTemplate->actions().size(), 2u);
  const QByteArray saved = o.settingsFile();
  EXPECT_TRUE(saved.contains("<statusprefixes useprefix=\"1\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("prefix=\"AB\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("prefixfolder=\"7\"")) << saved.toStdString();
}

TEST(ActionSheetDriver, TheRulesContextMenuMovesAndDeletesTheRuleRightClicked) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  actions::renameRuleStruct first, second;
  // Both rules have the same type, so the text is what tells them apart once they have been moved.
  first.type = second.type = actions::renameInsertCounter;
  first.atText = QStringLiteral("1");
  second.atText = QStringLiteral("2");
  move->renameRules = {first, second};
  // Move Up of the second rule, then Delete of the row below it: the first rule goes.
  o.command(*move, gui::cmdEdit, QStringLiteral("page Rename\nrowmenu 1027 1 32843\nrowmenu 1027 1 32842\ncancel\nsamexml"));
  // The cancelled run must leave the order alone as well as the count. From 1, 2 the script makes
  // 2, 1 and then deletes the lower row, leaving 2. Had the cancelled move stuck, the next run
  // would start from 2, 1 and leave 1, which the last expectation would catch.
  ASSERT_EQ(move->renameRules.size(), 2u);
  o.command(*move, gui::cmdEdit, QStringLiteral("page Rename\nrowmenu 1027 1 32843\nrowmenu 1027 1 32842\nok"));
  ASSERT_EQ(move->renameRules.size(), 1u);
  EXPECT_EQ(move->renameRules[0].atText, QStringLiteral("2"));
}

// The demo's move action with a counter rule at 5: Reset Counter is carried
// out only by the sheet's OK.
TEST(ActionSheetDriver, ResetCounterTakesEffectOnlyWithTheSheetsOk) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  actions::renameRuleStruct counter;
  counter.type = actions::renameInsertCounter;
  counter.atText = QStringLiteral("1");
  counter.atPosition = 0;
  move->renameRules = {counter};
  move->renameCounter = 5;
  // Both runs share this script, which resets the counter from inside a new rule. Its two oks
  // close the inner dialogs, so the runs differ only in how the sheet itself is answered.
  const QString resetInANewRule = QStringLiteral(
      "page Rename\n"
      "press 32840\n"
      "check 1379 1\n"
      "set 1068 1\n"
      "press 1241\n"
      "press 1250\n"
      "ok\n"
      "ok\n");
  o.command(*move, gui::cmdEdit, resetInANewRule + QStringLiteral("cancel\nsamexml"));
  // The reset was confirmed and both inner dialogs were accepted, yet the counter keeps its 5
  // because the sheet was cancelled.
  EXPECT_EQ(move->renameCounter, 5);
  EXPECT_EQ(o.driver->prompts().messages.last(),
            QStringLiteral("Really reset counter?\nThis will affect all rename rules in this actions list"));
  o.command(*move, gui::cmdEdit, resetInANewRule + QStringLiteral("ok\nexpectxml action renamecounter 0"));
  EXPECT_EQ(move->renameCounter, 0);
  // One rule from the setup and one from the accepted run. A rule left over from the cancelled run
  // would make it three.
  EXPECT_EQ(move->renameRules.size(), 2u);
}

TEST(ActionSheetDriver, MetaDataRowsAreChangedInTheirCells) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  // Rows count from 0 and the built-in fields come first, so the first custom row has the number
  // of built-in fields as its index.
  const int custom = MetaFieldList::builtInCount;
  // The first arg fills in the folder and the second puts the new row's index in all four places
  // marked %2. The custom row is renumbered to 120 and named before its box is clicked.
  o.command(*o.fileTemplate, gui::cmdCopyFolder,
            QStringLiteral("press 1031\n"
                           "choose 1027 %1\n"
                           "ok\n"
                           "page Meta Data\n"
                           "press 1296\n"
                           "expectcell 1027 %2 2 Enter name of ID here\n"
                           "setcell 1027 %2 1 120\n"
                           "setcell 1027 %2 2 Job number\n"
                           "clickcell 1027 %2 0\n"
                           "clickcell 1027 3 0\n"
                           "expectcell 1027 3 0 1\n"
                           "shot meta-data\n"
                           "ok")
                .arg(o.out->path())
                .arg(custom));
  ASSERT_EQ(o.fileTemplate->actions().size(), 2u);
  // The new action goes before the existing one.
  const auto* copy = static_cast<const actions::ActionNode*>(o.fileTemplate->actions().front());
  // The script ticked row 3, so the expected id is read from the same position in the field list
  // instead of being written out here.
  const int builtIn = o.driver->backend().settingsFile()->metaFields().fields()[3].id;
  // The custom row was ticked first but its id comes second: the ids follow the order of the rows,
  // not of the clicks.
  EXPECT_EQ(copy->metaIds, (std::vector<int>{builtIn, 120}));
  // The field belongs to the settings' shared list too, under the edited number, and not only to
  // the action that uses it.
  EXPECT_TRUE(o.driver->backend().settingsFile()->metaFields().contains(120));
}

TEST(ActionSheetDriver, TwoMetaDataRowsWithOneIdKeepThePageWithABalloon) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  // Two rows added without an edit both carry ID 100. The balloon comes up when the script tries
  // to leave for General, and Cancel must still close the sheet with the duplicate in place.
  o.command(*o.fileTemplate, gui::cmdMoveQuorvane,
            // Kind 0 sets a status by default: the status prefix list lets Set Status go.
            QStringLiteral("page Set Status\n"
                           "check 1156 1\n"
                           "shot move-to-quorvane\n"
                           "page Meta Data\n"
                           "press 1296\n"
                           "press 1296\n"
                           "page General\n"
                           "expectballoon 1027 ID 100 is more than once in list\n"
                           "cancel\n"
                           "samexml"));
}

TEST(ActionSheetDriver, EditOfAnActionOpensItsSheetAndTheDescriptionSheetSetsAnIcon) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  o.command(*move, gui::cmdEdit, QStringLiteral("shot move-to-folder\ncancel\nsamexml"));
  // Two cancels are needed: the first closes the dialog opened by the press, the second the sheet.
  o.command(*o.fileTemplate, gui::cmdWaitMoveFolder, QStringLiteral("shot wait-for-status\npress 1032\ncancel\ncancel"));

  // A single colour lets one pixel tell whether the icon covers a spot. The picture is saved
  // before the description sheet opens, so that its icon list can offer it.
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::darkCyan);
  const QString icons = o.driver->backend().userIconsFolder();
  ASSERT_TRUE(QDir().mkpath(icons));
  ASSERT_TRUE(icon.save(icons + QStringLiteral("press.png")));
  // The two texts end in different places: the first in the node's own description, the second in
  // its settings. The icon is chosen by its bare name but stored with the extension.
  o.command(*o.out, gui::cmdSetDescription,
            QStringLiteral("set 1310 Proofs for the customer\n"
                           "set 1185 Proofs\n"
                           "page User Icons\n"
                           "choose 1027 press\n"
                           "shot description\n"
                           "ok"));
  EXPECT_EQ(o.out->itemdescription, QStringLiteral("Proofs for the customer"));
  EXPECT_EQ(o.out->settings.description, QStringLiteral("Proofs"));
  EXPECT_EQ(o.out->iconpath, QStringLiteral("press.png"));

  // The box shows the icon 24 pixels high over the lower half of its
  // folder picture (48 wide, so from x 8); as its full image it is the
  // whole picture, centred. The action's icon rides on its arrow.
  const QRgb cyan = QColor(Qt::darkCyan).rgb();
  // Looks the box up at each call, as a redraw may come between two calls. A missing box gives 0,
  // which is not the icon's colour, so a wait for that colour goes on instead of following a null
  // pointer.
  const auto shown = [&o](const FlowNode& node, int x, int y) {
    const controls::DiagramBox* box = o.view->boxOf(&node);
    return box ? box->picture().pixel(x, y) : QRgb(0);
  };
  // Scaled to 24 pixels, the square icon covers x 8 to 31 and y 24 to 47, so (20, 36) is about its
  // middle, while (20, 12), read next, lies above it.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return shown(*o.out, 20, 36) == cyan; }));
  EXPECT_NE(shown(*o.out, 20, 12), cyan) << "the folder picture stays above the icon";
  o.command(*o.out, gui::cmdSetDescription, QStringLiteral("page User Icons\ncheck 1226 1\nok"));
  EXPECT_TRUE(o.out->settings.fullimage);
  // Both points have to match in the same turn: (20, 12) was folder picture before, and x 44 lies
  // to the right of where the small icon ended, at 31.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return shown(*o.out, 20, 12) == cyan && shown(*o.out, 44, 36) == cyan; }));
  EXPECT_EQ(qAlpha(shown(*o.out, 4, 24)), 0) << "a 32-pixel picture is centred, not stretched";
  o.command(*move, gui::cmdSetDescription, QStringLiteral("page User Icons\nchoose 1027 press\nok"));
  EXPECT_EQ(move->iconpath, QStringLiteral("press.png"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] {
    const controls::DiagramArrow* arrow = o.view->arrowOf(move);
    return arrow && !arrow->picture().isNull() && arrow->picture().pixel(16, 16) == cyan;
  })) << "the action's arrow shows its icon";
  // So does a virtual action's (Out to In, made in the model as the link dialog would).
  auto link = std::make_unique<virtualAction>(*o.out, static_cast<FolderNode*>(o.fileTemplate->parent), o.model->currentFlow);
  link->iconpath = QStringLiteral("press.png");
  // The link now belongs to the folder, and the moved-from pointer is empty, so the arrow is
  // looked up through the returned reference.
  const virtualAction& linked = o.out->addVirtualAction(std::move(link));
  // No node command made this change, so nothing has asked for a redraw; without this call the
  // diagram would have no arrow for the link yet.
  o.view->Refresh(gui::CFlowView::clearOrdinary);
  const controls::DiagramArrow* linkArrow = o.view->arrowOf(&linked);
  ASSERT_NE(linkArrow, nullptr);
  EXPECT_EQ(linkArrow->picture().pixel(16, 16), cyan) << "the virtual action's arrow shows its icon";
  o.driver->play(QStringLiteral("shot diagram-icons"));

  // An icon the diagram cannot read is the check's warning.
  o.out->iconpath = QStringLiteral("gone.png");
  o.driver->play(QStringLiteral("menu 32901"));
  QDialog* list = o.driver->frame().errorList();
  ASSERT_NE(list, nullptr);
  auto* lines = list->findChild<QListWidget*>(QStringLiteral("1027"));
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->findItems(QStringLiteral("Could not load icon gone.png. Action : "), Qt::MatchStartsWith).size(), 1);
  list->close();
}

// Add of the User Icons page copies the picture on a worker under a wait
// window: while the picture gives nothing yet (a FIFO whose writer has not
// written, as a stalled share would) the windows keep answering and the
// collection is unchanged; once the bytes come the icon is added, listed
// and chosen.
TEST(ActionSheetDriver, AddingAnIconCopiesItOnAWorkerWhileTheWindowsAnswer) {
  Opened o;
  ASSERT_TRUE(o.out);
  const QString icons = o.driver->backend().userIconsFolder();
  ASSERT_TRUE(QDir().mkpath(icons));
  QTemporaryDir outside;
  // Opening a FIFO to read waits until somebody opens it to write, which makes the copy stall for
  // as long as the test likes.
  const QString fifo = outside.filePath(QStringLiteral("stalled.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::darkMagenta);
  QByteArray picture;
  {
    // The PNG is encoded in memory so that the same bytes can be fed to the FIFO and later
    // compared with the copied file.
    QBuffer buffer(&picture);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&buffer, "PNG"));
  }
  // Queued before the script runs: this path is the answer to the file question that Add asks.
  o.driver->prompts().answers = {fifo};
  const QString caption = QStringLiteral("Add icon");
  const guitest::WaitWindowWatch watch(caption);
  // The three conditions are asked by name from the script. They refer to locals of this test, so
  // they may be used only while it runs.
  o.driver->addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  o.driver->addCondition(QStringLiteral("uncopied"), [&icons] { return !QFile::exists(icons + QStringLiteral("stalled.png")); });
  o.driver->addCondition(QStringLiteral("written"), [&fifo, &picture] {
    // The worker holds the FIFO open for reading: this open does not wait.
    QFile writer(fifo);
    // The writer closes when the function returns, and that gives the reader its end of file. If
    // it stayed open, the copy would go on waiting for more bytes.
    return writer.open(QIODevice::WriteOnly) && writer.write(picture) == picture.size();
  });
  // The order carries the proof: the windows have to answer and the icon has to be absent while no
  // byte has been written. Only then is the picture supplied, after which the wait window must
  // close by itself.
  o.command(*o.out, gui::cmdSetDescription,
            QStringLiteral("page User Icons\n"
                           "press 1074\n"
                           "expectcaption %1\n"
                           "waittext 1000 Copying %2 to the icon collection\n"
                           "waitfor answered\n"
                           "waitfor uncopied\n"
                           "shot wait-add-icon\n"
                           "waitfor written\n"
                           "waitclosed\n"
                           "waititem 1027 stalled\n"
                           "ok")
                .arg(caption, fifo));
  // Equal bytes show that the picture was copied as it is, not decoded and saved anew.
  EXPECT_EQ(testsupport::readFile(icons + QStringLiteral("stalled.png")), picture);
  EXPECT_EQ(o.out->iconpath, QStringLiteral("stalled.png"));
  EXPECT_TRUE(o.driver->prompts().messages.isEmpty()) << o.driver->prompts().messages.join(u'|').toStdString();
}

// The Send Email sheet works on the Email page's copy: a page left before its
// Cancel keeps its values, its Server page stores on OK only, and nothing
// reaches Vandrel.XML before the action sheet's OK.
TEST(ActionSheetDriver, TheEmailPagesSettingsAreStoredOnOkOnlyAndItsTestMailReachesTheServer) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  // The inner sheet is accepted and the action sheet cancelled, so even accepted mail settings
  // must not reach the file.
  o.command(*move, gui::cmdEdit,
            QStringLiteral("page Email\n"
                           "check 1227 1\n"
                           "press 1241\n"
                           "set 1212 smtp.example.com\n"
                           "ok\n"
                           "cancel\n"
                           "samexml"));
  // The reverse case: the inner sheet is cancelled and the action sheet accepted. The address was
  // taken over when the script left the Email page for Attach file, so it is stored. The server
  // name was entered on a page that waits for the inner OK, so it is lost.
  o.command(*move, gui::cmdEdit,
            QStringLiteral("page Email\n"
                           "check 1227 1\n"
                           "press 1241\n"
                           "set 1212 smtp.example.com\n"
                           "page Email\n"
                           "set 1188 kept@example.com\n"
                           "page Attach file\n"
                           "cancel\n"
                           "ok"));
  const QByteArray left = o.settingsFile();
  EXPECT_TRUE(left.contains("emailto=\"kept@example.com\"")) << left.toStdString();
  EXPECT_FALSE(left.contains("smtp.example.com")) << left.toStdString();
  const QString out = QDir(o.folder.path()).filePath(QStringLiteral("mails"));
  ASSERT_TRUE(QDir().mkpath(out));
  testsupport::PeerProcess smtp(QStringLiteral("smtp_peer.py"),
                                {QStringLiteral("--out"), out, QStringLiteral("--mechanisms"), {}});
  // The port comes from the running peer. The test mail is sent after the inner ok but before the
  // sheet's own, so it must use the values held by the sheet, which are not yet in the settings
  // file.
  o.command(*move, gui::cmdEdit,
            QStringLiteral("page Email\n"
                           "check 1227 1\n"
                           "press 1241\n"
                           "set 1212 127.0.0.1\n"
                           "set 1088 %1\n"
                           "page Email\n"
                           "set 1188 anna@example.com\n"
                           "set 1189 vandrel@example.com\n"
                           "ok\n"
                           "press 1005\n"
                           "waitclosed\n"
                           "ok")
                .arg(smtp.port()));
  EXPECT_EQ(o.driver->prompts().messages, QStringList{"Test email sent to anna@example.com through 127.0.0.1"});
  // The peer writes the mail in a process of its own, so the file may appear after the window has
  // reported success; the wait allows ten seconds.
  ASSERT_TRUE(testsupport::eventually([&] { return QFile::exists(out + QStringLiteral("/1.eml")); }, 10'000));
  EXPECT_TRUE(testsupport::readableMailText(out + QStringLiteral("/1.eml")).contains(QStringLiteral("Vandrel test email sent : ")));
  const QByteArray saved = o.settingsFile();
  EXPECT_TRUE(saved.contains("enableemail=\"1\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("emailto=\"anna@example.com\""));
  EXPECT_TRUE(saved.contains(QStringLiteral("emailport=\"%1\"").arg(smtp.port()).toUtf8()));
}

// The test mail waits under a window of its own: while a server accepts
// and never answers, the windows keep answering the script, and Cancel ends
// the wait at once (the reply time-out is a minute and a half) and says
// nothing more.
TEST(ActionSheetDriver, TheTestMailWaitsUnderAWindowWhoseCancelEndsTheWait) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  // This peer takes the connection and then stays silent, so the sending can end only through
  // Cancel or the reply time-out.
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  // The first cancel ends the wait window and the second closes the action sheet, after which the
  // settings must be unchanged. The window's caption, text and button are checked before that,
  // while the send is still pending.
  o.command(*move, gui::cmdEdit,
            QStringLiteral("page Email\n"
                           "check 1227 1\n"
                           "press 1241\n"
                           "set 1212 127.0.0.1\n"
                           "set 1088 %1\n"
                           "page Email\n"
                           "set 1188 anna@example.com\n"
                           "ok\n"
                           "press 1005\n"
                           "expectcaption Test email\n"
                           "waittext 1000 Sending a test email to anna@example.com through 127.0.0.1\n"
                           "shot wait-test-mail\n"
                           "expecttext 2 Cancel\n"
                           "cancel\n"
                           "cancel\n"
                           "samexml")
                .arg(silent.port()));
  // Shows that the connection really was made: a send that failed to connect would not have tested
  // a wait for the reply.
  EXPECT_TRUE(testsupport::eventually([&] { return silent.output().contains(QStringLiteral("ACCEPTED")); }, 10'000));
  // A finished test mail reports its result in a message, so an empty list means that the
  // cancelled one reported neither success nor failure. The messages are joined only to show them
  // if this fails.
  EXPECT_TRUE(o.driver->prompts().messages.isEmpty()) << o.driver->prompts().messages.join(u'\n').toStdString();
}

}  // namespace
