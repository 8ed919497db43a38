// How a monitor row looks besides its texts: a tone for what is happening to
// its file (active, waiting, failed, finished), shown as a small picture in
// the first column and a light tint of the row. The tint is translucent, so
// it suits a light and a dark palette alike. GUI thread only.
#pragma once

#include "gui/monitor/MonitorList.h"

#include <QColor>
#include <QIcon>

#include <array>

namespace gui {

enum class RowTone { none, active, waiting, failed, finished };

// The tone of a row of the list shown in `view`: the Failed and Finished
// views give theirs to every row, the Waiting view "waiting"; in the other
// views a file's row goes by its state.
RowTone rowTone(const MonitorRow& row, int view);

class MonitorRowLook {
 public:
  MonitorRowLook();
  // Null for RowTone::none.
  QIcon icon(RowTone tone) const { return icons_[std::size_t(tone)]; }
  // Invalid (no tint) for RowTone::none.
  QColor tint(RowTone tone) const;

 private:
  std::array<QIcon, 5> icons_;
};

}  // namespace gui
