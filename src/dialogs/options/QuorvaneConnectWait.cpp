#include "dialogs/options/QuorvaneConnectWait.h"

#include "dialogs/messages/CWaitDlg.h"
#include "model/settings/RootSettings.h"

namespace dialogs {

std::optional<QuorvaneConnectReport> connectUnderWait(const OptionsHost& host) {
  if (!host.sendConnect || !host.runDialog) return std::nullopt;
  // Written by the work before it reports; read only after the window
  // closed on that report, which the worker's delivery orders after it.
  std::optional<QuorvaneConnectReport> ended;
  CWaitDlg wait(QStringLiteral("Connect to Quorvane"),
                QStringLiteral("Connecting to %1:%2").arg(host.settings->hostname).arg(host.settings->port),
                [&host, &ended](const DialogWork& work) {
                  ended = host.sendConnect(work.stopToken());
                  return ended->message;
                });
  host.runDialog(wait);
  if (!wait.report()) return std::nullopt;
  return ended;
}

}  // namespace dialogs
