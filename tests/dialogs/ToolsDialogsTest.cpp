// The Tools dialogs without widgets: the regular-expression test's verdicts
// and groups, the watchdog's rows, and the dialog monitor's working copy
// with its search over a window tree of the test's own.
#include "ScriptedSubDialogs.h"
#include "dialogs/tools/CMonitorDialogsDlg.h"
#include "dialogs/tools/CMonitorProcessesDlg.h"
#include "dialogs/tools/CRegExTestDlg.h"
#include "dialogs/tools/CSearchWindowsDlg.h"
#include "model/settings/MonitoredProcesses.h"
#include "model/settings/RootSettings.h"
#include "support/FakeWindowTree.h"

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
  processes.writeInto(settings.kept);
  const std::vector<RootSettings::Kept> before = settings.kept;
  {
    CMonitorProcessesDlg cancelled(settings);
    cancelled.onInit();
    cancelled.onCommand(CMonitorProcessesDlg::addButton);
    cancelled.setChecked(CMonitorProcessesDlg::enableCheck, true);
  }
  EXPECT_EQ(settings.kept, before) << "without OK nothing changes";

  CMonitorProcessesDlg dialog(settings);
  dialog.onInit();
  EXPECT_FALSE(dialog.checked(CMonitorProcessesDlg::enableCheck));
  EXPECT_EQ(dialog.text(CMonitorProcessesDlg::commandLineEdit), QStringLiteral("/usr/bin/a"));
  // Choosing the second row shows it in the edit, which then edits that row.
  dialog.control(CMonitorProcessesDlg::processList).current = 1;
  dialog.updateRules();
  EXPECT_EQ(dialog.text(CMonitorProcessesDlg::commandLineEdit), QStringLiteral("/usr/bin/b -x"));
  dialog.setText(CMonitorProcessesDlg::commandLineEdit, QStringLiteral("/usr/bin/b -y"));
  dialog.updateRules();
  dialog.onCommand(CMonitorProcessesDlg::addButton);
  EXPECT_EQ(dialog.text(CMonitorProcessesDlg::commandLineEdit), QStringLiteral("Enter comnmand line here"));
  dialog.control(CMonitorProcessesDlg::processList).current = 0;
  dialog.updateRules();
  dialog.onCommand(CMonitorProcessesDlg::deleteButton);
  dialog.setChecked(CMonitorProcessesDlg::enableCheck, true);
  dialog.onOK();
  const monitoredProcessesStruct stored = monitoredProcessesStruct::of(settings.kept);
  EXPECT_TRUE(stored.enabled);
  EXPECT_EQ(stored.commandLines, (QStringList{QStringLiteral("/usr/bin/b -y"), QStringLiteral("Enter comnmand line here")}));
}

using dialogs::CMonitorDialogsDlg;
using dialogs::CSearchWindowsDlg;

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
  CMonitorDialogsDlg dialog(stored, windows, sub);
  dialog.onInit();
  dialog.updateRules();
  EXPECT_EQ(dialog.text(CMonitorDialogsDlg::waitEdit), QStringLiteral("700"));
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::boxList).items, QStringList{QStringLiteral("Warning\t#32770\tOK")});
  EXPECT_EQ(dialog.control(CMonitorDialogsDlg::controlList).items, QStringList{QStringLiteral("Yes")});
  // Typed cells survive New, which rebuilds the tables.
  dialog.setText(CMonitorDialogsDlg::boxButtonEdit, QStringLiteral("&Cancel"));
  dialog.setText(CMonitorDialogsDlg::textEdit, QStringLiteral("Save Changes?"));
  dialog.updateRules();
  dialog.onCommand(CMonitorDialogsDlg::newText);
  dialog.updateRules();
  EXPECT_EQ(dialog.text(CMonitorDialogsDlg::textEdit), QStringLiteral("Insert dialog text here"));
  EXPECT_TRUE(dialog.control(CMonitorDialogsDlg::controlList).items.isEmpty()) << "the new text is the current one";
  dialog.onCommand(CMonitorDialogsDlg::newControl);
  dialog.updateRules();
  dialog.setText(CMonitorDialogsDlg::controlEdit, QStringLiteral("&No\n"));
  dialog.updateRules();
  dialog.onCommand(CMonitorDialogsDlg::newBox);
  dialog.onCommand(CMonitorDialogsDlg::deleteBox);
  dialog.setText(CMonitorDialogsDlg::waitEdit, QStringLiteral("100"));
  dialog.onOK();
  const monitorDialogsType& taken = dialog.settings();
  EXPECT_EQ(taken.waitClick, 500) << "typed below 150";
  ASSERT_EQ(taken.dialogs.size(), 1u);
  EXPECT_EQ(taken.dialogs[0].defaultButton, QStringLiteral("Cancel"));
  ASSERT_EQ(taken.texts.size(), 2u);
  EXPECT_EQ(taken.texts[0].text, QStringLiteral("save changes?"));
  EXPECT_EQ(taken.texts[1].controls, QStringList{QStringLiteral("No")});
  EXPECT_EQ(stored, oneBoxOneText()) << "the settings change only where the window stores the copy";
}

TEST(MonitorDialogsDlg, TestShowsTheTextsThePassMet) {
  testsupport::FakeWindowTree windows;
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  windows.add(warning, QStringLiteral("Overwrite the file?"));
  windows.add(warning, QStringLiteral("OK"), QStringLiteral("Button"), 1, {10, 20});
  testsupport::ScriptedSubDialogs sub;
  QString shown;
  sub.steps.push_back([&](dialogs::ControlFields& fields) {
    shown = fields.text(dialogs::CDialogTextDlg::textEdit);
    return dialogs::IDOK;
  });
  CMonitorDialogsDlg dialog(oneBoxOneText(), windows, sub);
  dialog.onInit();
  dialog.onCommand(CMonitorDialogsDlg::testButton);
  EXPECT_EQ(shown, QStringLiteral("Overwrite the file? (Static)\nOK (Button)\n"));
  EXPECT_TRUE(windows.takeEvents().isEmpty()) << "no text matched: nothing clicked";
}

TEST(SearchWindowsDlg, ListsWindowsAndAddsBoxesTextsAndControlsOnce) {
  testsupport::FakeWindowTree windows;
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  windows.add(0, QStringLiteral("Editor"), QStringLiteral("Main"));
  const platform::WindowId panel = windows.add(warning, QStringLiteral("Do you want to &save?"));
  windows.add(panel, QStringLiteral("&Yes"), QStringLiteral("Button"), 6);
  monitorDialogsType settings;
  testsupport::ScriptedSubDialogs sub;
  CSearchWindowsDlg search(settings, windows, sub);
  search.onCommand(CSearchWindowsDlg::addBox);
  search.setText(CSearchWindowsDlg::searchEdit, QStringLiteral("WARN"));
  search.onCommand(CSearchWindowsDlg::searchButton);
  EXPECT_EQ(search.control(CSearchWindowsDlg::windowList).items, QStringList{QStringLiteral("Warning\t#32770")});
  search.control(CSearchWindowsDlg::windowList).current = 0;
  search.onCommand(CSearchWindowsDlg::windowList);
  EXPECT_EQ(windows.takeEvents(), QStringList{QStringLiteral("front Warning")});
  EXPECT_EQ(search.control(CSearchWindowsDlg::textList).items,
            (QStringList{QStringLiteral("Do you want to save?"), QStringLiteral("Yes")}));
  EXPECT_EQ(search.control(CSearchWindowsDlg::controlList).items, QStringList{QStringLiteral("Yes")});
  search.onCommand(CSearchWindowsDlg::addBox);
  search.onCommand(CSearchWindowsDlg::addBox);
  search.control(CSearchWindowsDlg::textList).current = 0;
  search.onCommand(CSearchWindowsDlg::addText);
  search.control(CSearchWindowsDlg::controlList).current = 0;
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
  EXPECT_EQ(settings.texts[0], (MonitorDialogText{QStringLiteral("do you want to save?"), {}, false, {QStringLiteral("Yes")}}));
}

}  // namespace
