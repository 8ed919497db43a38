// The rows of the monitor list as the GUI message protocol keeps them: each
// row points at the object it shows (a File in work, a socket-link transfer).
// A row is added by code 4 or 5 (at the top, once per object) and every row
// of an object goes with code 7, sent by the object's destructor before it
// frees itself: after removeObject returns nothing here points at it.
// GUI thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace gui {

class MonitorRows {
 public:
  enum class Kind { file, socketTransfer };
  struct Row {
    void* object;
    Kind kind;
  };

  // False when the object has a row already.
  bool insertAtTop(void* object, Kind kind);
  // The positions the object's rows had, highest first (for the view).
  std::vector<std::size_t> removeObject(const void* object);
  bool contains(const void* object) const;

  const std::vector<Row>& rows() const { return rows_; }
  std::size_t size() const { return rows_.size(); }

 private:
  std::vector<Row> rows_;
};

}  // namespace gui
