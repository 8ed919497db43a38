// The monitor's rows without widgets, on fixture lists: grouping by project
// code, the active and waiting sorts, uploads moving out of their groups,
// group rows that lose their files, the files announced and taken away in
// batches, and the refresh periods.
#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorTableModel.h"

#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/TestAction.h"
#include "model/quorvane/WaitFiles.h"

#include <QAbstractItemModelTester>
#include <QItemSelectionModel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>
#include <string_view>
#include <tuple>

namespace {

using gui::MonitorList;
using gui::MonitorRow;

// Tests make files with file(), hand their published state to list_ through insert() or
// queueFile(), and compare shown() with the rows they expect. The small flow model is there so
// that each file has a template to belong to; sorting, grouping and batching are exercised on
// list_ directly, with a table model put on top where a test needs the notifications.
class MonitorRows : public testing::Test {
 protected:
  MonitorRows() {
    FolderNode& hot = model_.newFolder(QStringLiteral("/in/"));
    // The inner call hangs a new group under the root and returns it, and the outer call hangs the
    // folder under that group. The template and its action follow below, so a file given
    // templateNode_ has a full chain of parents.
    addFlowNode(addFlowNode(model_.root(), std::make_unique<FlowGroup>()), hot);
    templateNode_ = &static_cast<templateType&>(addFlowNode(hot, std::make_unique<templateType>()));
    addFlowNode(*templateNode_, std::make_unique<TestAction>(actionMoveCopyFolder, false));
  }

  // The parameter second fills the seconds of an otherwise fixed time, so it alone decides the
  // order by time: 4 shows as 10:00:04. The 1 after the month is the day of the week, not of the
  // month. Publishing comes last because rows are made from published(), which has to see the
  // fields set above it.
  File& file(const QString& code, const QString& name, int second) {
    files_.emplace_back();
    File& made = files_.back();
    made.setFileTemplate(templateNode_);
    made.projectCode = code;
    made.name = name;
    made.folder = QStringLiteral("/in/");
    made.created = SystemTime{2026, 12, 1, 14, 10, 0, std::uint16_t(second), 0};
    made.publishStatus();
    return made;
  }
  // A row as code 4 makes it: from what the file published.
  bool insert(const File& file) { return list_.insertFile(file.published()); }

  // The rows as "code/name" for files and "[text]" for group rows.
  QStringList shown() const {
    QStringList texts;
    for (const auto& row : list_.rows()) {
      if (row->kind == MonitorRow::Kind::group) {
        texts << QLatin1Char('[') + row->columns[1] + QLatin1Char(']');
      } else {
        // File rows carry the name in column 3. The other rows with a name, such as waiting files,
        // carry it in column 2.
        texts << row->projectCode() + QLatin1Char('/') + row->columns[row->kind == MonitorRow::Kind::file ? 3 : 2];
      }
    }
    return texts;
  }

  // The text must include the mark in front of the code: "+ P1" finds the group while it is
  // collapsed, "- P1" once it is expanded. If no row matches, the result is size(), one past the
  // last row.
  std::size_t indexOf(const QString& groupText) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_.row(i).columns[1] == groupText) return i;
    }
    return list_.size();
  }

  FlowModel model_;
  // Points at a node owned by model_. The files refer to it too, so model_ is declared before
  // files_ and outlives them on destruction.
  templateType* templateNode_;
  // A deque, because emplace_back leaves references to earlier elements valid. Tests hold several
  // File& from file() at once, which a growing vector would leave dangling.
  std::deque<File> files_;
  MonitorList list_;
};

// Seconds 1, 2, 3 belong to C, a and b, which gives the first order. By name the order is a, b, C:
// letter case is ignored, or "C.pdf" would come first. A second click on the same heading turns
// the direction round.
TEST_F(MonitorRows, WithoutGroupingFilesSortByTheChosenColumn) {
  file(QStringLiteral("P2"), QStringLiteral("b.pdf"), 3);
  file(QStringLiteral("p1"), QStringLiteral("C.pdf"), 1);
  file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 2);
  for (File& each : files_) EXPECT_TRUE(insert(each));
  EXPECT_FALSE(insert(files_.front())) << "a file has one row";
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"p1/C.pdf", "P1/a.pdf", "P2/b.pdf"}));
  list_.headerClicked(3);
  EXPECT_EQ(shown(), (QStringList{"P1/a.pdf", "P2/b.pdf", "p1/C.pdf"}));
  list_.headerClicked(3);
  EXPECT_FALSE(list_.settings().ascending);
  EXPECT_EQ(shown(), (QStringList{"p1/C.pdf", "P2/b.pdf", "P1/a.pdf"}));
  // "Misc" never orders.
  list_.headerClicked(5);
  // Changing to another column starts ascending again, though the last click had left the list
  // descending. The rows stay in the order they had before the click.
  EXPECT_TRUE(list_.settings().ascending);
  EXPECT_EQ(shown(), (QStringList{"p1/C.pdf", "P2/b.pdf", "P1/a.pdf"}));
}

// Columns are compared by the address of their characters, not just by text. Equal addresses mean
// that two rows share one QString buffer instead of holding a copy each.
TEST_F(MonitorRows, FilesOfOneSecondShareTheirTimeText) {
  file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 4);
  file(QStringLiteral("P1"), QStringLiteral("b.pdf"), 4);
  file(QStringLiteral("P1"), QStringLiteral("c.pdf"), 5);
  // Moves the second file to 4.7 seconds. The text stops at whole seconds, so it must still share
  // the buffer of the file at 4.0. The file has to be published again, since insert() passes on
  // what was published.
  files_[1].created.milliseconds = 700;
  files_[1].publishStatus();
  for (File& each : files_) ASSERT_TRUE(insert(each));
  const QString& first = list_.row(0).columns[0];
  EXPECT_EQ(first, QStringLiteral("2026 12/14 10:00:04 "));
  // A burst's rows keep one buffer for the time they show.
  EXPECT_EQ(list_.row(1).columns[0].constData(), first.constData());
  EXPECT_EQ(list_.row(2).columns[0], QStringLiteral("2026 12/14 10:00:05 "));
}

TEST_F(MonitorRows, FilesThatFailAlikeShareTheirStatusText) {
  const char* const messages[] = {"Is a directory", "Is a directory", "Permission denied", "Permission denied"};
  for (const char* message : messages) {
    // The name takes the count before the new file is added, so the files are called 0.pdf to
    // 3.pdf. They match messages[] by index.
    File& made = file(QStringLiteral("P1"), QStringLiteral("%1.pdf").arg(files_.size()), 4);
    // Each failure brings a text of its own; a failed file's row shows it.
    made.setText(QString::fromLatin1(message), true);
  }
  for (File& each : files_) ASSERT_TRUE(insert(each));
  // The list is not sorted here, so row i is still files_[i] and can be checked against
  // messages[i].
  for (std::size_t i = 0; i < files_.size(); ++i) EXPECT_EQ(list_.row(i).columns[5], QString::fromLatin1(messages[i]));
  // Rows made one after another keep one buffer for an equal text.
  EXPECT_EQ(list_.row(1).columns[5].constData(), list_.row(0).columns[5].constData());
  // The second pair has a different text from the first, so the shared buffer has to change
  // between rows 1 and 2 and then be shared again.
  EXPECT_EQ(list_.row(3).columns[5].constData(), list_.row(2).columns[5].constData());
}

// One line fills eight columns, the other six. QStringList::value() returns an empty string past
// the end, so the loop also requires columns 6 and 7 of the short line to be empty rather than
// left with something from the row before.
TEST_F(MonitorRows, RowsKeepEveryColumnTheyAreGiven) {
  list_.reset(gui::viewSearch);
  const QStringList eight{"t", "P1", "a.pdf", "/in/", "Move", "/out/", "200", "Finished"};
  const QStringList six{"t", "P1", "b.pdf", "/in/", "/fail/b.pdf", "broken"};
  ASSERT_TRUE(list_.insertLogLine(eight));
  ASSERT_TRUE(list_.insertLogLine(six));
  for (int column = 0; column < MonitorRow::columnCount; ++column) {
    EXPECT_EQ(list_.row(0).columns[std::size_t(column)], eight.value(column)) << column;
    EXPECT_EQ(list_.row(1).columns[std::size_t(column)], six.value(column)) << column;
  }
  // A copy reads the same, and stays apart from its original.
  MonitorRow copy{};
  // The copy is changed in its last filled column. Column 6 must still read "200" in the copy, and
  // column 7 must still read "Finished" in the row it came from.
  copy.columns = list_.row(0).columns;
  copy.columns[7] = QStringLiteral("Active");
  EXPECT_EQ(copy.columns[6], QStringLiteral("200"));
  EXPECT_EQ(list_.row(0).columns[7], QStringLiteral("Finished"));
  // Given in order, the columns not given are emptied.
  copy.columns = {QStringLiteral("x")};
  EXPECT_EQ(copy.columns[0], QStringLiteral("x"));
  EXPECT_TRUE(copy.columns[1].isEmpty());
  EXPECT_TRUE(copy.columns[7].isEmpty());
}

// A file whose group is collapsed creates the group row if needed but gets no row itself, and
// insertFile returns false. Codes that differ only in case share a group, labelled as its first
// file wrote it: P1/a.pdf comes before p1/c.pdf, hence "P1".
TEST_F(MonitorRows, GroupsHoldTheirFilesOnlyWhenExpanded) {
  list_.settings().grouping = true;
  file(QStringLiteral("P2"), QStringLiteral("b.pdf"), 3);
  file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 2);
  file(QStringLiteral("p1"), QStringLiteral("c.pdf"), 1);
  for (File& each : files_) EXPECT_FALSE(insert(each)) << "collapsed groups show no files";
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[+ P1]", "[+ P2]"}));
  ASSERT_TRUE(list_.toggleGroup(indexOf(QStringLiteral("+ P1"))));
  // Expanding a group does not bring its files back by itself, so they are inserted again. True
  // from insert() shows that they had no row yet.
  for (File& each : files_) {
    if (each.projectCode.compare(QStringLiteral("p1"), Qt::CaseInsensitive) == 0) {
      EXPECT_TRUE(insert(each));
    }
  }
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[- P1]", "p1/c.pdf", "P1/a.pdf", "[+ P2]"}));
  ASSERT_TRUE(list_.toggleGroup(indexOf(QStringLiteral("- P1"))));
  // Collapsing takes the two file rows out at once, without a sort, and leaves the two group rows.
  EXPECT_EQ(shown().size(), 2);
}

TEST_F(MonitorRows, AnUploadLeavesItsGroupForTheTopAndComesBack) {
  list_.settings().grouping = true;
  File& a = file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 1);
  File& b = file(QStringLiteral("P1"), QStringLiteral("b.pdf"), 2);
  File& c = file(QStringLiteral("P2"), QStringLiteral("c.pdf"), 3);
  // The first insert of a file only creates its collapsed group; after toggleGroup the second
  // insert gives the file its row. b needs one insert, because P1 is already open by then.
  insert(a);
  list_.toggleGroup(indexOf(QStringLiteral("+ P1")));
  insert(a);
  insert(b);
  insert(c);
  list_.toggleGroup(indexOf(QStringLiteral("+ P2")));
  insert(c);
  list_.sort();
  ASSERT_EQ(shown(), (QStringList{"[- P1]", "P1/a.pdf", "P1/b.pdf", "[- P2]", "P2/c.pdf"}));
  b.setState(fileUploading);
  // Row 2 is b in the order just checked. After the next sort b stands at row 0, which is why the
  // second refresh passes 0. A row number is good only until the list is sorted again.
  EXPECT_TRUE(list_.refreshFile(2, 0.0));
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"P1/b.pdf", "[- P1]", "P1/a.pdf", "[- P2]", "P2/c.pdf"}));
  b.setState(fileReady);
  EXPECT_TRUE(list_.refreshFile(0, 0.0));
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[- P1]", "P1/a.pdf", "P1/b.pdf", "[- P2]", "P2/c.pdf"}));
}

TEST_F(MonitorRows, AGroupWhoseFirstFileWentStaysUntilTheNextPass) {
  list_.settings().grouping = true;
  File& a = file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 1);
  File& b = file(QStringLiteral("P2"), QStringLiteral("b.pdf"), 2);
  insert(a);
  insert(b);
  // The group was made from a, so it has lost the file it was linked to. The list notes this and
  // keeps the row for now, which is why two rows are still counted.
  list_.removeFile(a.id());
  EXPECT_TRUE(list_.relinkPending());
  EXPECT_EQ(shown().size(), 2);
  // The callback is asked for another file of a project code, and 0 means there is none, so P1
  // goes. P2 stays although the callback would answer 0 for it as well, because its own first file
  // is still there.
  list_.relinkGroups([](const QString&) -> FileId { return 0; });
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[+ P2]"}));
}

// The groups come in the order a, B without regard to case; by character code "B" would come
// first. Inside a group the chosen column decides: "a" and "A" form one group, where y.pdf stands
// before z.pdf.
TEST_F(MonitorRows, WaitingFilesSortByProjectThenColumn) {
  list_.reset(gui::viewWaiting);
  list_.settings().grouping = true;
  std::deque<WaitFile> waiting(3);
  const char* codes[] = {"B", "a", "A"};
  const char* names[] = {"x.pdf", "z.pdf", "y.pdf"};
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    waiting[i].projectCode = QString::fromUtf8(codes[i]);
    waiting[i].name = QString::fromUtf8(names[i]);
    waiting[i].time = std::int64_t(1'800'000'000 + i);
  }
  list_.insertWaitFile(waiting[0]);
  list_.toggleGroup(indexOf(QStringLiteral("+ B")));
  list_.insertWaitFile(waiting[0]);
  list_.insertWaitFile(waiting[1]);
  list_.toggleGroup(indexOf(QStringLiteral("+ a")));
  // The first two entries were inserted before: waiting[0] already has a row, waiting[1] only made
  // its group. The result shows B/x.pdf once, so repeating an entry adds no second row.
  for (WaitFile& entry : waiting) list_.insertWaitFile(entry);
  list_.headerClicked(2);
  EXPECT_EQ(shown(), (QStringList{"[- a]", "A/y.pdf", "a/z.pdf", "[- B]", "B/x.pdf"}));
}

TEST_F(MonitorRows, TheSelectionFollowsItsFilesThroughASort) {
  const char* names[] = {"d.pdf", "b.pdf", "e.pdf", "a.pdf", "c.pdf"};
  for (int i = 0; i < 5; ++i) insert(file(QStringLiteral("P1"), QString::fromLatin1(names[i]), i));
  gui::MonitorTableModel table(list_, nullptr);
  QItemSelectionModel selection(&table);
  // Reads the names through the current row numbers of the selection, so a selection that stayed
  // on its old rows would give other names. They are sorted because selectedRows() promises no
  // order.
  const auto selectedNames = [&] {
    QStringList texts;
    for (const QModelIndex& index : selection.selectedRows()) texts << list_.row(std::size_t(index.row())).columns[3];
    texts.sort();
    return texts;
  };
  // Before the sort, rows 0, 2 and 4 are d, e and c. After it the same files stand at rows 3, 4
  // and 2, so the selection has to move with them.
  for (int row : {0, 2, 4}) selection.select(table.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
  list_.headerClicked(3);
  EXPECT_EQ(shown(), (QStringList{"P1/a.pdf", "P1/b.pdf", "P1/c.pdf", "P1/d.pdf", "P1/e.pdf"}));
  EXPECT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
  list_.headerClicked(3);
  EXPECT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
}

// The rows a batch inserted or removed, as "first-last" in the order the view heard of them.
QStringList ranges(const QSignalSpy& spy) {
  QStringList texts;
  // Both signals carry the parent, the first row and the last row, in that order, so a single row
  // 3 reads as "3-3".
  for (const QList<QVariant>& call : spy) texts << QStringLiteral("%1-%2").arg(call.at(1).toInt()).arg(call.at(2).toInt());
  return texts;
}

TEST_F(MonitorRows, QueuedFilesAreShownInOneBatchAndTakenAwayByRuns) {
  gui::MonitorTableModel table(list_, nullptr);
  // Checks after every notification that what the view was told is what the model holds.
  QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QItemSelectionModel selection(&table);
  QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&table, &QAbstractItemModel::rowsRemoved);
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) file(QStringLiteral("P1"), QString::fromLatin1(name), 1);
  // Looks into files_ at the time of the call, so id(6) works later on, once the file "g" has been
  // added.
  const auto id = [&](int index) { return files_[std::size_t(index)].id(); };
  for (const File& each : files_) list_.queueFile(each.published());
  // Queuing a file twice must not give it two rows. The removal on the next line hits a file that
  // is still waiting, so it has no row to take out and just has to leave the queue.
  list_.queueFile(files_[0].published());
  list_.queueRemoval(id(2));
  EXPECT_EQ(table.rowCount(), 0) << "nothing is shown before the tick";
  EXPECT_EQ(list_.indexOfFile(id(0)), -1);

  list_.flush();
  EXPECT_EQ(shown(), (QStringList{"P1/a", "P1/b", "P1/d", "P1/e", "P1/f"})) << "a file removed while queued never shows";
  EXPECT_EQ(ranges(inserted), QStringList{QStringLiteral("0-4")});
  // Pairs the index in files_ with the expected row. File 2 was dropped from the queue and has
  // none, so the files after it stand one row higher than their index.
  const std::pair<int, std::ptrdiff_t> positions[] = {{0, 0}, {1, 1}, {2, -1}, {3, 2}, {4, 3}, {5, 4}};
  for (const auto& [index, position] : positions) EXPECT_EQ(list_.indexOfFile(id(index)), position) << index;
  selection.select(table.index(4, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);

  // Files 0, 1 and 4 stand at rows 0, 1 and 3, which makes two runs. Removing 3-3 before 0-1 keeps
  // the numbers of the upper run valid; the other way round, row 3 would have become row 1.
  for (const int index : {0, 1, 4}) list_.queueRemoval(id(index));
  EXPECT_EQ(table.rowCount(), 5);
  list_.flush();
  EXPECT_EQ(shown(), (QStringList{"P1/d", "P1/f"}));
  EXPECT_EQ(ranges(removed), (QStringList{QStringLiteral("3-3"), QStringLiteral("0-1")})) << "from the bottom, by runs";
  EXPECT_EQ(list_.indexOfFile(id(3)), 0);
  EXPECT_EQ(list_.indexOfFile(id(5)), 1);
  EXPECT_EQ(list_.indexOfFile(id(0)), -1);
  ASSERT_EQ(selection.selectedRows().size(), 1);
  // The selected file "f" was at row 4. It moves to 3 when "e" goes and to 1 when "a" and "b" go.
  EXPECT_EQ(selection.selectedRows().front().row(), 1) << "the selection stays on its file";

  // A removal and a new file in one tick.
  file(QStringLiteral("P1"), QStringLiteral("g"), 2);
  list_.queueRemoval(id(3));
  list_.queueFile(files_.back().published());
  list_.flush();
  EXPECT_EQ(shown(), (QStringList{"P1/f", "P1/g"}));
  EXPECT_EQ(list_.indexOfFile(id(6)), 1);
  EXPECT_FALSE(list_.hasQueued());
}

// Queued files follow the same group rules as inserted ones: with collapsed groups a flush shows
// the group rows alone, and a queued removal of a group's first file leaves the group to be
// relinked.
TEST_F(MonitorRows, QueuedFilesKeepTheirGroupsAndOtherViewsDropThem) {
  list_.settings().grouping = true;
  File& a = file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 1);
  File& b = file(QStringLiteral("P2"), QStringLiteral("b.pdf"), 2);
  list_.queueFile(a.published());
  list_.queueFile(b.published());
  list_.flush();
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[+ P1]", "[+ P2]"}));
  list_.queueRemoval(a.id());
  list_.flush();
  EXPECT_TRUE(list_.relinkPending()) << "the group lost its first file";

  // A rebuild of the Active view keeps what is queued; another view has no files.
  File& c = file(QStringLiteral("P3"), QStringLiteral("c.pdf"), 3);
  list_.settings().grouping = false;
  list_.queueFile(c.published());
  list_.reset(gui::viewActive);
  list_.flush();
  EXPECT_EQ(shown(), QStringList{"P3/c.pdf"});
  // Empties the rows, so that c can be queued as a new file. The change to the Finished view then
  // has to discard it, or flush() would put an active file among finished ones.
  list_.reset(gui::viewActive);
  list_.queueFile(c.published());
  list_.reset(gui::viewFinished);
  list_.flush();
  EXPECT_EQ(list_.size(), 0u);
}

// Batches of code 4 into a sorted list go where a sort of the whole list
// would put them (after their equals, in their order), so the list needs
// no sort of its own; a list built the old way (rows at the end, then a
// sort) is the reference.
TEST_F(MonitorRows, QueuedFilesGoWhereTheSortPutsThem) {
  // Each case runs the same batches under another column and direction. Equal values matter most:
  // by time ascending, "A" of the second batch has the same 30 seconds as "x" of the first and
  // must land after it.
  struct Case {
    int column;
    bool ascending;
  };
  const Case cases[] = {{0, true}, {0, false}, {3, true}, {1, false}, {2, true}};
  for (const Case& sorting : cases) {
    SCOPED_TRACE(testing::Message() << "column " << sorting.column << (sorting.ascending ? " up" : " down"));
    files_.clear();
    list_.reset(gui::viewActive);
    // Gets the same files in the same order through insertFile and a full sort. Rows with equal
    // keys can therefore be compared as well, not just the order of the keys.
    MonitorList reference;
    for (MonitorList* each : {&list_, &reference}) {
      each->settings().sortColumn = sorting.column;
      each->settings().ascending = sorting.ascending;
    }
    gui::MonitorTableModel table(list_, nullptr);
    QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Connected before the first batch, so the count at the end covers the flushes as well as the
    // last sort.
    QSignalSpy reordered(&table, &QAbstractItemModel::layoutChanged);
    const auto shownOf = [](const MonitorList& rows) {
      QStringList texts;
      for (const auto& row : rows.rows()) texts << row->projectCode() + QLatin1Char('/') + row->columns[3];
      return texts;
    };
    // Three batches: later, earlier and equal times, names and codes on both sides of the rows there.
    const std::vector<std::vector<std::tuple<const char*, const char*, int>>> batches = {
        {{"P2", "m", 20}, {"p1", "c", 10}, {"P3", "x", 30}, {"P1", "a", 10}},
        {{"P0", "z", 40}, {"P4", "b", 5}, {"P2", "n", 20}, {"p3", "A", 30}, {"P1", "k", 25}},
        {{"P2", "m", 20}, {"P5", "d", 1}, {"P1", "e", 50}}};
    for (const auto& batch : batches) {
      for (const auto& [code, name, second] : batch) {
        File& made = file(QString::fromLatin1(code), QString::fromLatin1(name), second);
        // Makes one file an upload in the middle of a batch, so that its place is compared too.
        // The state must be published before the file is queued, as both lists read the published
        // copy.
        if (std::string_view(name) == "k") made.setState(fileUploading);
        made.publishStatus();
        list_.queueFile(made.published());
        reference.insertFile(made.published());
      }
      // Taken in two ticks, as a window under load would.
      list_.flush(2);
      // Without a limit, flush takes whatever is left. The batches of four, five and three files
      // are split into 2 and 2, 2 and 3, and 2 and 1.
      list_.flush();
      reference.sort();
      // Asked before any sort of list_, so the match that follows comes from the placing alone.
      EXPECT_FALSE(list_.resortPending());
      EXPECT_EQ(shownOf(list_), shownOf(reference));
    }
    list_.sort();
    EXPECT_EQ(reordered.count(), 0) << "a list in order is not laid out again";
    EXPECT_EQ(shownOf(list_), shownOf(reference));
  }
}

// The times are all equal, so arrival decides the order: the names come in as e, d, c, b, a and
// must not be put in alphabetical order.
TEST_F(MonitorRows, ATickTakesAtMostItsShareOfTheQueueInArrivalOrder) {
  gui::MonitorTableModel table(list_, nullptr);
  QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
  QSignalSpy inserted(&table, &QAbstractItemModel::rowsInserted);
  for (const char* name : {"e", "d", "c", "b", "a"}) file(QStringLiteral("P1"), QString::fromLatin1(name), 1);
  for (const File& each : files_) list_.queueFile(each.published());
  list_.flush(2);
  EXPECT_EQ(shown(), (QStringList{"P1/e", "P1/d"})) << "the first two to come, in their order (equal times)";
  EXPECT_TRUE(list_.hasQueued());
  // A file taken away while it waits for its tick never shows; one shown goes at the same tick.
  list_.queueRemoval(files_[2].id());
  list_.queueRemoval(files_[0].id());
  EXPECT_EQ(list_.indexOfFile(files_[2].id()), -1);
  // "b" is already waiting, so this must not add a second row or change its turn.
  list_.queueFile(files_[3].published());
  list_.flush(2);
  // The removed "c" does not use up any of the share of two: "b" and "a" both come in. "e" leaves
  // in the same flush, which puts "d" at row 0 and the new rows at 1-2.
  EXPECT_EQ(shown(), (QStringList{"P1/d", "P1/b", "P1/a"}));
  EXPECT_FALSE(list_.hasQueued());
  EXPECT_EQ(ranges(inserted), (QStringList{QStringLiteral("0-1"), QStringLiteral("1-2")})) << "one notification a tick";
  // Queued again after its row went: a new row.
  list_.queueRemoval(files_[3].id());
  list_.flush();
  list_.queueFile(files_[3].published());
  list_.flush();
  // "b" has lost its old place and counts as the latest arrival, so with equal times it now goes
  // after "a".
  EXPECT_EQ(shown(), (QStringList{"P1/d", "P1/a", "P1/b"}));
}

// The files arrive out of order, so a file's row differs from its arrival number and the lookup by
// id has to follow the sorting.
TEST_F(MonitorRows, AFileIsFoundAndRemovedByItsIdWhereverTheSortPutIt) {
  gui::MonitorTableModel table(list_, nullptr);
  QAbstractItemModelTester tester(&table, QAbstractItemModelTester::FailureReportingMode::Fatal);
  const int seconds[] = {30, 10, 50, 20, 40};
  for (const int second : seconds) list_.queueFile(file(QStringLiteral("P1"), QString::number(second), second).published());
  list_.flush();
  ASSERT_EQ(shown(), (QStringList{"P1/10", "P1/20", "P1/30", "P1/40", "P1/50"}));
  // The sorted rows hold 10, 20, 30, 40 and 50, so second / 10 - 1 is the row: 50 gives 4, 10
  // gives 0.
  for (std::size_t i = 0; i < files_.size(); ++i) EXPECT_EQ(list_.indexOfFile(files_[i].id()), seconds[i] / 10 - 1);
  // removeFile returns the rows it took out, here row 2 for second 30. The files below move up by
  // one, so 40 is found at 2 and 50 at 3 afterwards.
  EXPECT_EQ(list_.removeFile(files_[0].id()), std::vector<std::size_t>{2});
  EXPECT_EQ(list_.removeFile(files_[0].id()), std::vector<std::size_t>{}) << "gone already";
  EXPECT_EQ(list_.indexOfFile(files_[4].id()), 2);
  EXPECT_EQ(list_.indexOfFile(files_[2].id()), 3);
  EXPECT_EQ(shown(), (QStringList{"P1/10", "P1/20", "P1/40", "P1/50"}));
}

TEST(MonitorRefresh, ThePeriodFollowsTheTimeAPassTook) {
  // The pairs sit close to the steps: 499 still gives 2000 while 500 gives 5000, and 999 and 1000
  // fall on either side of the next one. The last pair follows a slow pass with a quick one and
  // expects the shortest period at once.
  const std::pair<int, int> cases[] = {{0, 500},     {99, 500},     {120, 2'000},  {499, 2'000},   {500, 5'000},
                                       {999, 5'000}, {1'000, 10'000}, {1'999, 10'000}, {2'500, 30'000}, {50, 500}};
  for (const auto& [elapsed, period] : cases) EXPECT_EQ(MonitorList::nextRefreshPeriod(elapsed), period) << elapsed;
}

// The number of headings also bounds the sort column: six headings allow columns 0 to 5, seven
// allow 0 to 6. The test below relies on these counts.
TEST(MonitorColumns, EachViewHasItsHeadings) {
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewActive).size(), 6u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewFinished).size(), 7u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewFailed).size(), 6u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewWaiting).back(), QStringLiteral("Status Codes"));
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewSearch).back(), QStringLiteral("Log"));
}

// Sorting by position switches the sort off in the Active view alone; Finished and Waiting still
// sort with it set. A sort column beyond the last heading falls back to 0: column 6 fits Finished
// with its seven headings, but not Active or Failed with six.
TEST(MonitorColumns, OnlyTheActiveViewInItsPositionsIsUnsortedAndASortColumnFitsItsView) {
  struct Case {
    int view;
    bool byPosition;
    int column;
    bool sorts;
    int fitted;
  };
  const Case cases[] = {
      {gui::viewActive, true, 5, false, 5},    {gui::viewActive, false, 6, true, 0},
      {gui::viewFinished, true, 6, true, 6},   {gui::viewFailed, false, 6, true, 0},
      {gui::viewWaiting, true, 2, true, 2},    {gui::viewSearch, false, 0, true, 0},
  };
  for (const Case& c : cases) {
    MonitorList list(c.view);
    list.settings().sortByPosition = c.byPosition;
    list.settings().sortColumn = c.column;
    EXPECT_EQ(list.sorts(), c.sorts) << c.view;
    list.fitSortColumn();
    EXPECT_EQ(list.settings().sortColumn, c.fitted) << c.view;
  }
}

}  // namespace

namespace {

// Every customer's "In" reads "In" no more: a name that repeats among the
// listed folders shows its parent; the whole folder is the cell's tooltip.
TEST_F(MonitorRows, AFolderNameThatRepeatsShowsItsParent) {
  gui::MonitorTableModel table(list_, nullptr);
  const QString folders[] = {QStringLiteral("/srv/Mueller Druck/In/"), QStringLiteral("/srv/Acme Print/In/"),
                             QStringLiteral("/srv/Acme Print/Out/")};
  for (const QString& folder : folders) {
    File& made = file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 1);
    made.folder = folder;
    // file() has already published the folder "/in/", so the new folder reaches the row only after
    // it is published again.
    made.publishStatus();
    ASSERT_TRUE(insert(made));
  }
  const int folderColumn = 4;
  // Makes sure that column 4 really is the folder before its cells are read; a moved column stops
  // the test here.
  ASSERT_EQ(table.headerData(folderColumn, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Folder"));
  QStringList shownFolders;
  for (int row = 0; row < table.rowCount(); ++row) shownFolders << table.data(table.index(row, folderColumn), Qt::DisplayRole).toString();
  shownFolders.sort();
  // Two of the folders end in "In" and are told apart by their parent. "Out" occurs once and stays
  // short.
  EXPECT_EQ(shownFolders, (QStringList{"Acme Print/In", "Mueller Druck/In", "Out"}));
  const QString tip = table.data(table.index(0, folderColumn), Qt::ToolTipRole).toString();
  // The tooltip has to be one of the complete paths, with the closing slash. Any of the three will
  // do, so the check does not depend on which file is in row 0.
  EXPECT_TRUE(std::find(std::begin(folders), std::end(folders), tip) != std::end(folders)) << tip.toStdString();
}

}  // namespace
