/*
 * Runs crash recovery on a thread of its own while the dialog lists its progress. The thread
 * gathers lines in lines_ under lock_ and posts to delivery_, whose deliver() moves them into the
 * list. When the thread has ended, the dialog closes itself if recovery may carry on, and
 * otherwise stays open. finish() stops and joins the thread, then returns that answer.
 */
#include "dialogs/CCrashRecoveryDlg.h"

#include "app/Logs.h"
#include "app/crash/CrashRecovery.h"

#include <QTime>

#include <unistd.h>

namespace dialogs {

CCrashRecoveryDlg::CCrashRecoveryDlg(CrashRecovery& recovery, std::function<void()> noAutoStart)
    : CToolTipDlg(dialogIdCrashRecovery, false, QStringLiteral("Uploading dump file"),
                  {{0, ControlKind::label, QStringLiteral("Vandrel has crashed, uploading\n dump file to Quorvane")},
                   {progressList, ControlKind::list, {}},
                   {noAutoStartButton, ControlKind::button, QStringLiteral("Do not auto start flows")}}),
      recovery_(recovery), noAutoStart_(std::move(noAutoStart)) {}

CCrashRecoveryDlg::~CCrashRecoveryDlg() { finish(); }

QString CCrashRecoveryDlg::listLine(const QTime& time, const QString& text) {
  // Gives for example "14:03:09 - Starting transfer"; deliver() looks for that ending, so the
  // separator must stay the same in both places.
  return time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" - ") + text;
}

void CCrashRecoveryDlg::onInit() {
  setShown(noAutoStartButton, bool(noAutoStart_));
  // Until a transfer runs there is nothing to skip.
  setEnabled(IDOK, false);
  if (thread_.joinable()) return;
  recovery_.setListLine([this](const QString& text) {
    std::lock_guard hold(lock_);
    lines_ << listLine(QTime::currentTime(), text);
    delivery_.post();
  });
  thread_ = std::thread([this] {
    debugLog("Thread id %lu uploaddump thread", static_cast<unsigned long>(::gettid()));
    const bool goOn = recovery_.run();
    // carryOn_ is written before done_ and under the same lock, so deliver() may read it without
    // the lock once it has seen done_.
    std::lock_guard hold(lock_);
    carryOn_ = goOn;
    done_ = true;
    delivery_.post();
  });
}

void CCrashRecoveryDlg::deliver() {
  QStringList lines;
  bool done = false;
  {
    std::lock_guard hold(lock_);
    // The swap keeps the lock short and hands over each line once.
    lines.swap(lines_);
    done = done_;
  }
  pullForm();
  ControlState& list = control(progressList);
  for (const QString& line : lines) {
    list.items << line;
    if (line.endsWith(QLatin1String(" - Starting transfer"))) setEnabled(IDOK, true);
  }
  // Selects the newest line; an empty list gives -1, no selection.
  list.current = int(list.items.size()) - 1;
  if (done && !threadEnded_) {
    threadEnded_ = true;
    setEnabled(IDOK, true);
    refreshForm();
    // Too many crashes: the operator reads why and closes the dialog.
    if (carryOn_) endForm(IDCANCEL);
    return;
  }
  refreshForm();
}

void CCrashRecoveryDlg::onOK() {
  if (threadEnded_) return;
  // The thread stops its upload and then ends the dialog.
  recovery_.stopEvent().set();
}

void CCrashRecoveryDlg::onCommand(int id) {
  if (id != noAutoStartButton || !noAutoStart_) return;
  setEnabled(noAutoStartButton, false);
  noAutoStart_();
}

bool CCrashRecoveryDlg::finish() {
  if (thread_.joinable()) {
    // The event is set before the join, which would otherwise wait for the whole upload.
    recovery_.stopEvent().set();
    thread_.join();
  }
  // The earlier callback captured this dialog, so it is replaced before the dialog can go.
  recovery_.setListLine([](const QString& line) { debugLog("Crash recovery : %s", line); });
  return carryOn_;
}

}  // namespace dialogs
