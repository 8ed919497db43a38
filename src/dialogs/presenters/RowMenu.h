// The context menu of a dialog's list: a right click on a row selects the
// row and offers the presenter's commands for it, greyed where `enabled`
// says (as their buttons are); a chosen command runs as its button would. A
// click beside the rows opens nothing. GUI thread only.
#pragma once

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class QAbstractItemView;

namespace dialogs {

using RowMenuItems = std::vector<std::pair<int, QString>>;  // command id, text

void attachRowMenu(QAbstractItemView& view, RowMenuItems items, std::function<bool(int command)> enabled,
                   std::function<void(int command)> run);

}  // namespace dialogs
