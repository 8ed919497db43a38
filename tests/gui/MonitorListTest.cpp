// The monitor's rows without widgets, on fixture lists: grouping by project
// code, the active and waiting sorts, uploads moving out of their groups,
// group rows that lose their files, and the refresh periods.
#include "gui/MonitorList.h"
#include "gui/MonitorTableModel.h"

#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/TestAction.h"
#include "model/quorvane/WaitFiles.h"

#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <deque>

namespace {

using gui::MonitorList;
using gui::MonitorRow;

class MonitorRows : public testing::Test {
 protected:
  MonitorRows() {
    FolderNode& hot = model_.newFolder(QStringLiteral("/in/"));
    addFlowNode(addFlowNode(model_.root(), std::make_unique<FlowGroup>()), hot);
    templateNode_ = &static_cast<templateType&>(addFlowNode(hot, std::make_unique<templateType>()));
    addFlowNode(*templateNode_, std::make_unique<TestAction>(actionMoveCopyFolder, false));
  }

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
        texts << row->projectCode + QLatin1Char('/') + row->columns[row->kind == MonitorRow::Kind::file ? 3 : 2];
      }
    }
    return texts;
  }

  std::size_t indexOf(const QString& groupText) const {
    for (std::size_t i = 0; i < list_.size(); ++i) {
      if (list_.row(i).columns[1] == groupText) return i;
    }
    return list_.size();
  }

  FlowModel model_;
  templateType* templateNode_;
  std::deque<File> files_;
  MonitorList list_;
};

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
  EXPECT_TRUE(list_.settings().ascending);
  EXPECT_EQ(shown(), (QStringList{"p1/C.pdf", "P2/b.pdf", "P1/a.pdf"}));
}

TEST_F(MonitorRows, GroupsHoldTheirFilesOnlyWhenExpanded) {
  list_.settings().grouping = true;
  file(QStringLiteral("P2"), QStringLiteral("b.pdf"), 3);
  file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 2);
  file(QStringLiteral("p1"), QStringLiteral("c.pdf"), 1);
  for (File& each : files_) EXPECT_FALSE(insert(each)) << "collapsed groups show no files";
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[+ P1]", "[+ P2]"}));
  ASSERT_TRUE(list_.toggleGroup(indexOf(QStringLiteral("+ P1"))));
  for (File& each : files_) {
    if (each.projectCode.compare(QStringLiteral("p1"), Qt::CaseInsensitive) == 0) {
      EXPECT_TRUE(insert(each));
    }
  }
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[- P1]", "p1/c.pdf", "P1/a.pdf", "[+ P2]"}));
  ASSERT_TRUE(list_.toggleGroup(indexOf(QStringLiteral("- P1"))));
  EXPECT_EQ(shown().size(), 2);
}

TEST_F(MonitorRows, AnUploadLeavesItsGroupForTheTopAndComesBack) {
  list_.settings().grouping = true;
  File& a = file(QStringLiteral("P1"), QStringLiteral("a.pdf"), 1);
  File& b = file(QStringLiteral("P1"), QStringLiteral("b.pdf"), 2);
  File& c = file(QStringLiteral("P2"), QStringLiteral("c.pdf"), 3);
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
  list_.removeFile(a.id());
  EXPECT_TRUE(list_.relinkPending());
  EXPECT_EQ(shown().size(), 2);
  list_.relinkGroups([](const QString&) -> FileId { return 0; });
  list_.sort();
  EXPECT_EQ(shown(), (QStringList{"[+ P2]"}));
}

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
  for (WaitFile& entry : waiting) list_.insertWaitFile(entry);
  list_.headerClicked(2);
  EXPECT_EQ(shown(), (QStringList{"[- a]", "A/y.pdf", "a/z.pdf", "[- B]", "B/x.pdf"}));
}

TEST_F(MonitorRows, TheSelectionFollowsItsFilesThroughASort) {
  const char* names[] = {"d.pdf", "b.pdf", "e.pdf", "a.pdf", "c.pdf"};
  for (int i = 0; i < 5; ++i) insert(file(QStringLiteral("P1"), QString::fromLatin1(names[i]), i));
  gui::MonitorTableModel table(list_, nullptr);
  QItemSelectionModel selection(&table);
  const auto selectedNames = [&] {
    QStringList texts;
    for (const QModelIndex& index : selection.selectedRows()) texts << list_.row(std::size_t(index.row())).columns[3];
    texts.sort();
    return texts;
  };
  for (int row : {0, 2, 4}) selection.select(table.index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
  list_.headerClicked(3);
  EXPECT_EQ(shown(), (QStringList{"P1/a.pdf", "P1/b.pdf", "P1/c.pdf", "P1/d.pdf", "P1/e.pdf"}));
  EXPECT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
  list_.headerClicked(3);
  EXPECT_EQ(selectedNames(), (QStringList{"c.pdf", "d.pdf", "e.pdf"}));
}

TEST(MonitorRefresh, ThePeriodFollowsTheTimeAPassTook) {
  const std::pair<int, int> cases[] = {{0, 500},     {99, 500},     {120, 2'000},  {499, 2'000},   {500, 5'000},
                                       {999, 5'000}, {1'000, 10'000}, {1'999, 10'000}, {2'500, 30'000}, {50, 500}};
  for (const auto& [elapsed, period] : cases) EXPECT_EQ(MonitorList::nextRefreshPeriod(elapsed), period) << elapsed;
}

TEST(MonitorColumns, EachViewHasItsHeadings) {
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewActive).size(), 6u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewFinished).size(), 7u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewFailed).size(), 6u);
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewWaiting).back(), QStringLiteral("Status Codes"));
  EXPECT_EQ(MonitorList::columnHeadings(gui::viewSearch).back(), QStringLiteral("Log"));
}

}  // namespace
