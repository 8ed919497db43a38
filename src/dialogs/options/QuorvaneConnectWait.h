// The CONNECT of the Server page and the Install dialog, under the wait
// window: the client runs on the window's worker, where it tells the
// operator nothing, and its report comes back to the dialog's thread, which
// shows the message.
#pragma once

#include "dialogs/options/OptionsHost.h"

#include <optional>

namespace dialogs {

// The report of the CONNECT with the account now in the settings; none when
// the operator cancelled the wait (or the sheet cannot connect).
std::optional<QuorvaneConnectReport> connectUnderWait(const OptionsHost& host);

}  // namespace dialogs
