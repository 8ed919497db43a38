/*
 * Keeps an ordered list of object rows, newest first, without owning the objects.
 */
#include "gui/MonitorRows.h"

#include <algorithm>

namespace gui {

bool MonitorRows::insertAtTop(void* object, Kind kind) {
  if (contains(object)) return false;
  rows_.insert(rows_.begin(), Row{object, kind});
  return true;
}

std::vector<std::size_t> MonitorRows::removeObject(const void* object) {
  std::vector<std::size_t> removed;
  // Going backwards keeps the positions still to visit valid after an erase, and a view can remove
  // rows in the returned order without adjusting them.
  for (std::size_t i = rows_.size(); i-- > 0;) {
    if (rows_[i].object != object) continue;
    rows_.erase(rows_.begin() + std::ptrdiff_t(i));
    removed.push_back(i);
  }
  return removed;
}

bool MonitorRows::contains(const void* object) const {
  return std::any_of(rows_.begin(), rows_.end(), [object](const Row& row) { return row.object == object; });
}

}  // namespace gui
