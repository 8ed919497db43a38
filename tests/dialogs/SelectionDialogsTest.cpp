// The selection and message dialogs without widgets (Select Status, the
// project-group picker, find folder, the link message), the folder that
// "Explore" opens, the help pages, and what their forms add: OK greyed
// without status codes, the link's click, F1 and the tooltip balloon.
#include "app/CWException.h"
#include "controls/CStaticLink.h"
#include "dialogs/flows/CFindFolderDlg.h"
#include "dialogs/flows/CSelectProjectGroupDlg.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "dialogs/folders/FolderShell.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/messages/CLinkMessageDlg.h"
#include "dialogs/presenters/HelpPages.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "support/ScriptedPrompts.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHelpEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

// The row a code gets is its position in statusCodes, so its id (3 or 7 in the tests) is
// independent of the row. The fixed colours give the list's colour pair a known value.
void addStatusCode(FlowModel& model, const QString& name, int id) {
  auto code = std::make_unique<statusCodeType>();
  code->name = name;
  code->id = id;
  code->bgcolor = 0x000080;
  code->textcolor = 0xFFFFFF;
  model.statusCodes.push_back(std::move(code));
}

// The returned reference names the group owned by the model, not a copy, so a caller can pass its
// address as the parent of a later group. A null parent makes a top-level group.
serverFolderType& addGroup(FlowModel& model, const QString& name, int id, serverFolderType* parent = nullptr) {
  auto group = std::make_unique<serverFolderType>();
  group->name = name;
  group->id = id;
  group->parentGroup = parent;
  model.projectGroups.push_back(std::move(group));
  return *model.projectGroups.back();
}

// The constructor's second argument is a row, not an id. With two codes, 1 selects the second row,
// while 5 (past the end) and -1 both fall back to row 0. An id taken for a row would show up here,
// as neither 3 nor 7 is a valid row.
TEST(SelectStatusDlg, SelectsTheGivenCodeOrTheFirst) {
  FlowModel model;
  addStatusCode(model, QStringLiteral("Waiting"), 3);
  addStatusCode(model, QStringLiteral("Proof ready"), 7);
  for (const auto& [given, shown] : {std::pair{1, 1}, {5, 0}, {-1, 0}}) {
    CSelectStatusDlg dialog(model, given);
    dialog.onInit();
    EXPECT_EQ(dialog.control(CSelectStatusDlg::statusList).current, shown) << given;
    EXPECT_TRUE(dialog.control(IDOK).enabled);
  }
  CSelectStatusDlg dialog(model, 0);
  dialog.onInit();
  EXPECT_EQ(dialog.control(CSelectStatusDlg::statusList).items,
            (QStringList{QStringLiteral("Waiting"), QStringLiteral("Proof ready")}));
  // The pair holds the background first and the text colour second.
  EXPECT_EQ(dialog.control(CSelectStatusDlg::statusList).itemColors.back(), (std::pair{0x000080, 0xFFFFFF}));
  // Setting current stands in for a click. onOK takes the row over into statusIndex, and statusId
  // then translates row 1 into the id 7.
  dialog.control(CSelectStatusDlg::statusList).current = 1;
  dialog.onOK();
  EXPECT_EQ(dialog.statusIndex(), 1);
  EXPECT_EQ(dialog.statusId(1), 7);
}

// The rule is checked on the presenter's control, on the button made from it and on the form's own
// accept, since each could let the dialog through by itself.
TEST(SelectStatusDlg, WithoutStatusCodesOkCannotBePressed) {
  FlowModel model;
  CSelectStatusDlg dialog(model, 0);
  testsupport::ScriptedPrompts prompts;
  DialogForm form(dialog, prompts, nullptr);
  EXPECT_FALSE(dialog.control(IDOK).enabled);
  QAbstractButton* ok = nullptr;
  // The button is found by the control id stored as a property on the widget, so the test does not
  // depend on its caption.
  for (auto* button : form.findChildren<QAbstractButton*>()) {
    if (button->property(ControlPanel::idProperty).toInt() == IDOK) ok = button;
  }
  ASSERT_NE(ok, nullptr);
  EXPECT_FALSE(ok->isEnabled());
  // Calling accept directly goes round the disabled button, so the form has to refuse by itself.
  // The result then stays 0.
  form.accept();
  EXPECT_EQ(form.result(), 0) << "Enter does not confirm it either";
}

// itemParents holds for each row the row of its parent, not a group id: Posters in row 1 points to
// row 0, and the top-level groups have -1. The id 99 belongs to no group, so nothing is
// preselected and onOK throws instead of falling back to the first row.
TEST(SelectProjectGroupDlg, ShowsTheGroupsUnderTheirParentsAndWantsAChoice) {
  FlowModel model;
  serverFolderType& print = addGroup(model, QStringLiteral("Print"), 11);
  addGroup(model, QStringLiteral("Posters"), 12, &print);
  addGroup(model, QStringLiteral("Web"), 13);
  CSelectProjectGroupDlg none(model, 99);
  none.onInit();
  EXPECT_EQ(none.control(CSelectProjectGroupDlg::groupTree).itemParents, (std::vector<int>{-1, 0, -1}));
  EXPECT_EQ(none.control(CSelectProjectGroupDlg::groupTree).current, -1);
  try {
    none.onOK();
    FAIL() << "no group chosen";
  } catch (const CWException& error) {
    EXPECT_EQ(error.code(), 0);
    EXPECT_EQ(error.message(), QStringLiteral("Please select a Projectgroup"));
  }
  // Unlike the status dialog, this one is given an id: 12 is found in row 1. After row 2 is
  // chosen, selectedId gives 13, the id of Web.
  CSelectProjectGroupDlg posters(model, 12);
  posters.onInit();
  EXPECT_EQ(posters.control(CSelectProjectGroupDlg::groupTree).current, 1);
  posters.control(CSelectProjectGroupDlg::groupTree).current = 2;
  posters.onOK();
  EXPECT_EQ(posters.selectedIndex(), 2);
  EXPECT_EQ(posters.selectedId(), 13);
}

// The search ignores case, so JOBS finds /jobs/Loose/ but not /other/in/. A second search appends
// to the results without clearing them or dropping duplicates, which leaves the same folder in two
// rows.
TEST(FindFolderDlg, RepeatedSearchesAddAndAFolderOutsideFlowsIsReported) {
  FlowModel model;
  FolderNode& loose = model.newFolder(QStringLiteral("/jobs/Loose/"));
  model.newFolder(QStringLiteral("/other/in/"));
  testsupport::ScriptedPrompts prompts;
  std::vector<FolderNode*> shown;
  CFindFolderDlg dialog(model, prompts, [&](FolderNode& folder) { shown.push_back(&folder); });
  dialog.setText(CFindFolderDlg::searchText, QStringLiteral("JOBS"));
  dialog.onCommand(CFindFolderDlg::searchButton);
  dialog.onCommand(CFindFolderDlg::searchButton);
  EXPECT_EQ(dialog.control(CFindFolderDlg::resultList).items,
            (QStringList{QStringLiteral("/jobs/Loose/"), QStringLiteral("/jobs/Loose/")}));
  // Row 1 is the duplicate from the second search and must lead to the same folder as row 0. As
  // the folder is in no flow, the message takes the place of the callback that would show it.
  dialog.control(CFindFolderDlg::resultList).current = 1;
  dialog.onCommand(CFindFolderDlg::resultList);
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Folder is Vandrels folder list but has not been added to any flows")});
  EXPECT_TRUE(shown.empty());
  // The result row outlives the folder. The same command now meets an entry whose folder has left
  // the model and has to notice that before using it. The messages are cleared first so that the
  // earlier one does not count.
  model.deleteFolder(loose);
  prompts.messages.clear();
  dialog.onCommand(CFindFolderDlg::resultList);
  EXPECT_TRUE(prompts.messages.isEmpty()) << "a deleted folder is not looked at";
}

// The scripted prompts record the address instead of opening it. The click travels from the link
// widget through the form to the presenter, and the visited state comes back to the widget and its
// colour.
TEST(LinkMessageDlg, OnlyAWebAddressOpensAndTurnsTheLinkVisited) {
  testsupport::ScriptedPrompts prompts;
  CLinkMessageDlg web(QStringLiteral("New version"), QStringLiteral("https://vandrel.example/new"), {}, prompts);
  DialogForm form(web, prompts, nullptr);
  auto* link = dynamic_cast<controls::CStaticLink*>(form.panel().control(CLinkMessageDlg::linkControl));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->text(), QStringLiteral("https://vandrel.example/new")) << "without a link text the target shows";
  EXPECT_FALSE(link->visited());
  form.show();
  QTest::mouseClick(link, Qt::LeftButton);
  EXPECT_EQ(prompts.opened, QStringList{QStringLiteral("https://vandrel.example/new")});
  EXPECT_TRUE(link->visited());
  EXPECT_EQ(link->palette().color(QPalette::WindowText), controls::CStaticLink::visitedColor());

  // This part needs no form, as the presenter itself decides what may open. The prompts are shared
  // with the first dialog, so a count still at 1 means nothing was added. The unchecked control is
  // the presenter's side of a link not visited.
  CLinkMessageDlg file(QStringLiteral("x"), QStringLiteral("file:///etc/passwd"), QStringLiteral("Details"), prompts);
  file.onInit();
  file.onCommand(CLinkMessageDlg::linkControl);
  EXPECT_EQ(prompts.opened.size(), 1) << "only web addresses open";
  EXPECT_FALSE(file.checked(CLinkMessageDlg::linkControl));
}

// The user name has a space, which must be encoded as %20, and the password has characters that
// separate the parts of a URL. The password is looked for both as a URL component and in the whole
// text.
TEST(FolderShell, AnFtpFolderOpensWithoutItsPassword) {
  FolderNode ftp;
  ftp.settings.ftpServer = true;
  ftp.settings.ftphostname = QStringLiteral("ftp.example.com");
  ftp.settings.ftpusername = QStringLiteral("print shop");
  ftp.settings.ftppassword = QStringLiteral("S3cret:@/");
  ftp.settings.ftpport = 2121;
  ftp.settings.ftpfolder = QStringLiteral("/jobs/in");
  const QUrl url = folderShellUrl(ftp);
  EXPECT_EQ(url.toString(QUrl::FullyEncoded), QStringLiteral("ftp://print%20shop@ftp.example.com:2121/jobs/in"));
  EXPECT_TRUE(url.password().isEmpty());
  EXPECT_FALSE(url.toString().contains(QStringLiteral("S3cret")));
  // Without FTP settings the folder's name is taken as a local path, and its trailing slash is
  // kept.
  FolderNode local;
  local.name = QStringLiteral("/srv/hot/in/");
  EXPECT_EQ(folderShellUrl(local), QUrl::fromLocalFile(QStringLiteral("/srv/hot/in/")));
}

// Topic 150 is answered with 131222.html, the only file written here. index.html is returned
// although it does not exist in the folder, so callers cannot take the path as proof of a file.
TEST(HelpPages, ATopicOpensItsPageElseTheIndex) {
  QTemporaryDir folder;
  testsupport::writeFile(folder.filePath(QStringLiteral("131222.html")), "<html>Select Status</html>");
  EXPECT_EQ(helpPagePath(folder.path(), 150), folder.filePath(QStringLiteral("131222.html")));
  EXPECT_EQ(helpPagePath(folder.path(), 221), folder.filePath(QStringLiteral("index.html"))) << "no page of that topic";
  EXPECT_EQ(helpPagePath(folder.path(), 0), folder.filePath(QStringLiteral("index.html"))) << "a dialog without help";
}

TEST(HelpPages, F1OpensTheDialogsHelpPage) {
  FlowModel model;
  testsupport::ScriptedPrompts prompts;
  CSelectStatusDlg dialog(model, 0);
  DialogForm form(dialog, prompts, nullptr);
  form.show();
  QTest::keyClick(&form, Qt::Key_F1);
  ASSERT_EQ(prompts.opened.size(), 1);
  // The expected path comes from the same lookup, so the test holds whether or not help pages are
  // installed.
  EXPECT_EQ(prompts.opened.front(), helpPagePath(programHelpFolder(), 150));
}

// A dialog with a position field: its tooltip is the shared one.
struct PositionDialog : CToolTipDlg {
  PositionDialog() : CToolTipDlg(800, false, QStringLiteral("Position"), {{fromEdit, ControlKind::edit, QStringLiteral("From")}}) {}
};

// One comparison covers both runs: the balloon must belong to the field when the switch is on and
// must not when it is off.
TEST(AlternativeTooltips, ATooltipAlsoShowsAsABalloonOnlyWhenSwitchedOn) {
  for (const bool on : {false, true}) {
    testsupport::ScriptedPrompts prompts;
    PositionDialog dialog;
    dialog.setAlternativeTooltips(on);
    DialogForm form(dialog, prompts, nullptr);
    form.show();
    QWidget* field = form.panel().control(fromEdit);
    // The event is sent straight to the field and handled before sendEvent returns, so no hover
    // delay is involved.
    QHelpEvent tip(QEvent::ToolTip, QPoint(2, 2), field->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(field, &tip);
    EXPECT_EQ(form.balloon().control() == field, on);
    if (on) {
      EXPECT_EQ(form.balloon().title(), QStringLiteral("Vandrel"));
      EXPECT_EQ(form.balloon().text(), getFieldHelpText(fromEdit));
    }
  }
}

}  // namespace
