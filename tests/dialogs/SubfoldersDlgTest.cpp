// "Subfolders only scanned" without widgets: the tree of a folder's sub
// folders with their file counts and marks, Mark all, and OK storing the
// marks into the sub folders still in the tree.
#include "dialogs/folderlist/CSubfoldersDlg.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"

#include <gtest/gtest.h>

namespace {

using dialogs::CSubfoldersDlg;

// Builds a small folder tree in memory, opens the dialog on it and checks both directions: onInit
// turns the sub folders into tree rows, and onOK writes the row checks back to scan.firstScan. The
// rows are parallel lists that share an index, with a parent before its children: root 0, jobs 1,
// proofs 2, archive 3. The fixture's raw pointers own nothing; the sub folders belong to their
// parent's children list.
class SubfoldersDlg : public testing::Test {
 protected:
  SubfoldersDlg() {
    folder_.name = QStringLiteral("/mirror/");
    jobs_ = &addSub(folder_.rootSubFolder, QStringLiteral("jobs"));
    proofs_ = &addSub(*jobs_, QStringLiteral("proofs"));
    archive_ = &addSub(folder_.rootSubFolder, QStringLiteral("archive"));
    proofs_->scan.firstScan = true;
    folder_.rootSubFolder.scan.files.push_back(std::make_unique<FoundFile>(QStringLiteral("a.pdf"), 10, 1));
    for (const char* name : {"b.pdf", "c.pdf"}) {
      jobs_->scan.files.push_back(std::make_unique<FoundFile>(QString::fromLatin1(name), 10, 1));
    }
  }
  // The children are held by unique_ptr, so the returned reference stays good when the vector
  // grows. That is why the constructor may keep the addresses.
  subFolderType& addSub(subFolderType& parent, const QString& name) {
    parent.children.push_back(std::make_unique<subFolderType>(&folder_, &parent, name, false));
    return *parent.children.back();
  }

  FolderNode folder_;
  subFolderType *jobs_ = nullptr, *proofs_ = nullptr, *archive_ = nullptr;
};

TEST_F(SubfoldersDlg, ShowsTheTreeWithFileCountsAndMarksAndOkStoresTheChecks) {
  CSubfoldersDlg dialog(folder_);
  dialog.onInit();
  const dialogs::ControlState& tree = dialog.control(CSubfoldersDlg::folderTree);
  EXPECT_EQ(tree.items, QStringList({"/mirror/ (1 files)", "jobs (2 files)", "proofs (0 files)", "archive (0 files)"}));
  // An entry is the row of the parent, with -1 for the root: proofs in row 2 points to row 1,
  // which is jobs.
  EXPECT_EQ(tree.itemParents, std::vector<int>({-1, 0, 1, 0}));
  EXPECT_EQ(tree.itemChecks, std::vector<bool>({false, false, true, false}));
  // Moves the mark from proofs to jobs, so onOK has to clear a stored mark as well as set one.
  dialog.control(CSubfoldersDlg::folderTree).itemChecks = {false, true, false, false};
  dialog.onOK();
  EXPECT_TRUE(jobs_->scan.firstScan);
  EXPECT_FALSE(proofs_->scan.firstScan);
  EXPECT_FALSE(archive_->scan.firstScan);
  EXPECT_FALSE(folder_.rootSubFolder.scan.firstScan);
}

TEST_F(SubfoldersDlg, MarkAllChecksEveryItemAndASubFolderGoneMeanwhileIsPassedOver) {
  CSubfoldersDlg dialog(folder_);
  dialog.onInit();
  dialog.onCommand(CSubfoldersDlg::markAllButton);
  EXPECT_EQ(dialog.control(CSubfoldersDlg::folderTree).itemChecks, std::vector<bool>(4, true));
  // The dialog still has four rows from onInit, the last one for a sub folder that has left the
  // tree. archive_ must not be used from here on.
  folder_.rootSubFolder.removeChild(archive_);
  dialog.onOK();
  EXPECT_TRUE(folder_.rootSubFolder.scan.firstScan);
  EXPECT_TRUE(jobs_->scan.firstScan);
  EXPECT_TRUE(proofs_->scan.firstScan);
  // Only jobs is left directly below the root; proofs counts under jobs.
  ASSERT_EQ(folder_.rootSubFolder.children.size(), 1u);
}

}  // namespace
