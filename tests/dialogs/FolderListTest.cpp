// The folder list and Move folders without widgets: selection modes and
// their grey rows, the Use column, the refusals of Delete and OK, and the
// search and replace of Move folders, whose test run says what the real
// run does.
#include "app/CWException.h"
#include "dialogs/folderlist/CMoveFoldersDlg.h"
#include "dialogs/folderlist/CSelectFolderDlg.h"
#include "dialogs/folderlist/CVirtualActionDlg.h"
#include "model/SampleFlow.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

// A source folder in a flow, its target, an unused local folder and an unused FTP folder.
struct FolderList : SampleFlow {
  FolderList() {
    FlowGroup& main = flow(QStringLiteral("Main"));
    // Links made by the virtual-action dialog put a folder without a flow into this one.
    model.currentFlow = &main;
    addFlowNode(main, source);
    templateType& node = templateNode(source, definition(QStringLiteral("Pdf"), QStringLiteral("pdf")));
    // The action's destination is what makes the target a folder in use, although it is not itself
    // a source.
    action(node, 3, false, &target);
    ftp.settings.ftpServer = true;
    ftp.settings.ftphostname = QStringLiteral("ftp.example.org");
    // For an FTP folder this server path is what the path column shows and what Move folders
    // changes.
    ftp.settings.ftpfolder = QStringLiteral("/Jobs/in/");
  }
  // The four folders are made in this order before the constructor's body runs. The tests count on
  // it for their rows: 0 source, 1 target, 2 spare, 3 FTP.
  FolderNode& source = folder(QStringLiteral("/jobs/in/"));
  FolderNode& target = folder(QStringLiteral("/jobs/out/"));
  FolderNode& spare = folder(QStringLiteral("/spare/"));
  FolderNode& ftp = folder(QStringLiteral("/ftp/"));
  testsupport::ScriptedPrompts prompts;

  // The first hook runs a nested dialog and answers Cancel unless a test has set runNested. It
  // looks at runNested when it is called, so a test may set it late, but this object has to
  // outlive the dialog.
  CSelectFolderDlg::Hooks hooks() {
    return {[this](CToolTipDlg& dialog) { return runNested ? runNested(dialog) : IDCANCEL; }, {}, {}};
  }
  std::function<int(CToolTipDlg&)> runNested;
};

// Finds the row by the folder's address. A folder that is not listed gives the number of rows, one
// past the last, so callers pass only listed ones.
int rowOf(const CSelectFolderDlg& dialog, const FolderNode& folder) {
  const auto& rows = dialog.rowFolders();
  return int(std::find(rows.begin(), rows.end(), &folder) - rows.begin());
}

TEST(SelectFolderDlg, ModesGreyTheFoldersTheyDoNotAllowAndUseShowsTheRoles) {
  FolderList list;
  list.target.settings.mirror = mirrorNormal;
  struct Case {
    int mode;
    std::vector<bool> selectable;  // source, target, spare, ftp
  };
  // Mode 0 allows every folder, mode 1 only the source, mode 2 all but the source, and mode 3
  // leaves out the FTP folder as well.
  for (const Case& c : {Case{0, {true, true, true, true}}, Case{1, {true, false, false, false}},
                        Case{2, {false, true, true, true}}, Case{3, {false, true, true, false}}}) {
    CSelectFolderDlg dialog(list.model, list.prompts, &list.spare, c.mode, false, list.hooks());
    dialog.onInit();
    const ControlState& table = dialog.control(CSelectFolderDlg::folderTable);
    ASSERT_EQ(table.items.size(), 4);
    // This holds in mode 1 too, where the spare folder is grey: being selected does not depend on
    // being allowed.
    EXPECT_EQ(table.current, 2) << "the current folder is selected";
    for (int row = 0; row < 4; ++row) {
      // The first colour of a pair is the background; white marks a row that may be chosen.
      EXPECT_EQ(table.itemColors[std::size_t(row)].first == 0xFFFFFF, c.selectable[std::size_t(row)])
          << "mode " << c.mode << " row " << row;
    }
  }
  CSelectFolderDlg dialog(list.model, list.prompts, nullptr, 0, false, list.hooks());
  dialog.onInit();
  // The FTP row shows its server folder in the path column, while the last column keeps the text
  // the folder was made with.
  EXPECT_EQ(dialog.control(CSelectFolderDlg::folderTable).items,
            (QStringList{QStringLiteral("Local\tSource\t/jobs/in/\t/jobs/in/"), QStringLiteral("Local\tTarget\t/jobs/out/\t/jobs/out/"),
                         QStringLiteral("Local\tNone\t/spare/\t/spare/"),
                         QStringLiteral("FTP\tNone\t/Jobs/in/\t/ftp/")}));
  EXPECT_EQ(dialog.text(CSelectFolderDlg::modeText), QStringLiteral("All folders can be selected"));
}

TEST(SelectFolderDlg, OkRefusesAGreyFolderButAlwaysTakesTheCurrentOne) {
  FolderList list;
  CSelectFolderDlg dialog(list.model, list.prompts, &list.spare, CSelectFolderDlg::sourceFolders, false, list.hooks());
  dialog.onInit();
  EXPECT_EQ(dialog.text(CSelectFolderDlg::modeText), QStringLiteral("Only source folders can be selected"));
  dialog.control(CSelectFolderDlg::folderTable).current = rowOf(dialog, list.target);
  // The inner handler checks the message and throws again; without that the outer EXPECT_THROW
  // would see no exception.
  EXPECT_THROW(
      {
        try {
          dialog.onOK();
        } catch (const CWException& e) {
          EXPECT_EQ(e.message(), QStringLiteral("You cannot select a gray folder"));
          throw;
        }
      },
      CWException);
  // The spare folder is grey in this mode as well, but the dialog was opened with it, so OK
  // accepts it.
  dialog.control(CSelectFolderDlg::folderTable).current = rowOf(dialog, list.spare);
  dialog.onOK();
  EXPECT_EQ(dialog.currentFolder(), &list.spare);
  dialog.control(CSelectFolderDlg::folderTable).current = rowOf(dialog, list.source);
  dialog.onOK();
  EXPECT_EQ(dialog.currentFolder(), &list.source);
  // With no row selected OK throws; it does not fall back on the current folder.
  dialog.control(CSelectFolderDlg::folderTable).current = -1;
  EXPECT_THROW(dialog.onOK(), CWException);
}

TEST(SelectFolderDlg, DeleteRefusesFoldersInUseTheCurrentOneAndWhileProcessingRuns) {
  FolderList list;
  struct Case {
    FolderNode* folder;
    bool running;
    QString message;
  };
  // Each case can fail for one reason only: nothing is selected; the spare folder is unused and
  // not current, so only the running state stands in the way; the target is in a flow; the FTP
  // folder is unused but is the one each dialog is opened with.
  const std::vector<Case> cases{
      {nullptr, false, QStringLiteral("Please select a folder")},
      {&list.spare, true, QStringLiteral("Please disconnect before deleting any folders")},
      {&list.target, false, QStringLiteral("Folders in use cannot be deleted, remove folder from flow")},
      {&list.ftp, false, QStringLiteral("You cannot delete the current folder, first select a different folder")},
  };
  for (const Case& c : cases) {
    list.prompts.messages.clear();
    CSelectFolderDlg dialog(list.model, list.prompts, &list.ftp, 0, c.running, list.hooks());
    dialog.onInit();
    // Only a running process greys the button. The command is sent all the same, so the handler
    // has to refuse by itself and cannot rely on the grey button.
    EXPECT_EQ(dialog.control(CSelectFolderDlg::deleteButton).enabled, !c.running);
    dialog.control(CSelectFolderDlg::folderTable).current = c.folder ? rowOf(dialog, *c.folder) : -1;
    dialog.onCommand(CSelectFolderDlg::deleteButton);
    // Delete refuses with a message box, whereas OK throws.
    EXPECT_EQ(list.prompts.messages, QStringList{c.message});
    EXPECT_EQ(list.model.folders().size(), 4U);
  }
  CSelectFolderDlg dialog(list.model, list.prompts, &list.ftp, 0, false, list.hooks());
  dialog.onInit();
  // The spare folder passes every check above. After the deletion it is no longer in the model, so
  // the reference to it is not used again.
  dialog.control(CSelectFolderDlg::folderTable).current = rowOf(dialog, list.spare);
  dialog.onCommand(CSelectFolderDlg::deleteButton);
  EXPECT_EQ(list.model.folders().size(), 3U) << "no confirmation";
  EXPECT_EQ(dialog.control(CSelectFolderDlg::folderTable).items.size(), 3);
  EXPECT_FALSE(dialog.control(CSelectFolderDlg::newButton).enabled) << "no folder settings dialog given";
}

// Move folders: what the test run lists, and that the real run does exactly that.
TEST(MoveFoldersDlg, TheTestRunListsWhatTheRealRunDoes) {
  struct Case {
    const char* search;
    const char* replacement;
    QStringList lines;
    QStringList paths;  // source, target, spare, ftp after OK
  };
  // The search ignores case: JOBS finds both /jobs/in/ and the server's /Jobs/in/, and the spare
  // folder, having no match, gets no line. Replacing is plain text: "/" by "/Data/" turns
  // /jobs/in/ into /Data/jobs/in/, and an empty search puts /mnt in front. With "../" the local
  // folder is refused because ../in/ is not absolute, but the server path is not held to that rule
  // and changes.
  const std::vector<Case> cases{
      {"JOBS", "work",
       {QStringLiteral("/jobs/in/ moved to /work/in/"), QStringLiteral("/jobs/out/ moved to /work/out/"),
        QStringLiteral("ftp.example.org:/Jobs/in/ folder renamed from /Jobs/in/ to /work/in/")},
       {QStringLiteral("/work/in/"), QStringLiteral("/work/out/"), QStringLiteral("/spare/"), QStringLiteral("/work/in/")}},
      // Only the first occurrence; the replacement as typed.
      {"/", "/Data/",
       {QStringLiteral("/jobs/in/ moved to /Data/jobs/in/"), QStringLiteral("/jobs/out/ moved to /Data/jobs/out/"),
        QStringLiteral("/spare/ moved to /Data/spare/"),
        QStringLiteral("ftp.example.org:/Jobs/in/ folder renamed from /Jobs/in/ to /Data/Jobs/in/")},
       {QStringLiteral("/Data/jobs/in/"), QStringLiteral("/Data/jobs/out/"), QStringLiteral("/Data/spare/"),
        QStringLiteral("/Data/Jobs/in/")}},
      // An empty search matches every folder at the first character.
      {"", "/mnt",
       {QStringLiteral("/jobs/in/ moved to /mnt/jobs/in/"), QStringLiteral("/jobs/out/ moved to /mnt/jobs/out/"),
        QStringLiteral("/spare/ moved to /mnt/spare/"),
        QStringLiteral("ftp.example.org:/Jobs/in/ folder renamed from /Jobs/in/ to /mnt/Jobs/in/")},
       {QStringLiteral("/mnt/jobs/in/"), QStringLiteral("/mnt/jobs/out/"), QStringLiteral("/mnt/spare/"),
        QStringLiteral("/mnt/Jobs/in/")}},
      // A local path must stay absolute and inside; the mirror folder stays.
      {"/jobs/", "../",
       {QStringLiteral("/jobs/in/ cannot be moved to ../in/: the path is not an absolute path"),
        QStringLiteral("/jobs/out/ is mirror folder and cannot be moved with this function"),
        QStringLiteral("ftp.example.org:/Jobs/in/ folder renamed from /Jobs/in/ to ../in/")},
       {QStringLiteral("/jobs/in/"), QStringLiteral("/jobs/out/"), QStringLiteral("/spare/"), QStringLiteral("../in/")}},
      {"/spare", "/new/spare",
       {QStringLiteral("/spare/ moved to /new/spare/")},
       {QStringLiteral("/jobs/in/"), QStringLiteral("/jobs/out/"), QStringLiteral("/new/spare/"), QStringLiteral("/Jobs/in/")}},
  };
  for (const Case& c : cases) {
    FolderList list;
    // Only the fourth case, known by its replacement, makes the target a mirror; in the others it
    // moves like any folder.
    if (QString::fromLatin1(c.replacement) == QStringLiteral("../")) list.target.settings.mirror = mirrorNormal;
    // The display text starts out equal to the path, so the last check of the loop holds for cases
    // that move the folder and for those that do not.
    list.spare.settings.description = QStringLiteral("/spare/");
    int refreshed = 0;
    CMoveFoldersDlg dialog(list.model, list.prompts, [&] { ++refreshed; });
    dialog.setText(CMoveFoldersDlg::searchText, QString::fromLatin1(c.search));
    dialog.setText(CMoveFoldersDlg::replacementText, QString::fromLatin1(c.replacement));
    dialog.onCommand(CMoveFoldersDlg::showButton);
    EXPECT_EQ(dialog.control(CMoveFoldersDlg::resultList).items, c.lines) << c.search;
    EXPECT_EQ(list.source.path(), QStringLiteral("/jobs/in/")) << "the test run changes nothing";
    dialog.onOK();
    // One call in all: the test run before it must not have refreshed anything.
    EXPECT_EQ(refreshed, 1);
    // A refused folder does not stop the run. In the "../" case source and target keep their paths
    // while the FTP folder is still renamed.
    EXPECT_EQ((QStringList{list.source.path(), list.target.path(), list.spare.path(), list.ftp.path()}), c.paths) << c.search;
    EXPECT_EQ(list.spare.description(), list.spare.path()) << "a display text equal to the path follows it";
  }
}

TEST(SelectFolderDlg, MoveFoldersRebuildsTheRowsAfterOk) {
  FolderList list;
  // Stands in for the operator: fills in the nested dialog through its base class, confirms it and
  // returns IDOK, as a real run would after OK.
  list.runNested = [&](CToolTipDlg& nested) {
    nested.setText(CMoveFoldersDlg::searchText, QStringLiteral("/spare/"));
    nested.setText(CMoveFoldersDlg::replacementText, QStringLiteral("/kept/"));
    nested.onOK();
    return IDOK;
  };
  CSelectFolderDlg dialog(list.model, list.prompts, &list.spare, 0, false, list.hooks());
  dialog.onInit();
  dialog.onCommand(CSelectFolderDlg::moveFoldersButton);
  const ControlState& table = dialog.control(CSelectFolderDlg::folderTable);
  EXPECT_EQ(table.items[2], QStringLiteral("Local\tNone\t/kept/\t/kept/"));
  // The selection is still on the spare folder, although its row was rebuilt with another path.
  EXPECT_EQ(table.current, 2);
}

}  // namespace

namespace {

// The virtual-action dialog: "Need file" only for a source folder that
// monitors its target; OK makes the link, named, in the current flow.
TEST(VirtualActionDlg, NeedFileFollowsTheMonitorSettingAndOkMakesTheNamedLink) {
  FolderList list;
  // A new dialog for each value, so that onInit() sees the changed setting.
  for (const bool monitors : {false, true}) {
    list.spare.settings.monitortarget = monitors;
    CVirtualActionDlg dialog(list.model, list.prompts, list.spare, nullptr, &list.target, {});
    dialog.onInit();
    EXPECT_EQ(dialog.control(CVirtualActionDlg::needFileCheck).enabled, monitors);
    // The tool tip has text exactly when the box is grey, and none when it can be used.
    EXPECT_EQ(dialog.getToolTipText(CVirtualActionDlg::needFileCheck).isEmpty(), monitors);
    EXPECT_EQ(dialog.text(CVirtualActionDlg::destinationText), QStringLiteral("/jobs/out/"));
  }
  // The loop ended with monitoring switched on, so "Need file" is enabled here and its tick
  // counts.
  CVirtualActionDlg dialog(list.model, list.prompts, list.spare, nullptr, &list.target, {});
  dialog.onInit();
  dialog.setText(CVirtualActionDlg::nameEdit, QString(600, u'n'));
  dialog.setChecked(CVirtualActionDlg::needFileCheck, true);
  dialog.onOK();
  ASSERT_EQ(list.spare.virtualActions().size(), 1U);
  const virtualAction& link = *list.spare.virtualActions().front();
  // 600 characters are typed and 499 kept: a long name is cut and not refused.
  EXPECT_EQ(link.name.size(), 499);
  EXPECT_TRUE(link.needfile);
  EXPECT_EQ(link.destination, &list.target);
  EXPECT_EQ(list.spare.getFlow(), list.model.currentFlow) << "a folder of no flow joins the current one";
}

}  // namespace
