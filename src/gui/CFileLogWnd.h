// The monitor list's Active view as far as the GUI message protocol needs it:
// a row per file in work (code 4) or socket transfer (code 5), taken out by
// code 7 before its object is freed, and a refresh pass on timer 6 that
// reads the files' states. The views, grouping and sorting of the full
// monitor come later on top of this. GUI thread only.
#pragma once

#include "gui/FrameBackend.h"
#include "gui/MainFrameProfile.h"
#include "gui/MonitorRows.h"

#include <QTreeWidget>

namespace gui {

class CFileLogWnd : public QTreeWidget {
 public:
  static constexpr int initialPeriodMs = 500;

  explicit CFileLogWnd(FrameBackend& backend, QWidget* parent = nullptr);

  // Code 4: a file's row at the top, once.
  void insertFile(void* file);
  // Code 5.
  void insertSocketFile(void* transfer);
  // Code 7: every row of the object goes.
  void deleteFile(void* object);
  // Code 8 and timer 6: each file row shows its file's state again.
  void refreshRows();
  const MonitorRows& rows() const { return rows_; }

  // Timer 6.
  void enableTimer(bool on);
  bool timerRunning() const { return timerId_ != 0; }

  void applyMonitorSettings(const MonitorSettings& settings, const ColumnWidths& widths);
  MonitorSettings monitorSettings() const { return settings_; }
  // The widths of every view, the visible one (Active) taken from the columns.
  ColumnWidths columnWidths() const;

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  FrameBackend& backend_;
  MonitorRows rows_;
  MonitorSettings settings_;
  ColumnWidths widths_ = MainFrameProfile::defaultColumnWidths();
  int timerId_ = 0;
};

}  // namespace gui
