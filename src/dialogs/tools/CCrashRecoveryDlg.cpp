/*
 * Runs the crash recovery on a worker thread and shows its lines and percentage while it works.
 * The recovery object calls back through two handlers that the thread installs and takes out
 * again, and the OK button changes meaning: during the run it asks the upload to stop, afterwards
 * it closes the dialog. The result says whether the program should carry on.
 */
#include "dialogs/tools/CCrashRecoveryDlg.h"

#include "app/Logs.h"
#include "app/crash/CrashRecovery.h"

#include <QTime>

#include <unistd.h>

namespace dialogs {

namespace {

// Where the recovery's lines go without the dialog.
void logLine(const QString& line) { debugLog("Crash recovery : %s", line); }

}  // namespace

CCrashRecoveryDlg::CCrashRecoveryDlg(CrashRecovery& recovery, std::function<void()> noAutoStart)
    : CToolTipDlg(dialogIdCrashRecovery, false, QStringLiteral("Uploading dump file"),
                  {{0, ControlKind::label, QStringLiteral("Vandrel has crashed, uploading\n dump file to Quorvane")},
                   {progressBar, ControlKind::progress, {}},
                   {progressList, ControlKind::list, {}},
                   {noAutoStartButton, ControlKind::button, QStringLiteral("Do not auto start flows")}}),
      recovery_(recovery), noAutoStart_(std::move(noAutoStart)),
      worker_({[this](const QString& line) { addLine(line); }, [this](bool carryOn) { recoveryEnded(carryOn); },
               true}) {}

// The handlers refer to this dialog, so the thread must end and they must be replaced before the
// fields go.
CCrashRecoveryDlg::~CCrashRecoveryDlg() { finish(); }

QString CCrashRecoveryDlg::listLine(const QTime& time, const QString& text) {
  return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + text;
}

void CCrashRecoveryDlg::onInit() {
  setShown(noAutoStartButton, bool(noAutoStart_));
  // Until a transfer runs there is nothing to skip.
  setEnabled(IDOK, false);
  // A second call must not start the recovery again.
  if (started_) return;
  started_ = true;
  worker_.start([this](const DialogWork& work) {
    debugLog("Thread id %lu uploaddump thread", static_cast<unsigned long>(::gettid()));
    // Closing the dialog early skips the upload.
    const std::stop_callback skipUpload(work.stopToken(), [this] { recovery_.stopEvent().set(); });
    recovery_.setListLine([&work](const QString& text) { work.progress(listLine(QTime::currentTime(), text)); });
    recovery_.setProgress([this](int percent) {
      // Posts only when the value changes: 10, 10, 11 after 0 gives two deliveries.
      if (percent_.exchange(percent) != percent) percentDelivery_.post();
    });
    carryOn_ = recovery_.run();
    // The line handler holds a reference to the worker's work object, so it is replaced before
    // this function returns.
    recovery_.setListLine(logLine);
    recovery_.setProgress({});
    return carryOn_.load();
  });
}

void CCrashRecoveryDlg::addLine(const QString& line) {
  pullForm();
  ControlState& list = control(progressList);
  list.items << line;
  // Matches the tail of what listLine builds, such as "12:00:05 - Starting transfer"; changing
  // either text would keep the skip button greyed during the transfer.
  if (line.endsWith(QLatin1String(" - Starting transfer"))) setEnabled(IDOK, true);
  list.current = int(list.items.size()) - 1;
  refreshForm();
}

void CCrashRecoveryDlg::showPercent() {
  pullForm();
  // Shows the latest value, which may be newer than the one that caused the call.
  control(progressBar).current = percent_.load();
  refreshForm();
}

void CCrashRecoveryDlg::recoveryEnded(bool carryOn) {
  // From here on onOK no longer signals the recovery, so the button simply closes the dialog.
  threadEnded_ = true;
  setEnabled(IDOK, true);
  refreshForm();
  // Too many crashes: the operator reads why and closes the dialog.
  if (carryOn) endForm(IDCANCEL);
}

void CCrashRecoveryDlg::onOK() {
  if (threadEnded_) return;
  // The thread stops its upload and then ends the dialog.
  recovery_.stopEvent().set();
}

void CCrashRecoveryDlg::onCommand(int id) {
  if (id != noAutoStartButton || !noAutoStart_) return;
  // Disabled before the call, so the request is made once.
  setEnabled(noAutoStartButton, false);
  noAutoStart_();
}

bool CCrashRecoveryDlg::finish() {
  // Stops the thread first, since it may still use the handlers replaced below. Calling this again
  // is expected: the destructor does so too.
  worker_.stop();
  recovery_.setListLine(logLine);
  recovery_.setProgress({});
  return carryOn_;
}

}  // namespace dialogs
