/*
 * Shows a line of progress text while a piece of work runs on worker_, and closes when the work
 * reports its result. runWait() wraps the whole course: it builds the dialog, runs it and returns
 * the report.
 */
#include "dialogs/CWaitDlg.h"

#include "dialogs/DialogForm.h"

namespace dialogs {

CWaitDlg::CWaitDlg(QString caption, QString firstText, Work work)
    : CToolTipDlg(dialogIdWait, false, std::move(caption), {{progressLine, ControlKind::label, {}}}),
      firstText_(std::move(firstText)), work_(std::move(work)),
      worker_({[this](const QString& text) {
                 setText(progressLine, text);
                 requestPush();
                 refreshForm();
               },
               [this](QString report) { finished(std::move(report)); }}) {}

void CWaitDlg::onInit() {
  // Set before the worker starts, so that it cannot replace a progress text.
  setText(progressLine, firstText_);
  worker_.start(work_);
}

bool CWaitDlg::onCancel() {
  worker_.stop();
  return true;
}

void CWaitDlg::finished(QString report) {
  // The report is stored before the form ends, because runWait() reads it right afterwards.
  report_ = std::move(report);
  endForm(IDOK);
}

std::optional<QString> runWait(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                               DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  CWaitDlg dialog(caption, firstText, std::move(work));
  runDialog(dialog, runner, prompts, parent);
  return dialog.report();
}

}  // namespace dialogs
