// The window a dialog shows while it waits on outside work (a test mail, a
// test alert, a connection): the work runs on a DialogWorker, so the
// windows keep answering; its latest progress text shows in a line, and
// Cancel (or the close box) stops the work and waits for it to end, which
// the work makes prompt by aborting its connection on the stop token. The
// window closes itself with OK once the work has reported.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/workers/DialogWorker.h"

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace dialogs {

class DialogRunner;
class Prompts;

class CWaitDlg final : public CToolTipDlg {
 public:
  // A dialog of our own: no id of the design's, no help topic.
  static constexpr int dialogIdWait = 0;
  static constexpr int progressLine = 1000;

  // The work's report, for its caller to show (a test mail's: empty when it
  // went well, else what went wrong).
  using Work = DialogWorker<QString>::Work;

  CWaitDlg(QString caption, QString firstText, Work work);

  bool hasOkButton() const override { return false; }
  QString cancelButtonText() const override { return QStringLiteral("Cancel"); }
  void onInit() override;
  bool onCancel() override;

  // Set once the work reported; none after Cancel.
  const std::optional<QString>& report() const { return report_; }

 private:
  void finished(QString report);

  QString firstText_;
  Work work_;
  std::optional<QString> report_;
  DialogWorker<QString> worker_;  // last: stopped before the fields it reports into
};

// Runs `work` under a wait window; its report when it ended, none when the
// operator cancelled.
std::optional<QString> runWait(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                               DialogRunner& runner, Prompts& prompts, QWidget* parent);

// The same for work that mostly ends at once (a check of the folders): it
// starts on a worker and the wait window shows only when it has not ended
// after `patience`; until then the window paints but takes no input. Cancel
// stops the work and waits for its current step (a probe of a hung mount
// ends when the mount answers).
std::optional<QString> runWaitWhenSlow(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                                       DialogRunner& runner, Prompts& prompts, QWidget* parent,
                                       std::chrono::milliseconds patience = std::chrono::milliseconds(250));
// The same for a presenter, which opens the wait window through `show`
// (its SubDialogs).
std::optional<QString> runWaitWhenSlow(const QString& caption, const QString& firstText, CWaitDlg::Work work,
                                       const std::function<void(CWaitDlg&)>& show,
                                       std::chrono::milliseconds patience = std::chrono::milliseconds(250));

}  // namespace dialogs
