/*
 * Checks the lists of item codes and status codes, from storing and looking up entries to their
 * files on disk, and then the package receipts. The list tests build a SampleFlow, wrap its model
 * in an owner through which project ids are found, and give both to the list. Most of them fix the
 * clock first, because stored times and expiry depend on it and the files are compared byte for
 * byte. Saving skips a list that has not changed, so tests that write a loaded list again first
 * mark it as changed.
 */
#include "model/SampleFlow.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/FileQueues.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/files/StoredItemCodes.h"
#include "model/flow/FlowItemCodeOwner.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Entries stored without a time of their own get this value, which is why 1700000000 stands in the
// expected file lines.
std::int64_t fixedNow() { return 1'700'000'000; }

struct ClockFixture {
  // The clock is set for the whole list code and not per list, so the destructor takes the fixed
  // one out again before the next test.
  ClockFixture() { setStoredItemCodesClock(&fixedNow); }
  ~ClockFixture() { setStoredItemCodesClock(nullptr); }
};

QByteArray userLog(const testsupport::ProgramFolder& folder) {
  // The logs are closed before the file is read, so the result does not depend on text an open log
  // still holds back.
  Logs::instance().close();
  return testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
}

ProjectType& addProject(FlowModel& model, const QString& code, int id) {
  auto project = std::make_unique<ProjectType>();
  project->filename_text = code;
  project->id = id;
  model.projects.push_back(std::move(project));
  // The model holds the project by pointer, so the reference stays good when more projects are
  // added.
  return *model.projects.back();
}

class WaitingAction : public TestAction {
 public:
  WaitingAction() : TestAction(actionMoveCopyFolder, false) {}
  // Status 12 is the one awaited; the activation test sends 11 first to show that another status
  // releases nothing.
  bool waitsForInternalStatus(int statusId) const override { return statusId == 12; }
};

}  // namespace

TEST(StoredItemCodes, UniqueItemCodesReplaceOtherProjectsButKeepTheSameOne) {
  ClockFixture clock;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  storedItemCodesType list(storedItemCodesType::itemCodes, owner);
  // With this set, an item code may stand in the list once, whatever its project: storing I1 for
  // P2 pushes out the entry of P1.
  list.itemCodeUnique = true;
  itemCodeEntry* first = list.store(QStringLiteral("I1"), QStringLiteral("P1"));
  first->setMeta(3, QStringLiteral("kept"));
  // Both codes are compared without case, so i1 with p1 is the entry already there and the same
  // pointer comes back.
  EXPECT_EQ(list.store(QStringLiteral("i1"), QStringLiteral("p1")), first);
  EXPECT_EQ(list.size(), 1u);
  itemCodeEntry* second = list.store(QStringLiteral("I1"), QStringLiteral("P2"));
  EXPECT_NE(second, first);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.entryAt(0).projectCode, QStringLiteral("P2"));

  storedItemCodesType status(storedItemCodesType::statusCodes, owner);
  status.store(QStringLiteral("I1"), QStringLiteral("P1"));
  status.store(QStringLiteral("I1"), QStringLiteral("P2"));
  EXPECT_EQ(status.size(), 2u);  // the status list always keys on the project code
}

TEST(StoredItemCodes, SortedSearchLookupAndRename) {
  ClockFixture clock;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  addProject(s.model, QStringLiteral("P1"), 41);
  storedItemCodesType list(storedItemCodesType::itemCodes, owner);
  for (const char* item : {"c", "A", "b"}) list.store(QString::fromLatin1(item), QStringLiteral("P1"));
  // The entries went in as c, A, b and stand as A, b, c, because the order ignores case.
  EXPECT_EQ(list.entryAt(0).itemCode, QStringLiteral("A"));
  EXPECT_EQ(list.entryAt(1).itemCode, QStringLiteral("b"));
  // The id was not given to store; it was found in the model through the project code.
  EXPECT_EQ(list.entryAt(0).projectId, 41);
  const QString p1 = QStringLiteral("P1");
  EXPECT_TRUE(list.find(QStringLiteral("B"), &p1));
  // The whole code must match: b is in the list, but bb does not find it.
  EXPECT_FALSE(list.find(QStringLiteral("bb"), nullptr));
  EXPECT_EQ(list.lookup(QStringLiteral("zz"), QString(), true), nullptr);  // no project code: nothing made
  EXPECT_NE(list.lookup(QStringLiteral("zz"), QStringLiteral("P9"), true), nullptr);
  // No project of the model has the code P9, so the entry keeps -1 as its project id.
  EXPECT_EQ(list.lookup(QStringLiteral("zz"), QStringLiteral("P9"), false)->projectId, -1);
  // Completes the beginning of an item code to a stored one. Unlike find, it compares the item
  // code with case, so Z does not find zz.
  EXPECT_EQ(list.findFullItemCode(QStringLiteral("z"), QStringLiteral("P9")), QStringLiteral("zz"));
  EXPECT_FALSE(list.findFullItemCode(QStringLiteral("Z"), QStringLiteral("P9")));
  EXPECT_EQ(list.count(QStringLiteral("p1")), 3);

  list.lookup(QStringLiteral("A"), p1, false)->setMeta(1, QStringLiteral("from A"));
  itemCodeEntry* b = list.lookup(QStringLiteral("b"), p1, false);
  b->setMeta(1, QStringLiteral("from b"));
  b->setMeta(2, QStringLiteral("only b"));
  // The new code already exists as b, so the two entries become one. Where both have a field, the
  // renamed entry wins: field 1 becomes "from A". Field 2, which only b had, is kept.
  EXPECT_TRUE(list.changeItemCode(QStringLiteral("A"), p1, QStringLiteral("B"), nullptr, false));
  ASSERT_EQ(list.count(p1), 2);  // merged into one
  // The entry is looked up again because one of the two pointers' entries is gone after the merge.
  const itemCodeEntry* merged = list.lookup(QStringLiteral("B"), p1, false);
  EXPECT_EQ(merged->getMeta(1), QStringLiteral("from A"));
  EXPECT_EQ(merged->getMeta(2), QStringLiteral("only b"));
  // There is nothing to rename, so the result is false, but the last argument asks for an entry
  // under the new code all the same.
  EXPECT_FALSE(list.changeItemCode(QStringLiteral("none"), p1, QStringLiteral("new"), nullptr, true));
  EXPECT_NE(list.lookup(QStringLiteral("new"), p1, false), nullptr);
}

TEST(StoredItemCodes, MetadataKeepsTheColumnsIntact) {
  itemCodeEntry entry;
  entry.setMeta(5, QStringLiteral("a\tb\nc"));
  // Tab and line feed separate the columns and lines of the file, so inside a value they become
  // spaces; otherwise one value would be read back as several fields.
  EXPECT_EQ(entry.getMeta(5), QStringLiteral("a b c"));
  entry.setMeta(5, QStringLiteral("new"));
  // Setting a field again replaces its text and adds no second pair.
  EXPECT_EQ(entry.metadata.size(), 1u);
  // Field 128 answers "0" though it was not set, while another unset field such as 6 has no value
  // at all.
  EXPECT_EQ(entry.getMeta(128), QStringLiteral("0"));
  EXPECT_FALSE(entry.getMeta(6));
  entry.removeMeta(5);
  EXPECT_FALSE(entry.getMeta(5));
}

TEST(StoredItemCodes, FilesRoundTripExactly) {
  testsupport::ProgramFolder folder;
  ClockFixture clock;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  const QString db = folder.path() + QStringLiteral("/");
  storedItemCodesType items(storedItemCodesType::itemCodes, owner);
  itemCodeEntry* entry = items.store(QStringLiteral("Ä1"), QStringLiteral("P1"));
  entry->setMeta(3, QStringLiteral("three"));
  // An empty text is still a field: it is written as the number 1 followed by an empty column.
  entry->setMeta(1, QString());
  items.store(QStringLiteral("B2"), QString());
  // With the two fields above this makes 62 pairs, so the line has 4 + 2 * 62 = 128 columns. They
  // stay in the order they were set, not in order of number.
  for (int i = 0; i < 60; ++i) entry->setMeta(100 + i, QString::number(i));  // past 99 fields
  storedItemCodesType statuses(storedItemCodesType::statusCodes, owner);
  itemCodeEntry* status = statuses.store(QStringLiteral("I1"), QStringLiteral("P1"));
  // The ids run from -3 to 116, so negative ids must survive the round trip too.
  for (int i = 0; i < 120; ++i) status->statusIds.push_back(i - 3);
  // The second folder receives a copy of the file, below its own subfolder "DB files".
  ASSERT_TRUE(items.save(db, db + QStringLiteral("backup/")));
  ASSERT_TRUE(statuses.save(db));
  EXPECT_TRUE(items.save(db));  // unchanged lists are skipped
  const QByteArray itemBytes = testsupport::readFile(db + QStringLiteral("itemCodes.dat"));
  const QByteArray statusBytes = testsupport::readFile(db + QStringLiteral("storedStatusCodes.dat"));
  EXPECT_EQ(testsupport::readFile(db + QStringLiteral("backup/DB files/itemCodes.dat")), itemBytes);
  // The first line is the number of entries in six digits and ends in CR LF; the entry lines end
  // in LF alone. Their columns are item code, project code, project id and time, then the pairs.
  // B2 has no project code, and P1 is not in the model, so both ids are -1.
  EXPECT_TRUE(itemBytes.startsWith("000002\r\nB2\t\t-1\t1700000000\nÄ1\tP1\t-1\t1700000000\t3\tthree\t1\t\t100\t0"))
      << itemBytes.left(80).toStdString();

  storedItemCodesType items2(storedItemCodesType::itemCodes, owner);
  storedItemCodesType statuses2(storedItemCodesType::statusCodes, owner);
  ASSERT_TRUE(items2.load(db));
  ASSERT_TRUE(statuses2.load(db));
  EXPECT_EQ(statuses2.entryAt(0).statusIds.size(), 120u);
  // A freshly loaded list counts as unchanged, and save would write no file into the new folder.
  // Storing and deleting an entry leaves the content as it was but the mark set.
  items2.store(QStringLiteral("tmp"), QStringLiteral("x"));  // mark changed, then remove again
  items2.deleteAllEntriesWPC(QStringLiteral("x"));
  statuses2.store(QStringLiteral("tmp"), QStringLiteral("x"));
  statuses2.deleteAllEntriesWPC(QStringLiteral("x"));
  const QString again = db + QStringLiteral("again/");
  QDir().mkpath(again);
  ASSERT_TRUE(items2.save(again));
  ASSERT_TRUE(statuses2.save(again));
  EXPECT_EQ(testsupport::readFile(again + QStringLiteral("itemCodes.dat")), itemBytes);
  EXPECT_EQ(testsupport::readFile(again + QStringLiteral("storedStatusCodes.dat")), statusBytes);
}

TEST(StoredItemCodes, TheFileListsEntriesInKeyOrderWhateverOrderTheyCameIn) {
  testsupport::ProgramFolder folder;
  ClockFixture clock;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  const QString db = folder.path() + QStringLiteral("/");
  storedItemCodesType items(storedItemCodesType::itemCodes, owner);
  // Only A-Z fold ("_" sorts between them and a-z), digits compare as
  // text, an item code of several projects is ordered by project code.
  for (const char* item : {"b", "aZ", "\xC3\x84" "1", "bb", "A", "10", "a_", "9"}) {
    items.store(QString::fromUtf8(item), QStringLiteral("P1"));
  }
  items.store(QStringLiteral("B"), QStringLiteral("P2"));
  items.store(QStringLiteral("b"), QStringLiteral("p1"));  // the same entry
  // The entry aZ is found without case and must move from among the letters to the very front,
  // since its key is now 0.
  EXPECT_TRUE(items.changeItemCode(QStringLiteral("AZ"), QStringLiteral("p1"), QStringLiteral("0"), nullptr, false));
  ASSERT_TRUE(items.save(db));
  // Eight entries come from the loop and one from B with P2, so the count is 9. 10 stands before 9
  // because text is compared, and b of P1 before B of P2 because only the project code tells them
  // apart.
  const QByteArray expected = "000009\r\n"
                              "0\tP1\t-1\t1700000000\n10\tP1\t-1\t1700000000\n9\tP1\t-1\t1700000000\n"
                              "A\tP1\t-1\t1700000000\na_\tP1\t-1\t1700000000\nb\tP1\t-1\t1700000000\n"
                              "B\tP2\t-1\t1700000000\nbb\tP1\t-1\t1700000000\n\xC3\x84" "1\tP1\t-1\t1700000000\n";
  const QByteArray written = testsupport::readFile(db + QStringLiteral("itemCodes.dat"));
  EXPECT_EQ(written, expected);

  // A file edited into another order is read back into key order.
  QList<QByteArray> lines = written.split('\n');
  // The text ends in a line feed, so the split leaves an empty last piece; kept, it would become
  // an empty line at the top after the reversal.
  lines.removeLast();
  // The header keeps its CR after the split, so adding "\n" below restores its CR LF.
  const QByteArray header = lines.takeFirst();
  std::reverse(lines.begin(), lines.end());
  const QString edited = db + QStringLiteral("edited/");
  testsupport::writeFile(edited + QStringLiteral("itemCodes.dat"), header + "\n" + lines.join('\n') + "\n");
  storedItemCodesType reread(storedItemCodesType::itemCodes, owner);
  ASSERT_TRUE(reread.load(edited));
  // Without the mark the save could be skipped, and the file compared below would be the edited
  // one.
  reread.markChanged();
  ASSERT_TRUE(reread.save(edited));
  EXPECT_EQ(testsupport::readFile(edited + QStringLiteral("itemCodes.dat")), expected);
}

namespace {

// "item/project id time: status ids" or "...: id=text" per metadata pair.
QString dump(const itemCodeEntry& entry) {
  QString text =
      QStringLiteral("%1/%2 %3 %4:").arg(entry.itemCode, entry.projectCode).arg(entry.projectId).arg(entry.time);
  for (const int status : entry.statusIds) text += QStringLiteral(" %1").arg(status);
  // A pair holds the text first and the field number second; the dump turns them round.
  for (const auto& [value, id] : entry.metadata) text += QStringLiteral(" %1=%2").arg(id).arg(value);
  return text;
}

}  // namespace

TEST(StoredItemCodes, EditedFilesKeepWhatIsSoundAndLogWhatIsDropped) {
  using Kind = storedItemCodesType::Kind;
  constexpr Kind items = storedItemCodesType::itemCodes;
  constexpr Kind statuses = storedItemCodesType::statusCodes;
  // Longer lines than the 99 fields the format was once read with.
  QByteArray manyPairs = "M\tP\t-1\t1700000000";
  QString manyPairsDump = QStringLiteral("M/P -1 1700000000:");
  // These 120 pairs make a line of 244 columns, far past the old limit.
  for (int i = 0; i < 120; ++i) {
    manyPairs += "\t" + QByteArray::number(i) + "\tv" + QByteArray::number(i);
    manyPairsDump += QStringLiteral(" %1=v%1").arg(i);
  }
  QByteArray manyIds = "S\tP\t-1\t1700000000";
  QString manyIdsDump = QStringLiteral("S/P -1 1700000000:");
  for (int i = 0; i < 200; ++i) {
    manyIds += "\t" + QByteArray::number(i - 5);
    manyIdsDump += QStringLiteral(" %1").arg(i - 5);
  }
  // The entries are dumps in list order, and each logged text must occur somewhere in the user
  // log. Lines in the messages are counted from 1 after the header.
  struct Case {
    const char* title;
    Kind kind;
    QByteArray lines;
    QStringList entries;
    QStringList logged;  // empty: nothing in the user log
  };
  // Damage costs as little as possible: a bad pair or id is dropped and the rest of its line is
  // kept. The time 1668464000 is exactly 365 days, or 31536000 seconds, before the fixed clock.
  // Loading leaves out an entry of that age, while validate keeps it.
  const Case cases[] = {
      {"a line of fewer than four fields is dropped", items, "short\tline\nA\tP\t-1\t1700000000\t1\tone\n",
       {"A/P -1 1700000000: 1=one"}, {"line 1 has 2 fields, at least 4 are needed; line dropped: short\tline"}},
      {"metadata beyond the old field limit are kept", items, manyPairs + "\n", {manyPairsDump}, {}},
      {"status ids beyond the old field limit are kept", statuses, manyIds + "\n", {manyIdsDump}, {}},
      {"a field number without its text is dropped", items, "A\tP\t-1\t1700000000\t2\ttwo\t9\n",
       {"A/P -1 1700000000: 2=two"}, {"line 1 ends in a field number without its text; the number 9 is dropped"}},
      {"a field given twice keeps the later value", items, "A\tP\t-1\t1700000000\t2\tx\t2\ty\n",
       {"A/P -1 1700000000: 2=y"}, {"line 1 holds field 2 twice"}},
      {"a field number that is not a number drops its field", items, "A\tP\t-1\t1700000000\tx\tlost\t3\tkept\n",
       {"A/P -1 1700000000: 3=kept"}, {"holds the field number x, which is not a number"}},
      {"a status id that is not a number is dropped", statuses, "S\tP\t-1\t1700000000\t4\tfour\t5\n",
       {"S/P -1 1700000000: 4 5"}, {"holds the status id four, which is not a number"}},
      {"a status id listed twice is kept once", statuses, "S\tP\t-1\t1700000000\t4\t4\n",
       {"S/P -1 1700000000: 4"}, {}},
      {"an item listed twice is merged", items, "B\tP\t-1\t1700000000\t1\tone\nB\tp\t-1\t1700000000\t3\tthree\n",
       {"B/P -1 1700000000: 1=one 3=three"}, {"item code B with project code p is listed twice; the lines are merged"}},
      {"statuses of an item listed twice are merged", statuses, "S\tP\t-1\t1700000000\t4\nS\tP\t-1\t1700000000\t5\t4\n",
       {"S/P -1 1700000000: 4 5"}, {"listed twice"}},
      {"lines out of order are put in order", items, "B\tP\t-1\t1700000000\nA\tP\t-1\t1700000000\n",
       {"A/P -1 1700000000:", "B/P -1 1700000000:"}, {}},
      {"a time that is not a number keeps the entry as stored now", items, "T\tP\t-1\tsoon\t1\tx\n",
       {"T/P -1 1700000000: 1=x"}, {"line 1 has no valid time (soon); the entry is kept as stored now"}},
      {"a project id that is not a number is found by its code", items, "I\tP\tabc\t1700000000\n",
       {"I/P -1 1700000000:"}, {"line 1 has no valid project id (abc)"}},
      {"an expired entry is left out without complaint", items, "old\tP\t-1\t1668464000\t1\tx\n", {}, {}},
      {"an empty list", statuses, "", {}, {}},
  };
  for (const Case& c : cases) {
    // Each case has a program folder of its own, so its user log holds no messages of the case
    // before.
    testsupport::ProgramFolder folder;
    ClockFixture clock;
    SampleFlow s;
    FlowItemCodeOwner owner{s.model};
    const QString db = folder.path() + QStringLiteral("/");
    storedItemCodesType list(c.kind, owner);
    const QString file =
        db + (c.kind == items ? QStringLiteral("itemCodes.dat") : QStringLiteral("storedStatusCodes.dat"));
    // The count is 1 in every case, even where two lines or none follow: the lines are read as
    // they are found, not as the header counts them.
    testsupport::writeFile(file, "000001\r\n" + c.lines);
    ASSERT_TRUE(list.load(db)) << c.title;
    QStringList entries;
    for (std::size_t i = 0; i < list.size(); ++i) entries << dump(list.entryAt(i));
    EXPECT_EQ(entries, c.entries) << c.title;
    const QByteArray log = userLog(folder);
    for (const QString& line : c.logged) {
      EXPECT_TRUE(log.contains(line.toUtf8())) << c.title << ": " << log.toStdString();
    }
    // Silence is checked as well: order, repeated status ids and expiry are put right without a
    // message.
    if (c.logged.isEmpty()) {
      EXPECT_TRUE(log.isEmpty()) << c.title << ": " << log.toStdString();
    }
  }

  testsupport::ProgramFolder folder;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  // No list yet (a first start): nothing was lost, so nothing is said.
  storedItemCodesType missing(statuses, owner);
  EXPECT_TRUE(missing.load(folder.path() + QStringLiteral("/nowhere/")));
  EXPECT_EQ(missing.size(), 0u);
  EXPECT_TRUE(userLog(folder).isEmpty()) << userLog(folder).toStdString();
  // A list that cannot be read is named.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("unreadable/storedStatusCodes.dat")));
  // A directory with the name of the list exists but cannot be opened as a file. That is a
  // failure, unlike the missing file above, which loads as an empty list.
  EXPECT_FALSE(missing.load(folder.path() + QStringLiteral("/unreadable/")));
  EXPECT_TRUE(userLog(folder).contains("Could not open file with itemcodes (storedStatusCodes.dat)"))
      << userLog(folder).toStdString();
}

TEST(StoredItemCodes, ValidateDropsExpiredAndVanishedProjects) {
  ClockFixture clock;
  SampleFlow s;
  FlowItemCodeOwner owner{s.model};
  addProject(s.model, QStringLiteral("P1"), 41);
  storedItemCodesType list(storedItemCodesType::itemCodes, owner);
  list.store(QStringLiteral("exact"), QStringLiteral("P1"), 41, fixedNow() - 365 * 86400, false);
  list.store(QStringLiteral("older"), QStringLiteral("P1"), 41, fixedNow() - 366 * 86400, false);
  // P2 is not yet in the model and the entry has no id. Once the project is added below, validate
  // finds it by its code and fills in 42.
  list.store(QStringLiteral("pending"), QStringLiteral("P2"), -1, fixedNow(), false);
  // The time is fresh, but the entry has an id that no project has any more, so it is dropped.
  list.store(QStringLiteral("vanished"), QStringLiteral("P3"), 77, fixedNow(), false);  // id -> no project
  addProject(s.model, QStringLiteral("P2"), 42);
  list.validate();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list.entryAt(0).itemCode, QStringLiteral("exact"));  // as old as the limit: kept
  EXPECT_EQ(list.entryAt(1).projectId, 42);
}

TEST(StoredItemCodes, ActivateWaitingReleasesFilesOnce) {
  ClockFixture clock;
  SampleFlow s;
  int wakes = 0;
  int hookCalls = 0;
  s.model.fileQueueWakes().set(FileQueue::performAction, [&] { ++wakes; });
  storedItemCodesType& list = s.model.statusCodeList();
  list.setWaitingFilesActivation([&](const QString&, const QString&, int) { ++hookCalls; });
  FolderNode& in = s.folder(QStringLiteral("/hot/in/"));
  templateType& node = s.templateNode(in, s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
  // The file's template is the parent of this action, so the release has to look at the actions
  // below the template to learn what the file waits for.
  addFlowNode(node, std::make_unique<WaitingAction>());
  ActiveFiles& active = s.model.activeFiles();
  auto lock = active.lock();
  auto make = [&](const char* item) -> File& {
    auto file = std::make_unique<File>();
    file->setFileTemplate(&node);
    file->itemCode = QString::fromLatin1(item);
    // The project code differs in case from the P1 used below and must still match; only the item
    // code is compared with case.
    file->projectCode = QStringLiteral("p1");
    file->waitType = waitInternalStatus;
    file->setState(fileWaiting);
    return active.append(std::move(file));
  };
  File& waiting = make("I1");
  File& otherItem = make("i1");  // item codes compare with case
  // The lock covers both appends and is given back before the statuses arrive.
  unlockActiveFiles(lock);

  list.activateWaiting(QStringLiteral("I1"), QStringLiteral("P1"), 11);
  EXPECT_EQ(waiting.state(), fileWaiting);
  list.activateWaiting(QStringLiteral("I1"), QStringLiteral("P1"), 12);
  EXPECT_EQ(waiting.state(), fileReady);
  EXPECT_EQ(waiting.waitType, waitNone);
  EXPECT_EQ(otherItem.state(), fileWaiting);
  EXPECT_EQ(wakes, 1);
  // The hook was called for status 11 as well, although no file was waiting for it; the wake came
  // only with the release.
  EXPECT_EQ(hookCalls, 2);
  waiting.setState(fileWaiting);
  list.activateWaiting(QStringLiteral("I1"), QStringLiteral("P1"), 12);  // already recorded: nothing
  EXPECT_EQ(waiting.state(), fileWaiting);
  EXPECT_EQ(hookCalls, 2);

  lock = active.lock();
  active.takeAll();
  unlockActiveFiles(lock);
  // The model is declared before the counters and outlives them, so the wake must not keep its
  // reference to one.
  s.model.fileQueueWakes().set(FileQueue::performAction, {});
}

TEST(PackageReceipts, AcknowledgeUntilConfirmedAndRoundTrip) {
  testsupport::ProgramFolder folder;
  const QString db = folder.path() + QStringLiteral("/");
  packageReceiptsType receipts;
  EXPECT_FALSE(receipts.add(QStringLiteral("pkg-1")));
  // The result tells whether the id was known already, compared without case; no second entry is
  // made.
  EXPECT_TRUE(receipts.add(QStringLiteral("PKG-1")));  // a second copy is recognised
  EXPECT_FALSE(receipts.add(QStringLiteral("pkg-2") + QString(200, QLatin1Char('x'))));
  QString text;
  // Writing also marks the receipts with the id of the message that carries them, here out-1. They
  // are written last added first, though the list itself keeps the order of arrival.
  receipts.writeXML(text, QStringLiteral("out-1"));
  EXPECT_TRUE(text.startsWith(QStringLiteral("<packagereceipts>\n<packagereceipt packageid=\"pkg-2xxx")));
  EXPECT_TRUE(text.endsWith(QStringLiteral("\"/><packagereceipt packageid=\"pkg-1\"/></packagereceipts>\n")));
  // No receipt has this mark, so none is removed.
  receipts.removeConfirmed(QStringLiteral("nothing"));
  EXPECT_EQ(receipts.entries().size(), 2u);
  EXPECT_FALSE(receipts.add(QStringLiteral("pkg-3")));
  text.clear();
  receipts.writeXML(text, QStringLiteral("out-2"));  // the unconfirmed ones travel again
  EXPECT_EQ(text.count(QStringLiteral("<packagereceipt ")), 3);
  // Receipts go only when the message that last carried them is confirmed. All three now have the
  // mark out-2, so a late answer to out-1 changes nothing.
  receipts.removeConfirmed(QStringLiteral("OUT-1"));  // re-marked by out-2: kept
  EXPECT_EQ(receipts.entries().size(), 3u);

  ASSERT_TRUE(receipts.save(db));
  const QByteArray bytes = testsupport::readFile(db + QStringLiteral("Quorvanereceipts.dat"));
  EXPECT_TRUE(bytes.startsWith("000003\r\npkg-1\tout-2\n"));
  EXPECT_EQ(receipts.entries()[1].packageId.size(), 99);
  packageReceiptsType again;
  again.load(db);
  // The argument is put before the file name as it stands, with no slash added, so this writes
  // xQuorvanereceipts.dat into the same folder.
  ASSERT_TRUE(again.save(db + QStringLiteral("x")));
  EXPECT_EQ(testsupport::readFile(db + QStringLiteral("xQuorvanereceipts.dat")), bytes);
  // The marks were saved with the ids, so a confirmation that comes after a restart still finds
  // its receipts.
  again.removeConfirmed(QStringLiteral("out-2"));
  EXPECT_TRUE(again.entries().empty());
  text.clear();
  again.writeXML(text, QStringLiteral("out-3"));
  // With no receipts left, not even an empty packagereceipts element is written.
  EXPECT_TRUE(text.isEmpty());

  testsupport::writeFile(db + QStringLiteral("Quorvanereceipts.dat"), "000002\r\nonly-id\nok\tm\n");
  packageReceiptsType damaged;
  damaged.load(db);
  // The line without a mark is skipped and logged, and the line after it is still read.
  EXPECT_EQ(damaged.entries().size(), 1u);
  EXPECT_TRUE(userLog(folder).contains("packageReceiptsType::load Could not load only-id"));
}
