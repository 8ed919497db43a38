// What the move-or-copy-to-folder action does with Quorvane's status codes:
// the holds before delivery (a status code stored for the item; the
// activation of the file by Quorvane), and the answers through which the
// Quorvane documents and the message builder see the actions.
#pragma once

#include <QString>

class ActionNodeBase;
class File;

namespace actions {

// The status-code holds before delivery, in order:
// - with `enablestatuswait`, the file waits (state 7, wait type 7) until the
//   stored status codes of its item hold `statusWaitId`;
// - in the wait-for-status form, a file that Quorvane has not activated yet
//   is reported (state 6, once its md5 is known) and then held (state 7).
// True when the file may be delivered now. Instead of holding a file whose
// earlier action is not done, throws "Retrying earlier action that failed"
// with that action current (the file goes on its retry path).
bool passStatusWaits(const ActionNodeBase& action, int statusWaitId, File& file);

}  // namespace actions
