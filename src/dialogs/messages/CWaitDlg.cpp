/*
 * Runs slow work on a worker while a window shows its progress, and hands the work's report to the
 * caller. runWait opens the window at once. runWaitWhenSlow first gives the work some patience and
 * opens the window only if it is still running; that window's own work is then just to wait for
 * the first worker's report.
 */
#include "dialogs/messages/CWaitDlg.h"

#include "dialogs/forms/DialogForm.h"

#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <mutex>

namespace dialogs {

// Both worker callbacks capture this, so the dialog must stay in place while the work runs.
CWaitDlg::CWaitDlg(QString caption, QString firstText, Work work)
    // As wide as a path: a text naming a long path loses its middle (the
    // whole text in the tooltip) instead of widening the window past the screen.
    : CToolTipDlg(dialogIdWait, false, std::move(caption),
                  {{progressLine, ControlKind::label, {}, Place::row, Width::path}}),
      firstText_(std::move(firstText)), work_(std::move(work)),
      worker_({[this](const QString& text) {
                 setText(progressLine, text);
                 requestPush();
                 refreshForm();
               },
               [this](QString report) { finished(std::move(report)); }}) {}

void CWaitDlg::onInit() {
  // Set before the start, so it cannot overwrite a progress text from the work.
  setText(progressLine, firstText_);
  worker_.start(work_);
}

bool CWaitDlg::onCancel() {
  // Sets no report, which is how callers tell a cancelled wait from an ended one.
  worker_.stop();
  return true;
}

void CWaitDlg::finished(QString report) {
  // Stored before the form ends, because the caller reads it as soon as the dialog returns.
  report_ = std::move(report);
  endForm(IDOK);
}

std::optional<QString> runWait(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                               DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  CWaitDlg dialog(caption, firstText, std::move(work));
  runDialog(dialog, runner, prompts, parent);
  return dialog.report();
}

std::optional<QString> runWaitWhenSlow(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                                       DialogRunner& runner, Prompts& prompts, QWidget* parent,
                                       std::chrono::milliseconds patience) {
  return runWaitWhenSlow(
      caption, firstText, std::move(work), [&](CWaitDlg& dialog) { runDialog(dialog, runner, prompts, parent); },
      patience);
}

std::optional<QString> runWaitWhenSlow(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                                       const std::function<void(CWaitDlg&)>& show,
                                       std::chrono::milliseconds patience) {
  QEventLoop patient;
  std::mutex lock;
  std::condition_variable_any ended;
  std::optional<QString> report;  // under lock
  // Declared after the loop, lock, condition and report its callback uses, so it is destroyed
  // before them on each return.
  DialogWorker<QString> worker({{}, [&](QString done) {
                                  {
                                    std::lock_guard guard(lock);
                                    report = std::move(done);
                                  }
                                  // Serves both possible waiters: the wait window's work through
                                  // the condition, and the patience loop through quit. The lock is
                                  // already released, so a woken waiter can take it.
                                  ended.notify_all();
                                  patient.quit();
                                }});
  worker.start(std::move(work));
  // The loop ends at the report or at this timer, whichever is first. With 250 ms, work of 40 ms
  // returns without a window, while work of 2 s gets one.
  QTimer::singleShot(patience, &patient, &QEventLoop::quit);
  if (worker.running()) patient.exec(QEventLoop::ExcludeUserInputEvents);
  if (!worker.running()) return report;
  // Still at work: the window waits for the report the worker delivers.
  CWaitDlg dialog(caption, firstText, [&](const DialogWork& wait) {
    std::unique_lock guard(lock);
    // Wakes for the report or for Cancel's stop request; after a stop without a report, the line
    // below returns an empty text.
    ended.wait(guard, wait.stopToken(), [&] { return report.has_value(); });
    return report.value_or(QString());
  });
  show(dialog);
  // Asks the window's report, not the worker's, since a cancelled window must give none.
  if (!dialog.report()) return std::nullopt;
  return report;
}

}  // namespace dialogs
