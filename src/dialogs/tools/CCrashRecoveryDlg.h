// "Uploading dump file" (245), shown when the program starts again after a
// crash: the recovery (zip, upload, crash count) runs on the dialog's worker
// and its lines fill the list; the bar shows the share of the dump sent. "Close (skip upload)" stops the upload and
// the dialog ends when the recovery has; the dialog also ends by itself when
// the recovery is done, unless the program crashed too often, in which case
// it stays until it is closed. "Do not auto start flows" (only
// for a start with -regstart) keeps the program from starting processing.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"
#include "dialogs/workers/QueuedDelivery.h"

#include <atomic>
#include <functional>

class CrashRecovery;

namespace dialogs {

class CCrashRecoveryDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdCrashRecovery = 245;
  static constexpr int progressBar = 1172;
  static constexpr int progressList = 1027;
  static constexpr int noAutoStartButton = 1393;

  // `noAutoStart`: the button was pressed (null: the button is hidden).
  CCrashRecoveryDlg(CrashRecovery& recovery, std::function<void()> noAutoStart);
  ~CCrashRecoveryDlg() override;

  bool hasCancelButton() const override { return false; }
  QString okButtonText() const override { return QStringLiteral("Close (skip upload)"); }
  void onInit() override;
  void onOK() override;
  bool closesOnOk() const override { return threadEnded_; }
  void onCommand(int id) override;

  // Waits for the recovery (stopping its upload when the dialog closed
  // early); the recovery's answer: false when the program ends.
  bool finish();

  // A list line: "hh:mm:ss - text".
  static QString listLine(const QTime& time, const QString& text);

 private:
  void addLine(const QString& line);
  void showPercent();
  void recoveryEnded(bool carryOn);

  CrashRecovery& recovery_;
  std::function<void()> noAutoStart_;
  bool started_ = false;
  // Set by the recovery as it ends, read by finish() after it waited.
  std::atomic<bool> carryOn_ = true;
  bool threadEnded_ = false;
  // The latest share sent, set by the worker; shown on the GUI thread.
  std::atomic<int> percent_ = 0;
  QueuedDelivery percentDelivery_{[this] { showPercent(); }};
  DialogWorker<bool> worker_;  // last: stopped before the fields it reports into
};

}  // namespace dialogs
