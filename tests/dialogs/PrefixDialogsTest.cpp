// The prefix list dialogs without widgets: the entry's refusals, a new
// entry's start, moving entries, the test, `.lst` files and the
// synchronize file, which is written only when the list changed.
#include "ScriptedSubDialogs.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "app/CWException.h"
#include "dialogs/messages/CWaitDlg.h"
#include "dialogs/prefixes/CPrefixListDlg.h"
#include "dialogs/prefixes/CPrefixPropertiesDlg.h"
#include "dialogs/prefixes/PrefixMoves.h"
#include "dialogs/prefixes/PrefixTargets.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;
using testsupport::refusal;
using actions::prefixListType;
using actions::prefixStruct;

// Works the prefix dialogs through their control state alone: a test fills texts, checks and
// selections, calls onInit, updateRules, onCommand or onOK in the order a window would, then reads
// the controls, the created entry or the list. Windows and file prompts that a dialog opens are
// answered by the fixture's sub, whose folders, steps and answers must be queued before the
// command that uses them up. A refused OK is seen through refusal(), which gives an empty text
// when onOK goes through. The dialogs edit their own copy of the entries, and f.list follows only
// on OK.
struct PrefixFixture {
  std::unique_ptr<actions::ActionNode> action = actions::createAction(actionMoveCopyFolder);
  prefixListType list{actions::prefixEntryText2};
  testsupport::ScriptedSubDialogs sub;
  QTemporaryDir folder;

  // From 1 and To at the prefix's length make the range cover exactly the prefix, so AB gets 1 to
  // 2. The type comes from the list, so the entry always fits the list it is put into.
  prefixStruct entry(const QString& prefix, const QString& target) const {
    prefixStruct made(list.entryType);
    made.prefix = prefix;
    made.text = target;
    made.setFrom(QStringLiteral("1"));
    made.setTo(QString::number(prefix.size()));
    made.numberForwards = true;
    made.forward = true;
    return made;
  }
  // Names a file in the temporary folder without creating it; the folder is removed with the
  // fixture.
  QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
};


// Each row gets a fresh fixture and dialog, so no text or choice carries over from the row before.
TEST(PrefixPropertiesDlg, EntryCasesAreCheckedInTheOrderOfTheDialog) {
  struct Case {
    const char* prefix;
    const char* from;
    const char* to;
    bool forward;
    bool left;
    // Handed to the constructor; with it the row with an empty prefix and empty fields is
    // accepted, while without it an empty prefix is refused.
    bool onlyList;
    int source;
    // Matters for source 2 only: empty and 0 are refused with code 1363, 7 is accepted.
    const char* id;
    // An empty text means that OK must accept the row.
    const char* refused;
    int code;
  };
  // From 3 to 5 covers 5 - 3 + 1 = 3 characters, so AB is refused when counting forwards or from
  // the right, and ABC passes. The first row, backwards from the left, accepts AB with the same
  // numbers; the two rows after it change one flag each to show that either is enough.
  const Case cases[] = {
      {"AB", "3", "5", false, true, false, 0, "", "", 0},
      {"AB", "3", "5", true, true, false, 0, "", "Prefix length must be 3 with this choice of from and to fields", 0},
      {"AB", "3", "5", false, false, false, 0, "", "Prefix length must be 3 with this choice of from and to fields", 0},
      {"ABC", "3", "5", true, false, false, 0, "", "", 0},
      {"", "1", "_", false, true, false, 0, "", "Please enter a prefix", 0},
      {"", "", "", false, true, true, 0, "", "", 0},
      {"AB", "0", "5", false, true, false, 0, "", "In field From field please enter a string or a number greater than zero", 0},
      {"AB", "", "", false, true, false, 2, "", "ID must be a positive number", 1363},
      {"AB", "", "", false, true, false, 2, "0", "ID must be a positive number", 1363},
      {"AB", "", "", false, true, false, 2, "7", "", 0},
  };
  for (const Case& c : cases) {
    PrefixFixture f;
    CPrefixPropertiesDlg dialog(*f.action, f.list, nullptr, nullptr, c.onlyList, f.sub);
    dialog.onInit();
    dialog.setText(CPrefixPropertiesDlg::prefixEdit, QString::fromUtf8(c.prefix));
    dialog.setText(fromEdit, QString::fromUtf8(c.from));
    dialog.setText(toEdit, QString::fromUtf8(c.to));
    dialog.control(directionCombo).current = c.forward ? 1 : 0;
    // Both radios are set, so exactly one of the pair is on whatever onInit chose.
    dialog.setChecked(leftRadio, c.left);
    dialog.setChecked(rightRadio, !c.left);
    // The three source radios have consecutive ids starting at fromName; the loop leaves just the
    // row's source checked.
    for (int source = 0; source < 3; ++source) dialog.setChecked(CPrefixPropertiesDlg::fromName + source, source == c.source);
    dialog.setText(CPrefixPropertiesDlg::lookupIdEdit, QString::fromUtf8(c.id));
    // A target is always given, because a missing one has a refusal of its own that would hide the
    // one under test.
    dialog.setText(CPrefixPropertiesDlg::targetText, QStringLiteral("Proofs"));
    // Has to follow the choice of source: it is what enables the ID field, which the next check
    // expects for source 2 only.
    dialog.updateRules();
    EXPECT_EQ(dialog.control(CPrefixPropertiesDlg::lookupIdEdit).enabled, c.source == 2);
    // Starts at 0, the value expected for accepted rows and for refusals without a code.
    int code = 0;
    EXPECT_EQ(refusal([&] { dialog.onOK(); }, &code), QString::fromUtf8(c.refused)) << c.prefix << " " << c.from;
    EXPECT_EQ(code, c.code) << c.prefix;
    // An entry exists exactly when the row expects no refusal; comparing the first character with
    // 0 tests for the empty text.
    EXPECT_EQ(dialog.created().has_value(), *c.refused == 0);
  }
}

TEST(PrefixPropertiesDlg, ANewEntryStartsFromTheDefaultEntryAndATargetIsNeeded) {
  PrefixFixture f;
  f.list.defaultEntry = f.entry(QStringLiteral("DEF"), QStringLiteral("Fallback"));
  // Replaces the 1 set by entry(), so the underscore found in the From field below can only come
  // from the default entry. The prefix DEF is not taken over: the prefix field starts empty.
  f.list.defaultEntry.setFrom(QStringLiteral("_"));
  CPrefixPropertiesDlg dialog(*f.action, f.list, nullptr, nullptr, false, f.sub);
  dialog.onInit();
  EXPECT_EQ(dialog.text(CPrefixPropertiesDlg::prefixEdit), QString());
  EXPECT_EQ(dialog.text(fromEdit), QStringLiteral("_"));
  EXPECT_TRUE(dialog.checked(leftRadio));
  dialog.setText(CPrefixPropertiesDlg::prefixEdit, QStringLiteral("X"));
  // With a prefix typed and the target emptied, the target is the one thing left for OK to refuse.
  dialog.setText(CPrefixPropertiesDlg::targetText, QString());
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QStringLiteral("Please make a selection"));

  // The caption follows the entry type of the list; a number such as 7 gives an empty caption
  // instead of failing.
  prefixListType groups(actions::prefixEntryProjectGroup);
  CPrefixPropertiesDlg group(*f.action, groups, nullptr, nullptr, false, f.sub);
  EXPECT_EQ(prefixKindCaption(groups.entryType), QStringLiteral("Projectgroup"));
  EXPECT_EQ(prefixKindCaption(7), QString());
}

TEST(PrefixTargets, AFolderTargetIsChosenInTheFolderList) {
  PrefixFixture f;
  FlowModel model;
  FolderNode& plates = model.newFolder(QStringLiteral("/srv/plates/"));
  prefixStruct entry(actions::prefixEntryFolder);
  // Answers for two folder windows in order: the null is a cancel, the second picks plates.
  f.sub.folders = {nullptr, &plates};
  EXPECT_FALSE(chooseTarget(*f.action, entry, f.sub)) << "cancelled";
  EXPECT_EQ(entry.folder, nullptr);
  // On success the entry gets both the folder pointer and its id, and the returned label equals
  // what prefixTargetText gives for the changed entry. After a cancel there is no label and the
  // entry keeps its null folder.
  const std::optional<QString> label = chooseTarget(*f.action, entry, f.sub);
  ASSERT_TRUE(label);
  EXPECT_EQ(entry.folder, &plates);
  EXPECT_EQ(entry.prefixFolder, plates.id);
  EXPECT_EQ(*label, prefixTargetText(*f.action, entry));
  // The cancelled call opened the window as well, hence two titles.
  EXPECT_EQ(f.sub.opened, (QStringList{QStringLiteral("Select folder"), QStringLiteral("Select folder")}));
}

TEST(PrefixMoves, ARunAtTheEdgeStaysAndTheOthersMoveWithTheirSelection) {
  std::vector<char> entries{'a', 'b', 'c', 'd'};
  // Deliberately unsorted. Entry a at 0 is already at the top and stays, c moves from 2 to 1 past
  // b, and the selection comes back as 0, 1.
  std::vector<int> selected{2, 0};
  moveSelectedUp(entries, selected);
  EXPECT_EQ(entries, (std::vector<char>{'a', 'c', 'b', 'd'}));
  EXPECT_EQ(selected, (std::vector<int>{0, 1}));
  selected = {3};
  moveSelectedDown(entries, selected);
  EXPECT_EQ(entries, (std::vector<char>{'a', 'c', 'b', 'd'}));
  // Entries a and c move down together past b. The lower one has to go first, c to 2 and then a to
  // 1; otherwise a would only swap places with c. The new selection lists them in that order, 2
  // before 1.
  selected = {0, 1};
  moveSelectedDown(entries, selected);
  EXPECT_EQ(entries, (std::vector<char>{'b', 'a', 'c', 'd'}));
  EXPECT_EQ(selected, (std::vector<int>{2, 1}));
}

TEST(PrefixListDlg, TestsNamesAndKeepsEnableOffForFolderLists) {
  PrefixFixture f;
  f.list.setEntries({f.entry(QStringLiteral("AB"), QStringLiteral("Proofs")), f.entry(QStringLiteral("CD"), QStringLiteral("Plates"))});
  CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
  dialog.onInit();
  dialog.updateRules();
  EXPECT_TRUE(dialog.control(CPrefixListDlg::synchronizeCheck).enabled);
  EXPECT_EQ(dialog.control(CPrefixListDlg::entryList).items.size(), 2);
  // Both entries look at characters 1 to 2, so the name yields CD and finds the second entry.
  // Without a match the message appears in the field that otherwise shows the prefix.
  dialog.setText(CPrefixListDlg::testName, QStringLiteral("CD_page.pdf"));
  dialog.onCommand(CPrefixListDlg::testButton);
  EXPECT_EQ(dialog.text(CPrefixListDlg::matchingPrefix), QStringLiteral("CD"));
  EXPECT_EQ(dialog.text(CPrefixListDlg::matchOutput), QStringLiteral("Plates"));
  dialog.setText(CPrefixListDlg::testName, QStringLiteral("XY_page.pdf"));
  dialog.onCommand(CPrefixListDlg::testButton);
  EXPECT_EQ(dialog.text(CPrefixListDlg::matchingPrefix), QStringLiteral("No matching prefix"));

  // The up button works on the current row, so CD at index 1 changes places with AB.
  dialog.control(CPrefixListDlg::entryList).current = 1;
  dialog.onCommand(CPrefixListDlg::upButton);
  EXPECT_EQ(dialog.entries()[0].prefix, QStringLiteral("CD"));
  EXPECT_EQ(f.list.entries()->at(0).prefix, QStringLiteral("AB")) << "the list changes only with OK";
  dialog.onOK();
  EXPECT_EQ(f.list.entries()->at(0).prefix, QStringLiteral("CD"));

  // A folder list goes through the same onInit and updateRules, so the entry type alone makes the
  // difference to the enabled check above.
  prefixListType folders(actions::prefixEntryFolder);
  CPrefixListDlg folderDialog(*f.action, folders, nullptr, false, f.sub);
  folderDialog.onInit();
  folderDialog.updateRules();
  EXPECT_FALSE(folderDialog.control(CPrefixListDlg::synchronizeCheck).enabled);
}

TEST(PrefixListDlg, ListFilesWrittenByTheDialogReloadEqual) {
  PrefixFixture f;
  f.list.setEntries({f.entry(QStringLiteral("AB"), QStringLiteral("Proofs")), f.entry(QStringLiteral("Ø1"), QStringLiteral("Plates"))});
  CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
  dialog.onInit();
  // One answer for each file prompt: saving gets a name without extension, loading gets the name
  // with .lst. The reload therefore succeeds only if saving added the extension.
  f.sub.scripted.answers = {f.path(QStringLiteral("saved")), f.path(QStringLiteral("saved.lst"))};
  dialog.onCommand(CPrefixListDlg::saveButton);
  // Starts empty, so whatever the second dialog holds afterwards came from the file.
  prefixListType empty(actions::prefixEntryText2);
  CPrefixListDlg other(*f.action, empty, nullptr, false, f.sub);
  other.onInit();
  other.onCommand(CPrefixListDlg::loadButton);
  // Stops the test here if the size is wrong, since the loop below indexes two entries.
  ASSERT_EQ(other.entries().size(), 2u);
  for (std::size_t at = 0; at < 2; ++at) {
    EXPECT_EQ(other.entries()[at].prefix, dialog.entries()[at].prefix);
    EXPECT_EQ(other.entries()[at].text, dialog.entries()[at].text);
    EXPECT_EQ(other.entries()[at].fromText, dialog.entries()[at].fromText);
    EXPECT_EQ(other.entries()[at].numberForwards, dialog.entries()[at].numberForwards);
  }
  f.sub.scripted.answers = {f.path(QStringLiteral("missing.lst"))};
  other.onCommand(CPrefixListDlg::loadButton);
  EXPECT_EQ(f.sub.scripted.messages.last(), QStringLiteral("Could not load list"));
  EXPECT_EQ(other.entries().size(), 2u) << "a file that cannot be opened leaves the list";
}

// The synchronize file lies on a share that stalls (a pipe nobody writes
// yet): it is read on a worker, the wait window opens and the dialog's
// thread goes on; once the other system writes, the list is read. The
// pipe is written at the latest after the deadline, so a dialog that reads
// it itself fails the test instead of hanging it.
TEST(PrefixListDlg, ASynchronizeFileThatStallsIsReadOnAWorkerUnderAWaitWindow) {
  PrefixFixture f;
  const QString file = f.path(QStringLiteral("sync.lst"));
  // Opening a pipe for reading blocks until somebody opens it for writing, which imitates the
  // stalled share.
  ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
  const QByteArray theirs = "AB\tProofs\t1\t2\t1\t0\t0\t0\t0\r\n";
  // Opening for writing in turn waits for a reader. The writer closes at the end of the lambda,
  // which gives the reader its end of file.
  const auto write = [&] {
    QFile writer(file);
    if (writer.open(QIODevice::WriteOnly)) writer.write(theirs);
  };
  f.list.synchronizeList = true;
  f.list.listFile = file;
  std::atomic<bool> writtenByDeadline = false;
  std::binary_semaphore answered{0};
  // Waits up to 20 seconds for the wait window to open. If it does not, this thread records the
  // fact and writes the pipe itself, which frees a dialog stuck in onInit.
  std::jthread deadline([&] {
    if (answered.try_acquire_for(std::chrono::seconds(20))) return;
    writtenByDeadline = true;
    write();
  });
  // Runs when the dialog opens its first window. The semaphore is released before writing so that
  // the deadline thread leaves without writing too.
  f.sub.steps.push_back([&](ControlFields& fields) {
    answered.release();
    write();
    // The cast holds only because the wait window is the first one this dialog opens.
    auto& wait = static_cast<CWaitDlg&>(fields);
    // Events are processed on each try, as Qt delivers what is queued for this thread only then;
    // the step ends once the window has its report.
    EXPECT_TRUE(testsupport::eventually([&] {
      QCoreApplication::processEvents();
      return wait.report().has_value();
    }));
    return IDOK;
  });
  CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
  dialog.onInit();
  // The thread must be finished before its flag is read. When the window opened in time it has
  // already been released, so this does not wait out the 20 seconds.
  deadline.join();
  EXPECT_FALSE(writtenByDeadline) << "the dialog's thread waited for the file";
  EXPECT_EQ(f.sub.opened, QStringList{QStringLiteral("Prefix")});
  ASSERT_EQ(dialog.entries().size(), 1u);
  EXPECT_EQ(dialog.entries().front().prefix, QStringLiteral("AB"));
}

TEST(PrefixListDlg, TheSynchronizeFileIsWrittenOnlyWhenTheListChanged) {
  PrefixFixture f;
  const QString file = f.path(QStringLiteral("sync.lst"));
  // Written by the other system, with its own line ends.
  const QByteArray theirs = "AB\tProofs\t1\t2\t1\t0\t0\t0\t0\r\n";
  testsupport::writeFile(file, theirs);
  // With the switch on and a file named, onInit takes the entries from that file, which is why a
  // list without entries shows one below.
  f.list.synchronizeList = true;
  f.list.listFile = file;
  {
    CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
    dialog.onInit();
    ASSERT_EQ(dialog.entries().size(), 1u);
    dialog.onOK();
    EXPECT_EQ(testsupport::readFile(file), theirs) << "unchanged: not rewritten";
  }
  {
    CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
    dialog.onInit();
    // Delete works on the current row. Removing the sole entry leaves an empty list, which is
    // written as a file of zero bytes.
    dialog.control(CPrefixListDlg::entryList).current = 0;
    dialog.onCommand(CPrefixListDlg::deleteButton);
    dialog.onOK();
    EXPECT_EQ(testsupport::readFile(file), QByteArray()) << "changed: written";
  }
  // A file that cannot be read is not replaced unasked.
  QFile::remove(file);
  // A folder now takes the file's place, so the path exists but cannot be read as a file. The file
  // had to be removed first for the folder to be made.
  ASSERT_TRUE(QDir().mkpath(file));
  f.list.setEntries({f.entry(QStringLiteral("CD"), QStringLiteral("Plates"))});
  CPrefixListDlg dialog(*f.action, f.list, nullptr, false, f.sub);
  // Cleared so that the checks below count just what this dialog reports.
  f.sub.scripted.messages.clear();
  dialog.onInit();
  EXPECT_EQ(f.sub.scripted.messages,
            QStringList{QStringLiteral("Could not load prefix list - you will be asked before the file is overwritten")});
  dialog.onOK();
  EXPECT_EQ(f.sub.scripted.messages.size(), 1) << "unchanged: neither asked nor written";
  // Synchronize switched on with no file name is refused, whatever the list holds.
  dialog.setChecked(CPrefixListDlg::synchronizeCheck, true);
  dialog.setText(CPrefixListDlg::synchronizeFile, QString());
  EXPECT_EQ(refusal([&] { dialog.onOK(); }), QStringLiteral("You must browse for a prefix list if synchronize is enabled"));
}

}  // namespace
