// Compare folders without widgets: pairing by relative sub folder and name
// (case ignored), the filters, pages of 500 rows, the selections and the
// change of scan states written to the folders' databases.
#include "dialogs/folderlist/CFolderCompare.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderComparison.h"
#include "model/flow/TemplateNode.h"
#include "model/scan/FoundFile.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

// Hands the new file to the sub folder and returns a reference to it. The vector holds pointers,
// so the reference stays valid when more files are added. The default time makes files equally old
// unless a test says otherwise.
FoundFile& addFile(subFolderType& sub, const QString& name, std::uint64_t size, std::uint32_t crc, std::int64_t time = 1000) {
  auto file = std::make_unique<FoundFile>(name, size, time);
  file->crc32 = crc;
  sub.scan.files.push_back(std::move(file));
  return *sub.scan.files.back();
}

// Like addFile(), gives ownership to the parent and returns a reference that later additions do
// not disturb, so calls can be nested.
subFolderType& addSub(FolderNode& folder, subFolderType& parent, const QString& name) {
  parent.children.push_back(std::make_unique<subFolderType>(&folder, &parent, name, false));
  return *parent.children.back();
}

// Writes a pair as sub folder and name of the left side, a bar, then the right side, with "-" for
// a missing file. B.pdf, found only in the left root, gives ":B.pdf|:-".
QString describe(const FilePair& pair) {
  return QStringLiteral("%1:%2|%3:%4")
      .arg(pair.leftSub.join(u'/'), pair.left ? pair.left->name : QStringLiteral("-"), pair.rightSub.join(u'/'),
           pair.right ? pair.right->name : QStringLiteral("-"));
}

struct TwoMirrors {
  TwoMirrors() {
    left.settings.mirror = mirrorNormal;
    right.settings.mirror = mirrorNormal;
    addFile(left.rootSubFolder, QStringLiteral("a.pdf"), 10, 1);
    addFile(left.rootSubFolder, QStringLiteral("B.pdf"), 20, 0);
    addFile(addSub(left, left.rootSubFolder, QStringLiteral("X")), QStringLiteral("c.pdf"), 30, 0);
    // The size of a.pdf but another CRC and a later time (2000 against 1000), so the pair counts
    // as different and its right side as newer.
    addFile(right.rootSubFolder, QStringLiteral("A.PDF"), 10, 2, 2000);
    addFile(right.rootSubFolder, QStringLiteral("d.pdf"), 40, 0);
    addFile(addSub(right, right.rootSubFolder, QStringLiteral("x")), QStringLiteral("c.pdf"), 30, 7);
    addFile(addSub(right, right.rootSubFolder, QStringLiteral("Y")), QStringLiteral("e.pdf"), 50, 0);
  }
  // The model comes before the two references because members are initialised in this order, and
  // both refer to nodes made by it.
  FlowModel model;
  FolderNode& left = model.newFolder(QStringLiteral("/mirror/left/"));
  FolderNode& right = model.newFolder(QStringLiteral("/mirror/right/"));
};

TEST(FolderComparison, PairsBySubFolderAndNameIgnoringCase) {
  TwoMirrors m;
  const std::vector<FilePair> pairs = pairFolders(&m.left, &m.right);
  QStringList shown;
  for (const FilePair& pair : pairs) shown << describe(pair);
  // The root's files come before those of the sub folders, and X and x are taken as one sub
  // folder. Each side keeps its own spelling.
  EXPECT_EQ(shown, (QStringList{QStringLiteral(":a.pdf|:A.PDF"), QStringLiteral(":B.pdf|:-"), QStringLiteral(":-|:d.pdf"),
                                QStringLiteral("X:c.pdf|x:c.pdf"), QStringLiteral(":-|Y:e.pdf")}));
  struct Case {
    int show;
    int filter;
    int passing;
  };
  // a/A differ in CRC only; c.pdf has CRC 0 on the left, 7 on the right.
  for (const Case& c : {Case{showAll, anyScanState, 5}, Case{showDifferences, anyScanState, 2}, Case{showMissing, anyScanState, 3},
                        Case{showMissingAndDifferences, anyScanState, 4}, Case{showAll, scanHandled, 0},
                        Case{showAll, scanReady, 5}}) {
    // Differences alone pass 2 pairs (a, c) and missing alone 3 (B, d, e), but the two together
    // pass 4 and not 5: c.pdf, with CRC 0 on one side, is left out there.
    EXPECT_EQ(comparePage(pairs, c.show, c.filter, 1).passing, c.passing) << c.show << " " << c.filter;
  }
}

TEST(FolderComparison, PagesOfFiveHundred) {
  // 1200 pairs fill two pages of 500 and leave 200 for the third.
  std::vector<FilePair> pairs(1200);
  for (FilePair& pair : pairs) pair.left = ComparedFile{QStringLiteral("f"), 0, 1, 0, 0};
  for (const auto& [page, rows, first] : {std::tuple{1, 500, 0}, {2, 500, 500}, {3, 200, 1000}, {4, 0, -1}}) {
    const ComparePage view = comparePage(pairs, showAll, anyScanState, page);
    EXPECT_EQ(int(view.shown.size()), rows) << page;
    // Page 4 lies past the end and is empty; front() of an empty vector is undefined, so its -1 is
    // never compared.
    if (rows > 0) {
      // The page holds indexes into the pairs and not copies of them: the first row of page 2 is
      // pair 500.
      EXPECT_EQ(int(view.shown.front()), first) << page;
    }
    // The count covers all pages, also when the page asked for is empty.
    EXPECT_EQ(view.passing, 1200);
  }
}

TEST(FolderCompareDlg, TheOnlyOtherMirrorSourceIsComparedAndCheckedFilesChangeState) {
  TwoMirrors m;
  addFlowNode(m.right, std::make_unique<templateType>());  // a source folder
  testsupport::ScriptedPrompts prompts;
  // Only the left folder is given; the dialog finds the right one by itself, as it is the only
  // other candidate.
  CFolderCompare dialog(m.model, prompts, m.left, {});
  dialog.onInit();
  ASSERT_EQ(dialog.rightFolder(), &m.right);
  EXPECT_EQ(dialog.control(CFolderCompare::pairTable).items.size(), 4) << "missing and differences";
  // a.pdf and B.pdf; the left c.pdf is not among the rows of this view.
  EXPECT_EQ(dialog.text(CFolderCompare::leftCount), QStringLiteral("2"));

  // Newer on the right side only: A.PDF (2000 against 1000).
  dialog.setChecked(CFolderCompare::limitAllRadio, false);
  dialog.setChecked(CFolderCompare::limitAllRadio + 2, true);
  dialog.onCommand(CFolderCompare::selectNewer);
  EXPECT_EQ(dialog.text(CFolderCompare::checkedCount), QStringLiteral("1"));
  // Column 7 holds the right file, and its first character is the check box: 1 for checked, 0 for
  // not.
  EXPECT_EQ(dialog.control(CFolderCompare::pairTable).items[0].section(u'\t', 7, 7), QStringLiteral("1A.PDF"));
  // A click on the left box of that row checks it too.
  QString& row = dialog.control(CFolderCompare::pairTable).items[0];
  ASSERT_EQ(row.section(u'\t', 1, 1), QStringLiteral("0a.pdf"));
  // The table reports a click by changing the row's text, so the test edits the item and lets
  // updateRules() read the box back from it. The reference must not be used once the rows are
  // rebuilt.
  row.replace(QStringLiteral("0a.pdf"), QStringLiteral("1a.pdf"));
  dialog.updateRules();
  EXPECT_EQ(dialog.text(CFolderCompare::checkedCount), QStringLiteral("2"));
  EXPECT_EQ(dialog.control(CFolderCompare::pairTable).cellBackgrounds[0][3], 0x0000FF) << "the CRCs differ";
  dialog.onCommand(CFolderCompare::setRead);
  // The count is of checked files and not of rows: both sides of one pair make 2.
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Change status to Force download (no undo after this) on 2 files?")});
  EXPECT_EQ(m.right.rootSubFolder.scan.files[0]->scanState, scanOfferedAgain);
  EXPECT_EQ(m.left.rootSubFolder.scan.files[0]->scanState, scanOfferedAgain);
  EXPECT_EQ(dialog.text(CFolderCompare::checkedCount), QStringLiteral("0")) << "the rows are rebuilt without checks";

  // The status filter shows the changed file alone; a page past the end shows nothing.
  dialog.control(CFolderCompare::stateCombo).current = scanOfferedAgain;
  dialog.updateRules();
  EXPECT_EQ(dialog.control(CFolderCompare::pairTable).items.size(), 1);
  dialog.onCommand(CFolderCompare::nextPage);
  EXPECT_TRUE(dialog.control(CFolderCompare::pairTable).items.isEmpty());
  // The first step goes from page 2 back to 1; the second must stop there and not reach 0.
  dialog.onCommand(CFolderCompare::previousPage);
  dialog.onCommand(CFolderCompare::previousPage);
  EXPECT_EQ(dialog.page(), 1);
}

}  // namespace
