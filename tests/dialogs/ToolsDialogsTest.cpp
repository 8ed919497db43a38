// The Tools dialogs without widgets: the regular-expression test's verdicts
// and groups, the watchdog's rows, and the dialog monitor's working copy
// with its search over a window tree of the test's own.
#include "ScriptedSubDialogs.h"
#include "app/CWException.h"
#include "dialogs/tools/BackgroundPictureFolder.h"
#include "dialogs/tools/CBackgroundPictureDlg.h"
#include "dialogs/tools/CFirstRunDlg.h"
#include "dialogs/tools/CMonitorDialogsDlg.h"
#include "dialogs/tools/CMonitorProcessesDlg.h"
#include "dialogs/tools/CRegExTestDlg.h"
#include "dialogs/tools/CSearchWindowsDlg.h"
#include "model/settings/MonitoredProcesses.h"
#include "model/settings/RootSettings.h"
#include "platform/IniProfile.h"
#include "support/FakeWindowTree.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using dialogs::CMonitorProcessesDlg;
using dialogs::CRegExTestDlg;

TEST(RegExTestDlg, ShowsTheVerdictTheMatchedTextAndTheGroups) {
  struct Case {
    const char* expression;
    const char* input;
    const char* verdict;
    const char* output;
    QStringList groups;
  };
  // Braces mark the groups, and the output is only the part that matched: "x42y" gives "42". Case
  // is ignored, so "abc" matches "ABC". The last expression lacks its closing brace and gets the
  // parse verdict instead of a plain mismatch.
  const Case cases[] = {
      {"{\\d+}-{\\a+}", "12-ab", "Input matches regular expression", "12-ab", {"12", "ab"}},
      {"abc", "ABC", "Input matches regular expression", "ABC", {}},
      {"{\\d+}", "x42y", "Input matches regular expression", "42", {"42"}},
      {"\\d+", "abc", "Input does not match regular expression", "", {}},
      {"{\\d+", "12", "Could not parse regular expression", "", {}},
  };
  CRegExTestDlg dialog;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // Each case after one with groups: a parse error or no match leaves none of them.
    dialog.setText(CRegExTestDlg::expressionEdit, QStringLiteral("{\\a}"));
    dialog.setText(CRegExTestDlg::inputEdit, QStringLiteral("q"));
    dialog.updateRules();
    // An assertion that ends the test: if no group were listed here, an empty list after the case
    // would prove nothing.
    ASSERT_EQ(dialog.control(CRegExTestDlg::groupList).items, QStringList{QStringLiteral("q")});
    dialog.setText(CRegExTestDlg::expressionEdit, QString::fromUtf8(c.expression));
    dialog.setText(CRegExTestDlg::inputEdit, QString::fromUtf8(c.input));
    dialog.updateRules();
    EXPECT_EQ(dialog.text(CRegExTestDlg::verdictText), QString::fromUtf8(c.verdict));
    EXPECT_EQ(dialog.text(CRegExTestDlg::outputText), QString::fromUtf8(c.output));
    EXPECT_EQ(dialog.control(CRegExTestDlg::groupList).items, c.groups);
  }
}

TEST(MonitorProcessesDlg, EditsRowsAndOnlyOkStoresThem) {
  RootSettings settings;
  monitoredProcessesStruct processes;
  processes.commandLines = {QStringLiteral("/usr/bin/a"), QStringLiteral("/usr/bin/b -x")};
  // The dialog gets its rows from settings.kept, so the list has to be written there before a
  // dialog is opened. The copy taken next is what the cancelled dialog is measured against.
  processes.writeInto(settings.kept);
  const std::vector<RootSettings::Kept> before = settings.kept;
  {
    // Goes out of scope without onOK, which is how a cancel looks here, so neither the added row
    // nor the check may reach the settings.
    CMonitorProcessesDlg cancelled(settings);
    cancelled.onInit();
    cancelled.onCommand(CMonitorProcessesDlg::addButton);
    cancelled.setChecked(CMonitorProcessesDlg::enableCheck, true);
  }
  EXPECT_EQ(settings.kept, before) << "without OK nothing changes";

  CMonitorProcessesDlg dialog(settings);
  dialog.onInit();
  EXPECT_FALSE(dialog.checked(CMonitorProcessesDlg::enableCheck));
  // A reference to the live control: it shows what later commands do to the rows, and writing
  // through it is the same as the form's editing.
  dialogs::ControlState& rows = dialog.control(CMonitorProcessesDlg::processList);
  EXPECT_EQ(rows.items.value(0), QStringLiteral("/usr/bin/a"));
  EXPECT_EQ(rows.current, 0);
  // The cells are edited in place: the form writes them into the rows.
  rows.items[1] = QStringLiteral("/usr/bin/b -y");
  dialog.onCommand(CMonitorProcessesDlg::addButton);
  EXPECT_EQ(rows.items.last(), QStringLiteral("Enter comnmand line here"));
  EXPECT_EQ(rows.current, 2) << "the new row is chosen";
  // Row 0 is "/usr/bin/a". Deleting it leaves the edited second row and the new one, in that
  // order.
  rows.current = 0;
  dialog.updateRules();
  dialog.onCommand(CMonitorProcessesDlg::deleteButton);
  dialog.setChecked(CMonitorProcessesDlg::enableCheck, true);
  dialog.onOK();
  const monitoredProcessesStruct stored = monitoredProcessesStruct::of(settings.kept);
  EXPECT_TRUE(stored.enabled);
  // The new row was not edited, so its prompt text is stored like a command line.
  EXPECT_EQ(stored.commandLines, (QStringList{QStringLiteral("/usr/bin/b -y"), QStringLiteral("Enter comnmand line here")}));
}

using dialogs::CMonitorDialogsDlg;
using dialogs::CSearchWindowsDlg;

// Builds a fresh value on each call, so it serves both as the input and later as the expected
// value for an unchanged input.
monitorDialogsType oneBoxOneText() {
  monitorDialogsType settings;
  settings.waitClick = 700;
  settings.dialogs = {{QStringLiteral("#32770"), QStringLiteral("Warning"), QStringLiteral("OK")}};
  settings.texts = {{QStringLiteral("save changes"), {}, false, {QStringLiteral("Yes")}}};
  return settings;
}

TEST(MonitorDialogsDlg, EditsTheWorkingCopyAndTakesItOverOnOk) {
  testsupport::FakeWindowTree windows;
  testsupport::ScriptedSubDialogs sub;
  const monitorDialogsType stored = oneBoxOneText();
  // The dialog takes the settings as a const object and edits a copy, which settings() returns
  // after OK.
  CMonitorDialogsDlg dialog(stored, windows, sub);
  dialog.onInit();
  dialog.updateRules();
  EXPECT_EQ(dialog.text(CMonitorDialogsDlg::waitEdit), QStringLiteral("700"));
  // A row's cells are joined by tabs and start with the title, while the stored box starts with
  // the class name.
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::boxList).items, QStringList{QStringLiteral("Warning\t#32770\tOK")});
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::controlList).items, QStringList{QStringLiteral("Yes")});
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::textList).cellKinds.at(1), dialogs::ControlState::CellKind::check);
  // Typed cells survive New, which rebuilds the tables.
  dialog.control(CMonitorDialogsDlg::boxList).items[0] = QStringLiteral("Warning\t#32770\t&Cancel");
  // The middle cell is the check cell, with "1" for checked, and it ends up as all = true for this
  // text.
  dialog.control(CMonitorDialogsDlg::textList).items[0] = QStringLiteral("Save Changes?\t1\t");
  dialog.updateRules();
  dialog.onCommand(CMonitorDialogsDlg::newText);
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::textList).items,
            (QStringList{QStringLiteral("Save Changes?\t1\t"), QStringLiteral("Insert dialog text here\t0\t")}));
  // The control list shows the controls of the current text only. The "Yes" of the first text is
  // gone from view, not deleted, and the control added next belongs to the new text.
  EXPECT_TRUE(dialog.control(CMonitorDialogsDlg::controlList).items.isEmpty()) << "the new text is the current one";
  dialog.onCommand(CMonitorDialogsDlg::newControl);
  // OK strips the ampersand and the line break, so the control is stored as "No"; the box's
  // "&Cancel" becomes "Cancel" in the same way.
  dialog.control(CMonitorDialogsDlg::controlList).items[0] = QStringLiteral("&No\n");
  dialog.updateRules();
  dialog.onCommand(CMonitorDialogsDlg::newBox);
  // The new box is the current one after New, so this removes it again and the edited Warning box
  // stays.
  dialog.onCommand(CMonitorDialogsDlg::deleteBox);
  dialog.setText(CMonitorDialogsDlg::waitEdit, QStringLiteral("100"));
  dialog.onOK();
  const monitorDialogsType& taken = dialog.settings();
  // A wait that is too short is replaced by 500, not raised to the limit of 150. The 700 loaded at
  // the start was shown as it was.
  EXPECT_EQ(taken.waitClick, 500) << "typed below 150";
  ASSERT_EQ(taken.dialogs.size(), 1u);
  EXPECT_EQ(taken.dialogs[0].defaultButton, QStringLiteral("Cancel"));
  ASSERT_EQ(taken.texts.size(), 2u);
  // Dialog texts are stored in small letters, whatever the user typed.
  EXPECT_EQ(taken.texts[0].text, QStringLiteral("save changes?"));
  EXPECT_TRUE(taken.texts[0].all);
  EXPECT_EQ(taken.texts[1].controls, QStringList{QStringLiteral("No")});
  EXPECT_EQ(stored, oneBoxOneText()) << "the settings change only where the window stores the copy";
}

TEST(MonitorDialogsDlg, TestShowsTheTextsThePassMet) {
  testsupport::FakeWindowTree windows;
  // Parent 0 makes a top-level window; the id returned is the parent for the windows inside it.
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  // No class is given here, and the fake fills in "Static", as the expected text below shows.
  windows.add(warning, QStringLiteral("Overwrite the file?"));
  windows.add(warning, QStringLiteral("OK"), QStringLiteral("Button"), 1, {10, 20});
  testsupport::ScriptedSubDialogs sub;
  QString shown;
  // Runs when the dialog opens its text window: it copies what that window shows and closes it
  // with OK. It must be queued before Test is pressed.
  sub.steps.push_back([&](dialogs::ControlFields& fields) {
    shown = fields.text(dialogs::CDialogTextDlg::textEdit);
    return dialogs::IDOK;
  });
  // The settings are a temporary that is gone after this line, so the dialog has to work from its
  // own copy.
  CMonitorDialogsDlg dialog(oneBoxOneText(), windows, sub);
  dialog.onInit();
  dialog.onCommand(CMonitorDialogsDlg::testButton);
  EXPECT_EQ(shown, QStringLiteral("Overwrite the file? (Static)\nOK (Button)\n"));
  // The box matches by class and title, but its text does not contain "save changes", so the pass
  // reads the window without acting on it.
  EXPECT_TRUE(windows.takeEvents().isEmpty()) << "no text matched: nothing clicked";
}

TEST(SearchWindowsDlg, ListsWindowsAndAddsBoxesTextsAndControlsOnce) {
  testsupport::FakeWindowTree windows;
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  windows.add(0, QStringLiteral("Editor"), QStringLiteral("Main"));
  // The button sits inside a panel of the warning window, so the lists below must reach deeper
  // than its direct children.
  const platform::WindowId panel = windows.add(warning, QStringLiteral("Do you want to &save?"));
  windows.add(panel, QStringLiteral("&Yes"), QStringLiteral("Button"), 6);
  monitorDialogsType settings;
  testsupport::ScriptedSubDialogs sub;
  CSearchWindowsDlg search(settings, windows, sub);
  // Nothing has been searched or selected yet, which brings the first of the three messages
  // checked at the end.
  search.onCommand(CSearchWindowsDlg::addBox);
  // The search ignores case and takes part of a title: "WARN" finds Warning and leaves out Editor.
  search.setText(CSearchWindowsDlg::searchEdit, QStringLiteral("WARN"));
  search.onCommand(CSearchWindowsDlg::searchButton);
  EXPECT_EQ(search.control(CSearchWindowsDlg::windowList).items, QStringList{QStringLiteral("Warning\t#32770")});
  search.control(CSearchWindowsDlg::windowList).current = 0;
  // The list's own id as a command means that its selection changed. The window is brought to the
  // front and the text and control lists are filled from it.
  search.onCommand(CSearchWindowsDlg::windowList);
  EXPECT_EQ(windows.takeEvents(), QStringList{QStringLiteral("front Warning")});
  // Texts lose their ampersand, and the button's text is listed among them too; the control list
  // below holds only the button.
  EXPECT_EQ(search.control(CSearchWindowsDlg::textList).items,
            (QStringList{QStringLiteral("Do you want to save?"), QStringLiteral("Yes")}));
  EXPECT_EQ(search.control(CSearchWindowsDlg::controlList).items, QStringList{QStringLiteral("Yes")});
  search.onCommand(CSearchWindowsDlg::addBox);
  // The repeat adds nothing and only brings the message, which is why settings.dialogs has one
  // entry.
  search.onCommand(CSearchWindowsDlg::addBox);
  search.control(CSearchWindowsDlg::textList).current = 0;
  search.onCommand(CSearchWindowsDlg::addText);
  search.control(CSearchWindowsDlg::controlList).current = 0;
  // Adding a control opens a sub dialog that asks which text it belongs to, so each round queues
  // its own answer, the first text. The second round repeats the first, and the text must still
  // end up with a single "Yes".
  for (int i = 0; i < 2; ++i) {
    sub.steps.push_back([](dialogs::ControlFields& fields) {
      fields.control(dialogs::CAddControlDlg::textList).current = 0;
      return dialogs::IDOK;
    });
    search.onCommand(CSearchWindowsDlg::addControl);
  }
  EXPECT_EQ(sub.scripted.messages, (QStringList{QStringLiteral("Please select a dialog box"),
                                                QStringLiteral("Dialog box allready added"),
                                                QStringLiteral("Dialog text allready added")}));
  ASSERT_EQ(settings.dialogs.size(), 1u);
  EXPECT_EQ(settings.dialogs[0], (MonitorDialogBox{QStringLiteral("#32770"), QStringLiteral("Warning"), {}}));
  ASSERT_EQ(settings.texts.size(), 1u);
  // The text is stored in small letters here as well, while the control keeps its spelling.
  EXPECT_EQ(settings.texts[0], (MonitorDialogText{QStringLiteral("do you want to save?"), {}, false, {QStringLiteral("Yes")}}));
}

TEST(FirstRunDlg, OpensEachWebLinkOnceWithinHalfASecond) {
  // at is the clock's time of the click in milliseconds.
  struct Click {
    qint64 at;
    const char* link;
    bool opened;
  };
  // Time counts from the last handled click, not from an ignored one: the clicks at 10'300 and
  // 10'500 do not restart it, so 10'501 is 501 ms after 10'000 and opens. Only http and https
  // links are opened, but a refused link does start the half second anew.
  const Click clicks[] = {
      {10'000, "https://vandrel.example/a", true},
      {10'300, "https://vandrel.example/a", false},  // the same click again
      {10'500, "https://vandrel.example/b", false},  // 500 ms are not more than 500
      {10'501, "https://vandrel.example/b", true},
      {20'000, "file:///etc/passwd", false},
      {20'100, "https://vandrel.example/c", false},  // the refused link counts as handled
      {30'000, "mailto:someone@vandrel.example", false},
      {40'000, "http://vandrel.example/d", true},
  };
  QTemporaryDir folder;
  platform::IniProfile profile(folder.filePath(QStringLiteral("Vandrel.ini")));
  testsupport::ScriptedPrompts prompts;
  qint64 now = 0;
  // The clock reads now by reference, so the loop moves time just by setting the variable before a
  // click.
  dialogs::CFirstRunDlg dialog(profile, prompts, [&now] { return now; });
  dialog.onInit();
  EXPECT_TRUE(dialog.text(dialogs::CFirstRunDlg::guideText).contains(QStringLiteral("F1")));
  QStringList expected;
  for (const Click& click : clicks) {
    now = click.at;
    // The form puts the clicked link into the control before it sends the command, and the test
    // has to keep to that order.
    dialog.control(dialogs::CFirstRunDlg::guideText).link = QString::fromLatin1(click.link);
    dialog.onCommand(dialogs::CFirstRunDlg::guideText);
    if (click.opened) expected << QString::fromLatin1(click.link);
    // Compares the whole list of opened links, so a link opened twice or wrongly fails here even
    // if the last one is right.
    EXPECT_EQ(prompts.opened, expected) << click.at;
  }
}

TEST(FirstRunDlg, TheBoxWritesTheProfileAtOnceAndCheckingThenUncheckingLeavesZero) {
  QTemporaryDir folder;
  platform::IniProfile profile(folder.filePath(QStringLiteral("Vandrel.ini")));
  testsupport::ScriptedPrompts prompts;
  dialogs::CFirstRunDlg dialog(profile, prompts, [] { return qint64(0); });
  dialog.onInit();
  dialog.updateRules();
  EXPECT_TRUE(profile.getString(QStringLiteral("FirstRun"), QStringLiteral("value")).isEmpty()) << "nothing written unasked";
  EXPECT_FALSE(dialog.checked(dialogs::CFirstRunDlg::dontShowCheck));
  // The order matters: unchecking must write 0 over the 1 that is there, not remove the entry. A
  // missing entry would read as the default -1.
  for (const bool on : {true, false}) {
    dialog.setChecked(dialogs::CFirstRunDlg::dontShowCheck, on);
    dialog.updateRules();
    // A new IniProfile on the same path reads what is in the file, so the value must have been
    // written by updateRules without an OK.
    EXPECT_EQ(platform::IniProfile(profile.path()).getInt(QStringLiteral("FirstRun"), QStringLiteral("value"), -1),
              on ? 1 : 0);
  }
  // The value has to be there before onInit, which is where the dialog reads it.
  profile.writeInt(QStringLiteral("FirstRun"), QStringLiteral("value"), 1);
  dialogs::CFirstRunDlg again(profile, prompts, [] { return qint64(0); });
  again.onInit();
  EXPECT_TRUE(again.checked(dialogs::CFirstRunDlg::dontShowCheck));
}

// A file of `bytes` at `path` (folders made); its path.
QString writtenPicture(const QString& path, const QByteArray& bytes) {
  // QFile creates a file but no folders, so the parent folders must exist before open.
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  // The file is closed when the function returns, so the bytes are on disk before the caller uses
  // the path.
  file.write(bytes);
  return path;
}

// A file that cannot be opened gives empty bytes, so a missing copy fails the comparison with its
// expected content.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(BackgroundPictureFolder, ACopyNeverReplacesAnotherPictureOfTheSameName) {
  QTemporaryDir root;
  // Only the path is made here, so the class has to create the folder itself before its first
  // copy. The slash at the end lets the tests append file names directly.
  const QString flows = root.filePath(QStringLiteral("Flows/"));
  const dialogs::BackgroundPictureFolder folder(flows);
  const QString first = writtenPicture(root.filePath(QStringLiteral("a/p.png")), "first");
  const QString second = writtenPicture(root.filePath(QStringLiteral("b/p.png")), "second");
  const QString third = writtenPicture(root.filePath(QStringLiteral("c/p.png")), "third");
  const QString plain = writtenPicture(root.filePath(QStringLiteral("c/plain")), "plain");
  // The rows build on one another, so their order matters. A name is taken over only if the file
  // there has the same content: third finds other pictures in p.png and p_2.png and becomes
  // p_3.png, while second, added again, gets its p_2.png back.
  const struct {
    QString source;
    const char* name;
  } cases[] = {
      {first, "p.png"},
      {second, "p_2.png"},  // another flow's p.png stays
      {first, "p.png"},     // the same picture again is not copied twice
      {third, "p_3.png"},
      {second, "p_2.png"},
      {plain, "plain"},
      {flows + QStringLiteral("p_3.png"), "p_3.png"},  // already in the folder
  };
  for (const auto& c : cases) EXPECT_EQ(folder.add(c.source), QString::fromLatin1(c.name)) << c.source.toStdString();
  EXPECT_EQ(fileBytes(flows + QStringLiteral("p.png")), "first");
  EXPECT_EQ(fileBytes(flows + QStringLiteral("p_2.png")), "second");
  EXPECT_EQ(fileBytes(flows + QStringLiteral("p_3.png")), "third");
  // Seven calls leave four files: p.png, p_2.png, p_3.png and plain.
  EXPECT_EQ(QDir(flows).entryList(QDir::Files).size(), 4);
  EXPECT_THROW(folder.add(root.filePath(QStringLiteral("missing.png"))), CWException);
}

TEST(BackgroundPictureFolder, OnlyPicturesInsideTheFolderAreRead) {
  QTemporaryDir root;
  const QString flows = root.filePath(QStringLiteral("Flows/"));
  writtenPicture(flows + QStringLiteral("p.png"), "p");
  const QString outside = writtenPicture(root.filePath(QStringLiteral("outside.png")), "o");
  // The link lies in the folder but its target does not, so looking at the path's text alone would
  // let it through.
  ASSERT_TRUE(QFile::link(outside, flows + QStringLiteral("link.png")));
  const dialogs::BackgroundPictureFolder folder(flows);
  // An empty path means that the picture is not read. A bare name and a full path inside the
  // folder lead to the same file, and "../" is refused in both forms.
  const struct {
    QString background;
    QString path;
  } cases[] = {
      {QString(), QString()},
      {QStringLiteral("p.png"), flows + QStringLiteral("p.png")},
      {flows + QStringLiteral("p.png"), flows + QStringLiteral("p.png")},
      {outside, QString()},
      {QStringLiteral("/etc/passwd"), QString()},
      {QStringLiteral("../outside.png"), QString()},
      {flows + QStringLiteral("../outside.png"), QString()},
      {QStringLiteral("link.png"), QString()},
      {QStringLiteral("c:\\Vandrel\\Flows\\p.png"), QString()},
  };
  for (const auto& c : cases) EXPECT_EQ(folder.pathOf(c.background), c.path) << c.background.toStdString();
}

TEST(BackgroundPictureDlg, LoadCopiesInClearRemovesAndAMissingFileKeepsTheDialog) {
  QTemporaryDir root;
  const QString flows = root.filePath(QStringLiteral("Flows/"));
  const QString chosen = writtenPicture(root.filePath(QStringLiteral("pictures/sky.png")), "sky");
  testsupport::ScriptedPrompts prompts;
  using dialogs::CBackgroundPictureDlg;
  {
    CBackgroundPictureDlg dialog(QStringLiteral("old.png"), true, flows, prompts);
    dialog.onInit();
    EXPECT_EQ(dialog.text(CBackgroundPictureDlg::pictureText), QStringLiteral("old.png"));
    EXPECT_TRUE(dialog.checked(CBackgroundPictureDlg::stretchCheck));
    // Answers the file prompt that Load opens, so it must be queued first.
    prompts.answers.push_back(chosen);
    dialog.onCommand(CBackgroundPictureDlg::loadButton);
    // Load only shows the chosen path. The copy is made in onOK, after which background() is the
    // bare name inside the folder.
    EXPECT_EQ(dialog.text(CBackgroundPictureDlg::pictureText), chosen);
    dialog.setChecked(CBackgroundPictureDlg::stretchCheck, false);
    dialog.onOK();
    EXPECT_EQ(dialog.background(), QStringLiteral("sky.png"));
    EXPECT_FALSE(dialog.stretch());
    EXPECT_EQ(fileBytes(flows + QStringLiteral("sky.png")), "sky");
  }
  {
    // Starts from the picture the first dialog copied in; Clear and OK leave no background name.
    CBackgroundPictureDlg dialog(QStringLiteral("sky.png"), false, flows, prompts);
    dialog.onInit();
    dialog.onCommand(CBackgroundPictureDlg::clearButton);
    dialog.onOK();
    EXPECT_TRUE(dialog.background().isEmpty());
  }
  {
    CBackgroundPictureDlg dialog(QString(), false, flows, prompts);
    dialog.onInit();
    // Puts the path straight into the text, as no prompt would return a file that is not there.
    dialog.setText(CBackgroundPictureDlg::pictureText, root.filePath(QStringLiteral("gone.png")));
    try {
      dialog.onOK();
      ADD_FAILURE() << "a missing picture is refused";
    } catch (const CWException& error) {
      // The error code is the id of the control at fault here, unlike the 0 of the errors shown in
      // a message box.
      EXPECT_EQ(error.code(), CBackgroundPictureDlg::pictureText);
      EXPECT_EQ(error.message(), QStringLiteral("Please select a valid background picture"));
    }
  }
  {
    // An imported path outside the folder is kept as it is and not copied in.
    const QString imported = writtenPicture(root.filePath(QStringLiteral("elsewhere/x.png")), "x");
    // The path is the one the dialog was opened with, and OK without a new choice hands it back; a
    // newly loaded picture is copied.
    CBackgroundPictureDlg dialog(imported, false, flows, prompts);
    dialog.onInit();
    dialog.onOK();
    EXPECT_EQ(dialog.background(), imported);
    EXPECT_FALSE(QFile::exists(flows + QStringLiteral("x.png")));
  }
}

}  // namespace
