// "Upload files to Quorvane FTP" (496): files and folders dropped on the
// dialog, chosen with "Add Files" or the program's own support files ("Add
// standard Vandrel files") are sent to the maker's upload account on the
// upload's own thread; the status lines and each file's row follow it.
// Its button reads "Abort" while the upload runs and "Close" when it is
// done; either closes the dialog, stopping a running upload; the main
// window stays open. Without an upload account in the settings nothing can
// be queued and the dialog says so.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/QueuedDelivery.h"
#include "engine/support/SupportUpload.h"

#include <QStringList>

#include <memory>
#include <mutex>

namespace dialogs {

class Prompts;

class CUploadFilesDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdUploadFiles = 496;
  static constexpr int statusList = 1027;
  static constexpr int fileTable = 1232;
  static constexpr int addFiles = 1398;
  static constexpr int addStandardFiles = 1277;

  struct Setup {
    SupportFtpAccount account;
    QString serverFolder;  // `quorvanefolder`
    QString programFolder;
    QString dbFilesFolder;
    SupportRetryDelays delays;
  };

  CUploadFilesDlg(Setup setup, Prompts& prompts);
  ~CUploadFilesDlg() override;

  bool hasCancelButton() const override { return false; }
  QString okButtonText() const override { return QStringLiteral("Close"); }
  bool acceptsDroppedFiles() const override { return upload_ != nullptr; }
  void onInit() override;
  void onCommand(int id) override;
  void onDropFiles(const QStringList& paths) override;
  // Both end a running upload: the dialog is closed either way.
  void onOK() override;
  bool onCancel() override;
  void updateRules() override;

 private:
  void addStandard();
  void takeReports();

  Setup setup_;
  Prompts& prompts_;
  std::mutex reportsLock_;
  QStringList pending_;  // under reportsLock_
  QueuedDelivery delivery_;
  std::unique_ptr<SupportUpload> upload_;  // goes before the delivery it posts to
};

}  // namespace dialogs
