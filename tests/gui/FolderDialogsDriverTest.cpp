// The folder dialogs in the real window over the real engine: New folder
// from the diagram's menu through the folder settings dialog to a box at the
// click point, Cancel of both leaving Vandrel.XML as it was, the Monitor
// page left twice keeping the virtual actions, the sub folders dialog and
// the description sheet from the sheet, and their pictures.
#include "GuiDriver.h"

#include "controls/DiagramItems.h"
#include "dialogs/folders/CFolderOptionsPage.h"
#include "dialogs/forms/ControlPanel.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/NodeMenus.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/scan/SubFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives each test its own copy of the demo home and a window opened on it, so a test may change
// folders and save without affecting the others.
class FolderDialogs : public testing::Test {
 protected:
  // A failed ASSERT in SetUp keeps the test body from running, so the tests can rely on a loaded
  // model.
  void SetUp() override {
    home_ = guitest::demoHome(folder_);
    driver_ = std::make_unique<guitest::GuiDriver>(home_, QStringLiteral("demo/In"));
    ASSERT_TRUE(driver_->waitUntilLoaded());
  }
  FlowModel& model() { return *driver_->backend().flowModel(); }
  // Compares the full name, which ends in a slash, so callers add one to a path that lacks it.
  // Gives null when there is no such folder. The pointer belongs to the model of the present
  // driver_.
  FolderNode* folderNamed(const QString& name) {
    for (const auto& folder : model().folders()) {
      if (folder->name == name) return folder.get();
    }
    return nullptr;
  }
  // The script line that opens a folder box's menu with `command`.
  QString boxMenu(const FolderNode& folder, int command) {
    // The folder must have a box in the diagram, since its centre is where the menu opens. The
    // line ends in a newline, so a script can be appended to it directly.
    const QPointF at = driver_->frame().flowView().boxOf(&folder)->bounds().center();
    return QStringLiteral("diagrammenu %1 %2 %3\n").arg(at.x()).arg(at.y()).arg(command);
  }
  // Waits for the window's own saves first, then saves once more and reads the file, so the bytes
  // returned reflect the model as it is now.
  QByteArray savedXml() {
    EXPECT_TRUE(driver_->waitForWindowSaves());
    EXPECT_TRUE(driver_->backend().saveSettings());
    return testsupport::readFile(QDir(home_).filePath(QStringLiteral("Vandrel.XML")));
  }

  // Declared before driver_ and so destroyed after it: the directory is removed once the window
  // that works in it is gone.
  QTemporaryDir folder_;
  QString home_;
  std::unique_ptr<guitest::GuiDriver> driver_;
};

TEST_F(FolderDialogs, NewFolderFromTheDiagramsMenuPlacesItsBoxAtTheClickPoint) {
  const QString jobs = QDir(home_).filePath(QStringLiteral("jobs"));
  ASSERT_TRUE(QDir().mkpath(jobs));
  // Browse opens the folder list; its New, the folder settings dialog.
  driver_->play(QStringLiteral("diagrammenu 600 400 32840\n"
                               "press 1023\n"
                               "press 32840\n"
                               "set 1005 %1/a:b\n"
                               "ok\n"
                               "expectballoon 1005 Illegal character in folder: :(colon)\n"
                               "set 1005 %1\n"
                               "ok\n"
                               "ok\n"
                               "ok\n")
                    .arg(jobs));
  // The path was typed without a slash at its end; the folder's name carries one.
  FolderNode* made = folderNamed(jobs + u'/');
  ASSERT_TRUE(made);
  EXPECT_TRUE(isInFlow(*model().currentFlow, *made));
  // The click was at (600, 400), but the folder is placed on the diagram's grid, so the expected
  // point goes through the same snapping.
  const QPoint at = gui::snapPointToGrid(QPoint(600, 400));
  EXPECT_EQ(QPoint(made->flowx, made->flowy), at);
  const controls::DiagramBox* box = driver_->frame().flowView().boxOf(made);
  ASSERT_TRUE(box) << "the diagram shows the new folder";
  // The point is the box's top left corner, not its centre as in boxMenu.
  EXPECT_EQ(box->bounds().topLeft().toPoint(), at);
  // Connected (the settings keep folders in use), it is in Vandrel.XML: a
  // virtual action from Out to the second folder its menu offers.
  FolderNode* out = folderNamed(QDir(home_).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(out);
  driver_->play(boxMenu(*out, 102) + QStringLiteral("ok\n"));
  ASSERT_EQ(out->virtualActions().size(), 1u);
  EXPECT_EQ(out->virtualActions().front()->destination, made);
  const QByteArray xml = savedXml();
  EXPECT_TRUE(xml.contains(QStringLiteral("name=\"%1/\"").arg(jobs).toUtf8())) << xml.toStdString();
  // Searches for both attributes as one string, so they must be written next to each other and in
  // this order.
  EXPECT_TRUE(xml.contains(QStringLiteral("flowx=\"%1\" flowy=\"%2\"").arg(at.x()).arg(at.y()).toUtf8()));
}

TEST_F(FolderDialogs, CancelOfTheSettingsDialogAndOfTheSheetChangesNothing) {
  FolderNode* out = folderNamed(QDir(home_).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(out);
  // Three dialogs are open one above the other, the sheet, the folder list and the folder
  // settings, so it takes three cancels to close them. The second half renames the folder in the
  // settings dialog and cancels, then checks boxes and turns pages in the sheet before cancelling
  // that. samexml at the end covers both halves.
  driver_->play(QStringLiteral("diagrammenu 600 400 32840\n"
                               "press 1023\n"
                               "press 32840\n"
                               "set 1005 /tmp/never\n"
                               "cancel\n"
                               "cancel\n"
                               "cancel\n") +
                boxMenu(*out, 32841) +
                QStringLiteral("press 1097\n"
                               "set 1138 Renamed\n"
                               "cancel\n"
                               "check 1263 1\n"
                               "page Advanced\n"
                               "check 1087 1\n"
                               "page Mirror\n"
                               "cancel\n"
                               "samexml\n"));
  // A page that stores on leaving has stored when the sheet is cancelled.
  driver_->play(boxMenu(*out, 32841) +
                QStringLiteral("page Clean Up\n"
                               "set 1096 9\n"
                               "page General\n"
                               "cancel\n"));
  // The 9 was typed on the Clean Up page, and turning to General stored it in the folder; the
  // sheet's Cancel does not take it back.
  EXPECT_EQ(out->settings.maxage, 9);
  // Checks the model itself as well as the file: the boxes checked in the first script left no
  // trace in these settings.
  EXPECT_FALSE(out->settings.deactivated);
  EXPECT_FALSE(out->settings.recursive);
}

TEST_F(FolderDialogs, LeavingTheMonitorPageTwiceThenOkKeepsTheVirtualActions) {
  FolderNode* in = folderNamed(QDir(home_).filePath(QStringLiteral("demo/In/")));
  FolderNode* out = folderNamed(QDir(home_).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(in && out);
  // Made directly in the model rather than through the sheet. The folder owns the action, and the
  // reference is used to name it.
  auto& link = out->addVirtualAction(std::make_unique<virtualAction>(*out, in, model().currentFlow));
  // The name is a marker: the checks below look for it in the model and in the saved file, so an
  // action made anew without it would be noticed.
  link.name = QStringLiteral("back to in");
  // The diagram does not learn of a change made directly in the model by itself; the rebuild
  // brings it up to date before the menu opens.
  driver_->frame().flowView().Refresh(gui::CFlowView::clearOrdinary);
  // The Monitor page is left twice before OK, so whatever leaving it does to the virtual actions
  // happens twice on the same folder.
  driver_->play(boxMenu(*out, 32841) +
                QStringLiteral("page Monitor\n"
                               "page General\n"
                               "page Monitor\n"
                               "page General\n"
                               "ok\n"));
  // Exactly one action rules out both a lost and a doubled one, and it must hold before front() is
  // used below.
  ASSERT_EQ(out->virtualActions().size(), 1u);
  EXPECT_EQ(out->virtualActions().front()->name, QStringLiteral("back to in"));
  EXPECT_EQ(out->virtualActions().front()->destination, in);
  EXPECT_TRUE(savedXml().contains("back to in"));
  EXPECT_TRUE(driver_->frame().flowView().arrowOf(out->virtualActions().front().get())) << "the diagram shows it";
}

TEST_F(FolderDialogs, OnlyScanMarksSubFoldersAndSetDescriptionDescribesTheFolder) {
  FolderNode* out = folderNamed(QDir(home_).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(out);
  // The sub folder is added to the model only; no directory is made for it. The children are held
  // by unique_ptr, so the reference stays good even if the list grows.
  subFolderType& proofs = *out->rootSubFolder.children.emplace_back(
      std::make_unique<subFolderType>(out, &out->rootSubFolder, QStringLiteral("proofs"), false));
  // The description and the sub folders dialog are each closed with OK, but the sheet itself with
  // Cancel. The checks below therefore also show that both dialogs apply their result on their own
  // OK, without waiting for the sheet's.
  driver_->play(boxMenu(*out, 32841) +
                QStringLiteral("press 1098\n"
                               "set 1310 Proofs for the customer\n"
                               "ok\n"
                               "page Mirror\n"
                               "press 1191\n"
                               "press 1277\n"
                               "shot subfolders\n"
                               "ok\n"
                               "cancel\n"));
  // The root and its child are both marked, though the script picks neither of them out.
  EXPECT_TRUE(out->rootSubFolder.scan.firstScan);
  EXPECT_TRUE(proofs.scan.firstScan);
  EXPECT_EQ(out->itemdescription, QStringLiteral("Proofs for the customer"));
}

// A folder made in the window with Monitor and an alert, then chosen as the
// template's fail folder, is connected (the fail arrow): it stays in
// Vandrel.XML after a save, a restart and a second save. Until then the
// sheet says it is not used, in lines that keep the sheet on a 1280-pixel screen.
TEST_F(FolderDialogs, AMonitoredFailFolderMadeInTheWindowIsKeptThroughARestart) {
  // The directory is made on disk before its path is typed into the folder settings.
  const QString fail = QDir(home_).filePath(QStringLiteral("failed"));
  ASSERT_TRUE(QDir().mkpath(fail));
  int noteWidth = 0;
  // Registered before the script runs, because the script waits for it by name. It is asked while
  // the sheet is open, the only time the note can be measured.
  driver_->addCondition(QStringLiteral("notemeasured"), [&noteWidth] {
    // The width the note asks of the open sheet.
    for (QWidget* shown : QApplication::topLevelWidgets()) {
      for (const QWidget* note : shown->findChildren<QWidget*>()) {
        const QVariant id = note->property(dialogs::ControlPanel::idProperty);
        // A widget without the id property gives an invalid QVariant, whose toInt() is 0, so
        // validity is checked before the number is compared.
        if (shown->isVisible() && id.isValid() && id.toInt() == dialogs::CFolderOptionsPage::unusedNote) {
          noteWidth = note->sizeHint().width();
        }
      }
    }
    // Zero means that the note was not found yet, which keeps the script waiting.
    return noteWidth > 0;
  });
  // After the two OKs the sheet is still open, so its note can be read and its pages filled in.
  // The text expected is the note's first line, cut out by section(). The two-argument arg() fills
  // %1 and %2 in one pass, so a percent sign in the path is not taken for a place marker.
  driver_->play(QStringLiteral("diagrammenu 600 400 32840\n"
                               "press 1023\n"
                               "press 32840\n"
                               "set 1005 %1\n"
                               "ok\n"
                               "ok\n"
                               "expecttext 1410 %2\n"
                               "waitfor notemeasured\n"
                               "page Monitor\n"
                               "check 1227 1\n"
                               "set 1228 5\n"
                               "page Alert\n"
                               "set 1318 http://127.0.0.1:9/failed\n"
                               "ok\n")
                    .arg(fail, dialogs::CFolderOptionsPage::unusedFolderNote().section(u'\n', 0, 0)));
  EXPECT_LE(noteWidth, 600);
  FolderNode* made = folderNamed(fail + u'/');
  ASSERT_TRUE(made);
  FolderNode* in = folderNamed(QDir(home_).filePath(QStringLiteral("demo/In/")));
  ASSERT_TRUE(in && !in->children().empty());
  auto& fileTemplate = static_cast<templateType&>(*in->children().front());
  gui::CFlowView& view = driver_->frame().flowView();
  // The answer is queued before the command runs, because the command asks for the fail folder
  // through the prompts.
  driver_->prompts().answers.push_back(fail);
  // Stands in for the popup menu: whatever menu doNodeCommand builds, the fail folder command is
  // chosen at once.
  view.reporting().chooseCommand = [](const gui::NodeMenu&) { return int(gui::cmdSelectFailFolder); };
  driver_->playWith(QString(), [&] { view.doNodeCommand({}, &fileTemplate); });
  // The answer had no slash at its end; the stored path has one, which lets it match the folder's
  // name.
  ASSERT_EQ(fileTemplate.failfolder, fail + u'/');
  // The key for finding the folder in the saved text: its name attribute, including the closing
  // quote, so a longer path with the same beginning does not match.
  const QByteArray element = QStringLiteral("name=\"%1/\"").arg(fail).toUtf8();
  const QByteArray first = savedXml();
  ASSERT_TRUE(first.contains(element)) << first.toStdString();
  EXPECT_TRUE(first.contains(element + " replaceexisting")) << "its settings are written";
  // A restart reads it back; the second save keeps it with its options.
  driver_->play(QStringLiteral("close"));
  // The old window must be closed before the next one starts: make_unique builds the new driver
  // before the assignment destroys the old one, so for a moment both exist over the same home.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return driver_->closed(); }));
  // From here on made, in, fileTemplate and view belong to the driver that is gone and must not be
  // used.
  driver_ = std::make_unique<guitest::GuiDriver>(home_, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver_->waitUntilLoaded());
  const QByteArray second = savedXml();
  // Cuts out the text from the name attribute up to the next "/>", or gives an empty array when
  // the folder is missing. Two empty results would compare equal, but the first save was asserted
  // to contain the folder.
  const auto folderElement = [&](const QByteArray& xml) {
    const qsizetype at = xml.indexOf(element);
    return at < 0 ? QByteArray() : xml.mid(at, xml.indexOf("/>", at) - at);
  };
  EXPECT_EQ(folderElement(second), folderElement(first)) << second.toStdString();
  // The 5 is the value typed on the Monitor page before the restart, so it has passed through a
  // save, a load and another save.
  EXPECT_TRUE(folderElement(second).contains("monitor=\"1\" monitortime=\"5\"")) << second.toStdString();
  EXPECT_TRUE(folderElement(second).contains("urlalerttext=\"http://127.0.0.1:9/failed\"")) << second.toStdString();
}

// With VANDREL_SCREENSHOTS set (scripts/screenshots), the pictures go there.
TEST_F(FolderDialogs, WritesThePicturesOfTheFolderDialogs) {
  FolderNode* out = folderNamed(QDir(home_).filePath(QStringLiteral("demo/Out/")));
  ASSERT_TRUE(out);
  // Takes one picture of the sheet and three of the settings dialog, which stays open while its
  // options are switched between the shots. Both windows are then cancelled, the inner one first.
  driver_->play(boxMenu(*out, 32841) +
                QStringLiteral("shot folder-options\n"
                               "page General\n"
                               "press 1097\n"
                               "shot folder-settings-local\n"
                               "check 1372 1\n"
                               "shot folder-settings-network\n"
                               "check 1371 1\n"
                               "set 1086 ftp.example\n"
                               "shot folder-settings-ftp\n"
                               "cancel\n"
                               "cancel\n"));
}

}  // namespace
