// The dialog monitor's pass on a window tree of the test's own: which texts
// match (folded on both sides, "All", the later record), which windows are
// clicked (controls, else the default button) with their waits, and a
// command that runs once per appearance of its dialog.
#include "engine/watch/DetachedCommands.h"
#include "engine/watch/DialogMonitor.h"
#include "platform/Spawn.h"
#include "support/FakeWindowTree.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using platform::WindowId;
using testsupport::FakeWindowTree;

// A dialog "Warning" of class "#32770" with a question, a nested panel and three buttons.
struct SaveDialog {
  // Members are initialised in the order of declaration: the tree must exist before the add()
  // calls below fill it, and a parent window before its children, which are added under its id.
  // The monitor's callback captures this, so it writes to the commands of the very object built
  // here.
  FakeWindowTree tree;
  WindowId dialog = tree.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  // Folding drops the "&" and the line break, puts no space in their place and ignores case, so
  // this text is compared as "do you want tosave changes?".
  WindowId question = tree.add(dialog, QStringLiteral("Do you want to\r\nsave &Changes?"));
  WindowId panel = tree.add(dialog, QString(), QStringLiteral("Panel"));
  WindowId yes = tree.add(panel, QStringLiteral("&Yes"), QStringLiteral("Button"), 6, {100, 200});
  WindowId no = tree.add(panel, QStringLiteral("&No"), QStringLiteral("Button"), 7, {200, 200});
  WindowId cancel = tree.add(dialog, QStringLiteral("Cancel"), QStringLiteral("Button"), 2, {300, 200});
  QStringList commands;
  DialogMonitor monitor{tree, [this](const QString& line) { commands << line; }};

  // The waits are not set here, so the 200 and 500 in the expected events are values this test
  // does not choose.
  static monitorDialogsType settings(std::vector<MonitorDialogText> texts, const QString& defaultButton = {}) {
    monitorDialogsType s;
    s.enable = true;
    s.dialogs = {{QStringLiteral("#32770"), QStringLiteral("Warning"), defaultButton}};
    s.texts = std::move(texts);
    return s;
  }
};

TEST(DialogMonitor, MatchesFoldedTextsAndClicksTheControlsOfTheLaterRecord) {
  struct Case {
    const char* name;
    std::vector<MonitorDialogText> texts;
    QString defaultButton;
    QStringList events;
  };
  // A click lands 3 past the button's position on both axes: Yes was added at 100,200 and is
  // clicked at 103,203.
  const QStringList clickYes{"front Warning", "wait 200", "wait 500", "click 103,203", "wait 500"};
  const QStringList clickCancel{"front Warning", "wait 200", "wait 500", "click 303,203", "wait 500"};
  // A record lists its text, command, whole-text flag and controls. In the second row the flag is
  // set and "save changes" is only part of the folded question, so even the default button stays
  // unclicked. In the last row Cancel is clicked before Yes, although the record names Yes first.
  const Case cases[] = {
      {"contains, controls in capitals", {{"save changes", {}, false, {"Yes"}}}, {}, clickYes},
      {"all needs the whole text", {{"save changes", {}, true, {"Yes"}}}, "Cancel", {}},
      {"all with the whole folded text", {{"do you want tosave changes?", {}, true, {"YES"}}}, {}, clickYes},
      {"the later record wins", {{"save", {}, false, {"Yes"}}, {"changes", {}, false, {"No"}}}, {},
       {"front Warning", "wait 200", "wait 500", "click 203,203", "wait 500"}},
      {"no control found: the default button", {{"save changes", {}, false, {"Maybe"}}}, "CANCEL", clickCancel},
      {"no text matched: nothing, default button or not", {{"print", {}, false, {"Yes"}}}, "Cancel", {}},
      {"two controls, each with its wait", {{"changes", {}, false, {"Yes", "Cancel"}}}, {},
       {"front Warning", "wait 200", "wait 500", "click 303,203", "wait 500", "click 103,203", "wait 500"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SaveDialog d;
    // The result is 1 even in the rows where no text matches, so it does not tell whether anything
    // was clicked.
    EXPECT_EQ(d.monitor.collectTexts(SaveDialog::settings(c.texts, c.defaultButton)), 1);
    EXPECT_EQ(d.tree.takeEvents(), c.events);
  }
}

TEST(DialogMonitor, AMatchEndsTheTextScanAndTheListShowsWhatWasSeen) {
  SaveDialog d;
  // The button texts lie deeper than the question: once the question matched they are not read.
  QStringList seen;
  monitorDialogsType settings = SaveDialog::settings({{"changes", {}, false, {}}});
  settings.waitClick = 0;
  d.monitor.collectTexts(settings, &seen);
  EXPECT_EQ(seen, QStringList{QStringLiteral("Do you want to\r\nsave &Changes? (Static)\r\n")});
  settings.texts = {{"nothing here", {}, false, {}}};
  seen.clear();
  d.monitor.collectTexts(settings, &seen);
  // With no match the scan reads on, level by level: Cancel, a direct child of the dialog, comes
  // before the buttons inside the panel. The panel has an empty text and is not listed. Entries
  // keep the raw text, unfolded, followed by the class.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("Do you want to\r\nsave &Changes? (Static)\r\n"),
                               QStringLiteral("Cancel (Button)\r\n"), QStringLiteral("&Yes (Button)\r\n"),
                               QStringLiteral("&No (Button)\r\n")}));
}

TEST(DialogMonitor, ACommandRunsOncePerAppearanceOfItsDialog) {
  SaveDialog d;
  const monitorDialogsType settings = SaveDialog::settings({{"changes", "/usr/bin/notify-operator -x", false, {}}});
  d.monitor.collectTexts(settings);
  d.monitor.collectTexts(settings);
  EXPECT_EQ(d.commands, QStringList{QStringLiteral("/usr/bin/notify-operator -x")}) << "not again while it stays open";
  // Only the question goes and the dialog window stays, so an appearance is counted by the
  // matching text, not by the window.
  d.tree.remove(d.question);
  d.monitor.collectTexts(settings);
  // The new window has another wording but still contains "changes", so the same record matches
  // and its command runs a second time.
  d.tree.add(d.dialog, QStringLiteral("Save changes?"));
  d.monitor.collectTexts(settings);
  EXPECT_EQ(d.commands.size(), 2) << "the text came back";
  d.monitor.collectTexts(SaveDialog::settings({}));
  EXPECT_EQ(d.commands.size(), 2);
}

TEST(DetachedCommands, StartWithTheirArgumentsAndAreEndedPastTheLimit) {
  testsupport::ProgramFolder folder;
  const QString marker = folder.file(QStringLiteral("ran"));
  DetachedCommands commands(std::chrono::milliseconds(200));
  commands.start(QStringLiteral("/usr/bin/touch ") + marker);
  commands.start(QStringLiteral("/bin/sleep 60"));
  EXPECT_TRUE(testsupport::eventually([&] { return QFile::exists(marker); }));
  // Each try reaps before it counts. The sleep would last 60 seconds, so a count of 0 within the
  // wait means that the 200 ms limit ended it.
  EXPECT_TRUE(testsupport::eventually([&] {
    commands.reap();
    return commands.running() == 0;
  })) << "touch ended and sleep was ended at its limit";
  // A hand-edited blank command line names no program: nothing starts.
  commands.start(QStringLiteral("  "));
  EXPECT_EQ(commands.running(), 0u);
  EXPECT_EQ(startCommandLine(QString()), nullptr);
}

}  // namespace
