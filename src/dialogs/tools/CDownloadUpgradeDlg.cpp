/*
 * Carries what the upgrade download reports from its thread into the dialog. The callbacks given
 * to download_ store a line, a percentage or the end of the run under reportsLock_ and then post
 * delivery_, whose handler takeReports moves them into the controls. The download starts in
 * onInit, after construction, so its callbacks find a complete dialog.
 */
#include "dialogs/tools/CDownloadUpgradeDlg.h"

#include "dialogs/presenters/Prompts.h"
#include "platform/Format.h"

#include <QFileInfo>

namespace dialogs {

CDownloadUpgradeDlg::CDownloadUpgradeDlg(UpgradeDownload::Setup setup, Prompts& prompts,
                                         std::function<void(const QString&)> report)
    : CToolTipDlg(dialogIdDownloadUpgrade, true, QStringLiteral("Download upgrade"),
                  {{statusList, ControlKind::list, {}}, {progressText, ControlKind::label, {}}}),
      prompts_(prompts), report_(std::move(report)), delivery_([this] { takeReports(); }),
      download_(std::move(setup),
                {[this](const QString& line) {
                   {
                     std::lock_guard hold(reportsLock_);
                     pending_ << line;
                   }
                   delivery_.post();
                 },
                 [this](int percent) {
                   {
                     std::lock_guard hold(reportsLock_);
                     pendingPercent_ = percent;
                   }
                   delivery_.post();
                 },
                 [this](const QString& file) {
                   {
                     std::lock_guard hold(reportsLock_);
                     pendingEnd_ = true;
                     pendingFile_ = file;
                   }
                   delivery_.post();
                 }}) {}

// The thread goes before the delivery it posts to.
CDownloadUpgradeDlg::~CDownloadUpgradeDlg() { download_.stop(); }

void CDownloadUpgradeDlg::onInit() { download_.start(); }

void CDownloadUpgradeDlg::waitForDownload() {
  download_.wait();
  // Called directly because the posted delivery may still wait for an event loop; if it runs
  // later, it finds pending_ empty and finished_ set.
  takeReports();
}

void CDownloadUpgradeDlg::takeReports() {
  QString verified;
  {
    std::lock_guard hold(reportsLock_);
    control(statusList).items << pending_;
    pending_.clear();
    if (pendingPercent_ >= 0) setText(progressText, platform::formatText("Downloaded %i %%", pendingPercent_));
    // An end without a file also finishes the dialog but leaves verified empty, so no folder
    // opens. pendingEnd_ stays set, and finished_ keeps later deliveries from opening the folder
    // again.
    if (pendingEnd_ && !finished_) {
      finished_ = true;
      verified = pendingFile_;
    }
  }
  // Outside the lock, so the download thread can go on reporting while the folder opens.
  if (!verified.isEmpty()) {
    prompts_.openFolder(QFileInfo(verified).path());
    if (report_) report_(QStringLiteral("New version downloaded!"));
  }
  requestPush();
  refreshForm();
}

}  // namespace dialogs
