// The Activate Files list: the scan's tree, the activation of the checked
// files, and in its form a checked folder checking everything below it.
#include "dialogs/tools/CActivateFilesListDlg.h"
#include "app/CWException.h"
#include "support/TestSupport.h"

#include <QDir>

#include <atomic>

#include <gtest/gtest.h>

namespace {

using dialogs::CActivateFilesListDlg;

TEST(ActivateFilesListDlg, CheckedFilesGetNumberedActivationFiles) {
  testsupport::ProgramFolder folder;
  for (const char* file : {"jobs/a/page.pdf", "jobs/b/page.pdf", "jobs/b/c/page.pdf", "jobs/cover.pdf"}) {
    testsupport::writeFile(folder.file(QString::fromUtf8(file)), "x");
  }
  const QString target = folder.file(QStringLiteral("hot"));
  QDir().mkpath(target);
  struct Case {
    std::vector<int> checked;  // rows: jobs, a, page, b, c, page, page, cover.pdf
    QStringList written;       // files of the target afterwards
    const char* message;       // the refusal; empty: none
  };
  const char* noneChecked = "Please select the files to activate (check a folder to select all its files recursively)";
  const Case cases[] = {
      {{}, {}, noneChecked},
      {{7}, {"cover.xml"}, ""},
      // A folder's own check writes nothing: on screen its files are checked with it.
      {{3, 4}, {"cover.xml"}, noneChecked},
      {{2, 5, 6}, {"cover.xml", "page.xml", "page_002.xml", "page_003.xml"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written.join(u',').toStdString());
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
    for (const int row : c.checked) tree.itemChecks[std::size_t(row)] = true;
    QString refused;
    try {
      dialog.onOK();
    } catch (const CWException& e) {
      refused = e.message();
    }
    EXPECT_EQ(refused, QString::fromLatin1(c.message));
    EXPECT_EQ(testsupport::filesIn(target), c.written);
    EXPECT_EQ(reports.size(), c.message[0] ? 0 : qsizetype(c.checked.size()));
  }
}

TEST(ActivateFilesListDlg, ClosingDuringTheScanStopsIt) {
  testsupport::ProgramFolder folder;
  // A scan that runs until it is told to stop (or the wait gives up).
  std::atomic<bool> stopSeen = false;
  const auto scanUntilStopped = [&](const actions::ActivationScanRequest&, const std::atomic<bool>& stop,
                                    const std::function<void(const QString&)>& scanning) {
    scanning(QStringLiteral("deep"));
    stopSeen = testsupport::eventually([&] { return stop.load(); });
    return std::vector<actions::ActivationScanRow>{};
  };
  auto dialog = std::make_unique<CActivateFilesListDlg>(
      folder.file(QStringLiteral("hot")), actions::ActivationScanRequest{folder.file(QStringLiteral("deep")), {}, true},
      nullptr, scanUntilStopped);
  dialog->onInit();
  dialog.reset();  // joins the scan thread
  EXPECT_TRUE(stopSeen);
}

}  // namespace
