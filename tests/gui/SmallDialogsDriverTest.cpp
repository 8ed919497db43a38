// The small dialogs in the real window over the real engine: Select Status
// and the project-group picker on the lists of Projects.XML, the link
// message, the message window and the find-folder window, filled and
// confirmed by the GUI driver's script; Cancel leaves Vandrel.XML as it was.
#include "GuiDriver.h"

#include "dialogs/flows/CSelectProjectGroupDlg.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/ModelessDialog.h"
#include "dialogs/messages/CLinkMessageDlg.h"
#include "dialogs/messages/CMessageDlg.h"
#include "gui/flowview/CFlowView.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The demo configuration with status codes and a group inside a group.
QString homeWithProjects(const QTemporaryDir& folder) {
  // Returns the home folder with Projects.XML already in it. SetUp() passes the result straight to
  // the driver's constructor, so the file is on disk before the engine starts to load.
  const QString home = guitest::demoHome(folder);
  // The tests rely on this content: "Proof ready" is the second status code, so its list index is
  // 1 while its id is 7, and "Posters" (12) sits inside "Print" (11), so it can be chosen only if
  // the picker shows nested groups.
  testsupport::writeFile(QDir(home).filePath(QStringLiteral("Projects.XML")),
                         "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">"
                         "<STATUSCODE name=\"Waiting\" id=\"3\" bgcolor=\"16777215\" textcolor=\"0\"/>"
                         "<STATUSCODE name=\"Proof ready\" id=\"7\" bgcolor=\"8388608\" textcolor=\"16777215\"/>"
                         "<PROJECTGROUP name=\"Print\" id=\"11\"><PROJECTGROUP name=\"Posters\" id=\"12\"/></PROJECTGROUP>"
                         "<PROJECTGROUP name=\"Web\" id=\"13\"/>"
                         "</Quorvane>");
  return home;
}

class SmallDialogs : public testing::Test {
 protected:
  void SetUp() override {
    driver_ = std::make_unique<guitest::GuiDriver>(homeWithProjects(folder_), QStringLiteral("demo/In"));
    // A fatal failure here makes GoogleTest skip the test body, so the tests may use the flow
    // model without waiting again.
    ASSERT_TRUE(driver_->waitUntilLoaded());
  }
  FlowModel& model() { return *driver_->backend().flowModel(); }

  // Declared before the driver, so it is destroyed after it: the program's files outlive the
  // engine that works on them.
  QTemporaryDir folder_;
  std::unique_ptr<guitest::GuiDriver> driver_;
};

TEST_F(SmallDialogs, SelectStatusGivesTheChosenCode) {
  // Index 5 lies outside the two codes of Projects.XML and `chosen` starts as true, so a cancelled
  // dialog must really return false and leave the index alone to pass.
  dialogs::StatusChoice choice{5, -1, {}};
  bool chosen = true;
  const auto select = [&] {
    chosen = dialogs::selectStatusCode(model(), choice, *driver_, driver_->prompts(), &driver_->frame());
  };
  // A code is picked before Cancel, so the test shows that the pick itself does not reach
  // `choice`.
  driver_->playWith(QStringLiteral("choose 1027 Proof ready\ncancel\nsamexml\n"), select);
  EXPECT_FALSE(chosen);
  EXPECT_EQ(choice.index, 5);
  // The second run starts from the same `choice`, still at index 5, and now OK has to fill in all
  // three fields.
  driver_->playWith(QStringLiteral("shot select-status\nchoose 1027 Proof ready\nok\n"), select);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(choice.index, 1);
  EXPECT_EQ(choice.id, 7);
  EXPECT_EQ(choice.name, QStringLiteral("Proof ready"));
}

TEST_F(SmallDialogs, TheProjectGroupPickerShowsTheTreeAndWantsAChoice) {
  // With -1 no group is selected at first, so the first OK brings up the message box and the
  // dialog stays open for the rest of the script.
  dialogs::CSelectProjectGroupDlg picker(model(), -1);
  int result = 0;
  const auto open = [&] { result = dialogs::runDialog(picker, *driver_, driver_->prompts(), &driver_->frame()); };
  driver_->playWith(QStringLiteral("ok\n"
                                   "expectbox Please select a Projectgroup\n"
                                   "choose 1163 Posters\n"
                                   "shot project-group-picker\n"
                                   "ok\n"),
                    open);
  EXPECT_EQ(result, dialogs::IDOK);
  EXPECT_EQ(picker.selectedId(), 12);
  // This picker opens on the id just chosen. `result` still holds IDOK from the first run, so
  // IDCANCEL can come only from this one.
  dialogs::CSelectProjectGroupDlg again(model(), 12);
  driver_->playWith(QStringLiteral("cancel\nsamexml\n"), [&] {
    result = dialogs::runDialog(again, *driver_, driver_->prompts(), &driver_->frame());
  });
  EXPECT_EQ(result, dialogs::IDCANCEL);
}

TEST_F(SmallDialogs, TheLinkMessageAndTheMessageWindowShowTheirTexts) {
  dialogs::CLinkMessageDlg message(QStringLiteral("<p>A new version is <b>ready</b>.</p>"),
                                   QStringLiteral("https://vandrel.example/download"), QStringLiteral("Download"),
                                   driver_->prompts());
  driver_->playWith(QStringLiteral("shot link-message\nok\nsamexml\n"), [&] {
    dialogs::runDialog(message, *driver_, driver_->prompts(), &driver_->frame());
  });
  dialogs::ModelessDialog window;
  // A modeless window does not block its caller: it is opened first, and the script then runs with
  // play() instead of around a call with playWith().
  window.open(std::make_unique<dialogs::CMessageDlg>(QStringLiteral("Starting photoshop")), driver_->prompts(),
              &driver_->frame());
  driver_->play(QStringLiteral("shot message-window\nok\n"));
  EXPECT_FALSE(window.form()->isVisible()) << "OK hides the window; its owner closes it";
  window.close();
  EXPECT_EQ(window.form(), nullptr);
}

TEST_F(SmallDialogs, FindFolderListsEveryMatchAndShowsTheChosenFolder) {
  // The trailing slash matters, because this string is both the text picked in the result list and
  // the path compared at the end.
  const QString in = QDir(folder_.path()).filePath(QStringLiteral("demo/In/"));
  // "DEMO/" finds folders spelled "demo/", so the search ignores case. The button is pressed twice
  // to show that a second search adds to the list: 2 folders x 2 searches = 4 rows.
  driver_->play(QStringLiteral("menu 32947\n"
                               "set 1355 DEMO/\n"
                               "press 1175\n"
                               "press 1175\n"
                               "shot find-folder\n"));
  // Dialogs and their controls are found by object names built from the same numbers the scripts
  // use.
  QDialog* window = driver_->frame().findChild<QDialog*>(QStringLiteral("dialog471"));
  ASSERT_NE(window, nullptr);
  auto* results = window->findChild<QListWidget*>(QStringLiteral("1027"));
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->count(), 4) << "In and Out, once per search";
  // Each folder is listed twice, and either row leads to the same folder. The selection in the
  // diagram has to outlast the Cancel that closes the window.
  driver_->play(QStringLiteral("choose 1027 ") + in + QStringLiteral("\ncancel\nsamexml\n"));
  const std::vector<const FolderNode*> selected = driver_->frame().flowView().selectedFolders();
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected.front()->path(), in);
}

}  // namespace
