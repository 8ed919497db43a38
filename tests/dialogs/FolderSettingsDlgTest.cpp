// The folder settings dialog without widgets: the path and duplicate checks
// in their POSIX forms, the display text that follows the path, download
// threads, the FTP fields, New, Edit and Copy.
#include "app/CWException.h"
#include "dialogs/folders/CFolderSettingsDlg.h"
#include "dialogs/folders/FolderLocation.h"
#include "model/flow/FlowModel.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using dialogs::CFolderSettingsDlg;
namespace field = dialogs::folderfield;

// Supplies a dialog with nothing but the model and leaves the other hooks at their defaults; the
// Browse test adds its own on top. The tests build a CFolderSettingsDlg on these hooks, call
// onInit to fill the controls, type into them and call onOK, which either writes the folder or
// throws. refusalOf turns that throw into a value where a refusal is expected. The hooks keep a
// plain pointer, so the model must outlive every dialog made from them.
dialogs::FolderDialogHooks hooksFor(FlowModel& model) {
  dialogs::FolderDialogHooks hooks;
  hooks.model = &model;
  return hooks;
}

// OK's refusal: its text and control; empty when OK went through.
std::pair<QString, int> refusalOf(CFolderSettingsDlg& dialog) {
  // Success gives an empty text and 0. A refusal may also carry 0 when it belongs to no single
  // control, as with a duplicate folder, so only the text tells success from failure.
  try {
    dialog.onOK();
    return {};
  } catch (const CWException& error) {
    return {error.message(), error.code()};
  }
}

// The placeholder takes the first character that was typed. For an empty path a slash is put
// there.
const QString formMessage = QStringLiteral(
    "A local folder or a remote folder on a mounted network drive should be of the form /folder/. First character is '%1'");

TEST(FolderSettingsDlg, PathsAreCheckedInTheirPosixForms) {
  struct Case {
    int kind;
    const char* typed;
    QString stored;  // the path, or the refusal
    // The control the refusal points to; 0 marks a case that must be accepted, and the loop
    // chooses its checks by it.
    int control;
  };
  // Accepted paths get a closing slash if they lack one: /data becomes /data/, and /data/In/ stays
  // as it is. The last row shows the order of the checks: c:\data has a colon and doesn't begin
  // with a slash, yet the backslash is what is reported. The form //server/share is accepted for a
  // network folder only.
  const Case cases[] = {
      {field::localRadio, "/data", QStringLiteral("/data/"), 0},
      {field::localRadio, "/data/In/", QStringLiteral("/data/In/"), 0},
      {field::localRadio, "/a:b", QStringLiteral("Illegal character in folder: :(colon)"), field::folder},
      {field::localRadio, "/a*b", QStringLiteral("Illegal character in folder: *"), field::folder},
      {field::localRadio, "/a\\b", QStringLiteral("Illegal character in folder: \\"), field::folder},
      {field::localRadio, "/a\"b", QStringLiteral("Illegal character in folder: \""), field::folder},
      {field::networkRadio, "//server/share", QStringLiteral("//server/share/"), 0},
      {field::networkRadio, "/mnt/share", QStringLiteral("/mnt/share/"), 0},
      {field::localRadio, "//server/share", formMessage.arg(QStringLiteral("/")), field::folder},
      {field::localRadio, "", formMessage.arg(QStringLiteral("/")), field::folder},
      {field::networkRadio, "", formMessage.arg(QStringLiteral("/")), field::folder},
      {field::localRadio, "data/in", formMessage.arg(QStringLiteral("d")), field::folder},
      {field::localRadio, "c:\\data", QStringLiteral("Illegal character in folder: \\"), field::folder},
  };
  for (const Case& c : cases) {
    // A fresh model for each case, so that no path is refused as a duplicate of an earlier one and
    // the count of folders is either 0 or 1.
    FlowModel model;
    CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
    dialog.onInit();
    // The local radio is cleared before the wanted one is set. The other way round, the local
    // cases would end with no radio chosen.
    dialog.setChecked(field::localRadio, false);
    dialog.setChecked(c.kind, true);
    dialog.setText(field::folder, QString::fromUtf8(c.typed));
    const auto [refusal, control] = refusalOf(dialog);
    if (c.control == 0) {
      EXPECT_TRUE(refusal.isEmpty()) << c.typed << ": " << refusal.toStdString();
      // Has to hold before front() is used below, hence an ASSERT where the other checks are
      // expectations.
      ASSERT_EQ(model.folders().size(), 1u) << c.typed;
      EXPECT_EQ(model.folders().front()->name, c.stored);
      EXPECT_EQ(model.folders().front()->settings.remote, c.kind == field::networkRadio);
    } else {
      EXPECT_EQ(refusal, c.stored) << c.typed;
      EXPECT_EQ(control, c.control) << c.typed;
      EXPECT_TRUE(model.folders().empty()) << "a refused folder is not added: " << c.typed;
    }
  }
}

TEST(FolderSettingsDlg, AFolderAtTheLocationOfAnotherIsRefusedButAnUnchangedOneIsSaved) {
  FlowModel model;
  FolderNode& existing = model.newFolder(QStringLiteral("/data/"));
  FolderNode& other = model.newFolder(QStringLiteral("/other/"));
  const QString duplicate = QStringLiteral("Folder has allready been added to Vandrel");
  {
    CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
    dialog.onInit();
    // Typed without the closing slash, while the model holds /data/. The duplicate is found only
    // if the path is completed before it is compared.
    dialog.setText(field::folder, QStringLiteral("/data"));
    EXPECT_EQ(refusalOf(dialog), std::make_pair(duplicate, 0));
  }
  {
    // Editing a folder onto the place of another is refused like adding one. The name must still
    // be the old one afterwards, so the checks have to run before the first write.
    CFolderSettingsDlg dialog(hooksFor(model), &other, false, false);
    dialog.onInit();
    dialog.setText(field::folder, QStringLiteral("/data/"));
    EXPECT_EQ(refusalOf(dialog).first, duplicate);
    EXPECT_EQ(other.name, QStringLiteral("/other/")) << "nothing is written before the checks pass";
  }
  {
    // The folder being edited is left out of the comparison; otherwise pressing OK without a
    // change would be refused because of the folder itself.
    CFolderSettingsDlg dialog(hooksFor(model), &existing, false, false);
    dialog.onInit();
    EXPECT_TRUE(refusalOf(dialog).first.isEmpty());
  }
  {
    // The same path as a network folder is another folder.
    CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
    dialog.onInit();
    dialog.setChecked(field::localRadio, false);
    dialog.setChecked(field::networkRadio, true);
    dialog.setText(field::folder, QStringLiteral("/data/"));
    EXPECT_TRUE(refusalOf(dialog).first.isEmpty());
  }
  // Two folders from the start and the network one. The refused dialogs added nothing.
  EXPECT_EQ(model.folders().size(), 3u);
}

TEST(FolderSettingsDlg, DownloadThreadsAreStoredAsCountLessOneFromZeroToFour) {
  // One less than the typed count, held between 0 and 4: 3 gives 2, 0 would give -1 and becomes 0,
  // and 9 would give 8 and becomes 4.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 4}, {9, 4}};
  for (const auto& [typed, stored] : cases) {
    // The conversion is checked by itself and then once more through the dialog, so a failure
    // shows whether the rule or its use by OK is wrong.
    EXPECT_EQ(dialogs::storedDownloadThreads(typed), stored) << typed;
    FlowModel model;
    CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
    dialog.onInit();
    dialog.setChecked(field::localRadio, false);
    dialog.setChecked(field::ftpRadio, true);
    dialog.setText(field::hostname, QStringLiteral("ftp.example"));
    dialog.setText(field::downloadThreads, QString::number(typed));
    // Called without refusalOf: no refusal is expected here, and an exception would fail the test.
    dialog.onOK();
    EXPECT_EQ(model.folders().front()->settings.ftpdownloadthreads, stored) << typed;
  }
}

TEST(FolderSettingsDlg, AnFtpFolderIsStoredWithItsLoginAndUnits) {
  FlowModel model;
  CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
  dialog.onInit();
  EXPECT_FALSE(dialog.control(field::hostname).enabled) << "a new folder is local";
  dialog.setChecked(field::localRadio, false);
  dialog.setChecked(field::ftpRadio, true);
  // The enabled state is read only after the rules have run again, since the choice of radio
  // decides whether the FTP fields can be used.
  dialog.updateRules();
  EXPECT_TRUE(dialog.control(field::hostname).enabled);
  EXPECT_EQ(dialog.text(field::port), QStringLiteral("21")) << "a folder switched to FTP starts at the default port";
  dialog.setText(field::hostname, QStringLiteral("ftp.example"));
  dialog.setText(field::username, QStringLiteral("press"));
  dialog.setText(field::password, QStringLiteral("secret"));
  dialog.setText(field::folder, QStringLiteral("jobs/in"));
  dialog.setText(field::port, QStringLiteral("2121"));
  // Typed in seconds and stored in milliseconds: 3 becomes 3000.
  dialog.setText(field::busyTime, QStringLiteral("3"));
  // Reading stops at the first character that isn't a digit, so 64abc counts as 64. It is then
  // multiplied by 1000, not 1024, which gives 64000.
  dialog.setText(field::tcpWindow, QStringLiteral("64abc"));
  dialog.setChecked(field::passive, true);
  dialog.onOK();
  const FolderNode& made = dialog.folder();
  // The name of an FTP folder is put together from host, colon and remote path. The closing slash
  // is added to the path first, so it appears in the name as well as in ftpfolder.
  EXPECT_EQ(made.name, QStringLiteral("ftp.example:jobs/in/"));
  EXPECT_EQ(made.settings.ftpfolder, QStringLiteral("jobs/in/"));
  EXPECT_TRUE(made.isFtp());
  EXPECT_TRUE(made.settings.remote);
  EXPECT_EQ(made.settings.ftpport, 2121);
  EXPECT_EQ(made.settings.ftpbusy, 3000);
  EXPECT_EQ(made.settings.tcpwindow, 64000) << "numbers are read as the C library does";
  EXPECT_TRUE(made.settings.passiveftp);
  EXPECT_EQ(made.settings.ftppassword, QStringLiteral("secret"));

  // Shown again: seconds, kilobytes and the typed thread count.
  CFolderSettingsDlg edit(hooksFor(model), &dialog.folder(), false, false);
  edit.onInit();
  EXPECT_TRUE(edit.checked(field::ftpRadio));
  EXPECT_EQ(edit.text(field::busyTime), QStringLiteral("3"));
  // 64000 divided by 1000 again. The letters typed after the number were never stored and don't
  // come back.
  EXPECT_EQ(edit.text(field::tcpWindow), QStringLiteral("64"));
  EXPECT_EQ(edit.text(field::downloadThreads), QStringLiteral("1"));
  // One character more than the 49 allowed. The refusal names the host field, unlike the duplicate
  // refusal, which names none.
  edit.setText(field::hostname, QString(50, u'h'));
  EXPECT_EQ(refusalOf(edit), std::make_pair(QStringLiteral("At most 49 characters"), field::hostname));
}

TEST(FolderSettingsDlg, TheDisplayTextFollowsThePathUntilItIsEdited) {
  FlowModel model;
  CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, false);
  dialog.onInit();
  dialog.setText(field::folder, QStringLiteral("/jobs/in"));
  dialog.onOK();
  FolderNode& folder = dialog.folder();
  EXPECT_EQ(folder.description(), QStringLiteral("/jobs/in/"));

  CFolderSettingsDlg moved(hooksFor(model), &folder, false, false);
  moved.onInit();
  // Text and path are equal at this point, which is the state in which a new path takes the text
  // along.
  EXPECT_EQ(moved.text(field::displayText), QStringLiteral("/jobs/in/"));
  moved.setText(field::folder, QStringLiteral("/jobs/new/"));
  moved.onOK();
  EXPECT_EQ(folder.description(), QStringLiteral("/jobs/new/")) << "it followed the path";

  CFolderSettingsDlg named(hooksFor(model), &folder, false, false);
  named.onInit();
  named.setText(field::displayText, QStringLiteral("Incoming jobs"));
  named.onOK();
  // A new dialog knows nothing of the edit made in the one before. That the text was edited must
  // therefore show in what the folder itself holds.
  CFolderSettingsDlg movedAgain(hooksFor(model), &folder, false, false);
  movedAgain.onInit();
  movedAgain.setText(field::folder, QStringLiteral("/jobs/other/"));
  movedAgain.onOK();
  EXPECT_EQ(folder.name, QStringLiteral("/jobs/other/"));
  EXPECT_EQ(folder.description(), QStringLiteral("Incoming jobs")) << "an edited text stays";
}

TEST(FolderSettingsDlg, CopyMakesANewFolderWithTheLocationOnlyAndCancelChangesNothing) {
  FlowModel model;
  FolderNode& original = model.newFolder(QStringLiteral("/jobs/in/"));
  original.settings.monitor = true;
  original.settings.remote = true;
  {
    // Goes out of scope without onOK, which is the Cancel. The typed path must not have reached
    // the folder.
    CFolderSettingsDlg cancelled(hooksFor(model), &original, false, false);
    cancelled.onInit();
    cancelled.setText(field::folder, QStringLiteral("/elsewhere/"));
  }
  EXPECT_EQ(original.name, QStringLiteral("/jobs/in/"));
  // The third argument makes this a copy: the controls are filled from original, but OK adds a new
  // folder and leaves original alone.
  CFolderSettingsDlg copy(hooksFor(model), &original, true, false);
  copy.onInit();
  EXPECT_TRUE(copy.checked(field::networkRadio));
  EXPECT_EQ(copy.text(field::folder), QStringLiteral("/jobs/in/"));
  // When editing, the folder itself is not counted as a duplicate; when copying, it is. A copy
  // therefore needs another path before OK can succeed.
  EXPECT_EQ(refusalOf(copy).first, QStringLiteral("Folder has allready been added to Vandrel"));
  copy.setText(field::folder, QStringLiteral("/jobs/copy/"));
  copy.onOK();
  ASSERT_EQ(model.folders().size(), 2u);
  const FolderNode& made = *model.folders().back();
  // Compares addresses: folder() must return the node added to the model, not the original and not
  // a separate object.
  EXPECT_EQ(&made, &copy.folder());
  EXPECT_EQ(made.name, QStringLiteral("/jobs/copy/"));
  EXPECT_TRUE(made.settings.remote);
  EXPECT_FALSE(made.settings.monitor) << "the other pages' options start at their defaults";
  EXPECT_EQ(original.name, QStringLiteral("/jobs/in/"));
}

TEST(FolderSettingsDlg, BrowseTakesTheChosenFolderAndRemembersIt) {
  FlowModel model;
  testsupport::ScriptedPrompts prompts;
  QString lastFolder = QStringLiteral("/earlier/");
  dialogs::FolderDialogHooks hooks = hooksFor(model);
  hooks.prompts = &prompts;
  // The dialog gets a pointer to the test's own string and writes the chosen folder through it, so
  // the string must outlive the dialog.
  hooks.lastFolder = &lastFolder;
  CFolderSettingsDlg dialog(hooks, nullptr, false, false);
  dialog.onInit();
  // Only one answer is queued. The first Browse uses it up, and the second finds none, which the
  // prompts report as a cancelled choice.
  prompts.answers.push_back(QStringLiteral("/jobs/picked"));
  dialog.onCommand(field::browse);
  EXPECT_EQ(dialog.text(field::folder), QStringLiteral("/jobs/picked"));
  EXPECT_EQ(lastFolder, QStringLiteral("/jobs/picked"));
  dialog.onCommand(field::browse);  // cancelled: nothing changes
  EXPECT_EQ(dialog.text(field::folder), QStringLiteral("/jobs/picked"));
  dialog.onOK();
  // Field and remembered folder keep the path as it was picked; the closing slash is added only
  // when OK stores it.
  EXPECT_EQ(dialog.folder().name, QStringLiteral("/jobs/picked/"));
}

TEST(FolderSettingsDlg, SimpleModeHidesTheTransferFields) {
  FlowModel model;
  // The fourth argument is simple mode. It selects another dialog id and also hides the transfer
  // fields, so both are checked.
  CFolderSettingsDlg dialog(hooksFor(model), nullptr, false, true);
  dialog.onInit();
  EXPECT_EQ(dialog.dialogId(), CFolderSettingsDlg::dialogIdSimpleFolderSettings);
  for (const int id : {field::busyTime, field::tcpWindow, field::downloadThreads}) EXPECT_FALSE(dialog.control(id).shown);
  EXPECT_FALSE(dialog.control(field::test).shown) << "no remote test is wired in";
}

}  // namespace
