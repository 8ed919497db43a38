// A wait window run headless as the window's runner runs it: its work
// starts, and the event loop delivers until the work reported (IDOK) or a
// deadline passed (IDCANCEL; the window's worker is stopped when it goes).
#pragma once

#include "dialogs/messages/CWaitDlg.h"
#include "support/TestSupport.h"

#include <QCoreApplication>

namespace testsupport {

inline int runWaitToItsEnd(dialogs::CToolTipDlg& dialog) {
  auto& wait = dynamic_cast<dialogs::CWaitDlg&>(dialog);
  wait.onInit();
  const bool ended = eventually(
      [&wait] {
        QCoreApplication::processEvents();
        return wait.report().has_value();
      },
      20'000);
  return ended ? dialogs::IDOK : dialogs::IDCANCEL;
}

}  // namespace testsupport
