// The Activate Files list without widgets: the scan's tree, and the
// activation of the checked files (a checked folder takes all its files).
#include "dialogs/tools/CActivateFilesListDlg.h"
#include "app/CWException.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using dialogs::CActivateFilesListDlg;

TEST(ActivateFilesListDlg, CheckedFilesAndFoldersGetNumberedActivationFiles) {
  testsupport::ProgramFolder folder;
  for (const char* file : {"jobs/a/page.pdf", "jobs/b/page.pdf", "jobs/b/c/page.pdf", "jobs/cover.pdf"}) {
    testsupport::writeFile(folder.file(QString::fromUtf8(file)), "x");
  }
  const QString target = folder.file(QStringLiteral("hot"));
  QDir().mkpath(target);
  struct Case {
    QStringList checked;  // item texts
    QStringList written;  // files of the target afterwards
    const char* message;  // the refusal; empty: none
  };
  const Case cases[] = {
      {{}, {}, "Please select the files to activate (check a folder to select all its files recursively)"},
      {{"cover.pdf"}, {"cover.xml"}, ""},
      // Folder b takes its sub folder's page too; a's page is checked by itself.
      {{"b", "page.pdf"}, {"cover.xml", "page.xml", "page_002.xml", "page_003.xml"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.checked.join(u',').toStdString());
    QStringList reports;
    CActivateFilesListDlg dialog(target, {folder.file(QStringLiteral("jobs")), QStringLiteral("*.pdf"), true},
                                 [&](const QString& line) { reports << line; });
    dialog.onInit();
    dialog.waitForScan();
    ASSERT_TRUE(dialog.finished());
    dialog.updateRules();
    EXPECT_TRUE(dialog.control(dialogs::IDOK).enabled);
    dialogs::ControlState& tree = dialog.control(CActivateFilesListDlg::fileTree);
    EXPECT_EQ(tree.items, (QStringList{folder.file(QStringLiteral("jobs")), "a", "page.pdf", "b", "c", "page.pdf",
                                       "page.pdf", "cover.pdf"}));
    EXPECT_EQ(tree.itemParents, (std::vector<int>{-1, 0, 1, 0, 3, 4, 3, 0}));
    for (const QString& text : c.checked) tree.itemChecks[std::size_t(tree.items.indexOf(text))] = true;
    QString refused;
    try {
      dialog.onOK();
    } catch (const CWException& e) {
      refused = e.message();
    }
    EXPECT_EQ(refused, QString::fromUtf8(c.message));
    EXPECT_EQ(testsupport::filesIn(target), c.written);
  }
}

TEST(ActivateFilesListDlg, ClosingDuringTheScanStopsIt) {
  testsupport::ProgramFolder folder;
  for (int i = 0; i < 200; ++i) testsupport::writeFile(folder.file(QStringLiteral("deep/%1/f.pdf").arg(i)), "x");
  auto dialog = std::make_unique<CActivateFilesListDlg>(folder.file(QStringLiteral("hot")),
                                                        actions::ActivationScanRequest{folder.file(QStringLiteral("deep")), {}, true},
                                                        nullptr);
  dialog->onInit();
  dialog.reset();  // joins the scan thread
  SUCCEED();
}

}  // namespace
