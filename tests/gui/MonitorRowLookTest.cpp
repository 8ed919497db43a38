// The monitor rows' tones: what each state and view shows, and pictures and
// tints that suit any palette.
#include "gui/monitor/MonitorRowLook.h"
#include "gui/monitor/MonitorTexts.h"

#include "model/files/File.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using gui::MonitorRow;
using gui::RowTone;

// The empty braces value-initialise the row, so a kind that has no state, such as a log entry or a
// group, reaches rowTone with its other fields at their defaults and not with leftover memory.
MonitorRow rowOf(MonitorRow::Kind kind) {
  MonitorRow row{};
  row.kind = kind;
  return row;
}

// The name is passed beside the state because the tone depends on both: fileReady with its usual
// name is waiting, while the same state with failStateName() is failed. The row keeps the pointer
// itself, not a copy of the text.
MonitorRow fileRow(int state, const QString* stateName) {
  MonitorRow row = rowOf(MonitorRow::Kind::file);
  row.state = state;
  row.stateName = stateName;
  return row;
}

TEST(MonitorRowLook, TheToneFollowsTheFilesStateAndTheView) {
  struct Case {
    const char* what;
    MonitorRow row;
    int view;
    RowTone tone;
  };
  // Rows that differ in one field show what decides. A log entry takes its tone from the view,
  // failed in one and finished in the other, while a processing file stays active in the search
  // view and a group has no tone even among the failed.
  const Case cases[] = {
      {"processing", fileRow(fileProcessing, gui::monitorStateName(fileProcessing)), gui::viewActive, RowTone::active},
      {"converting", fileRow(fileConverting, gui::monitorStateName(fileConverting)), gui::viewActive, RowTone::active},
      {"sending mail", fileRow(fileSendingMail, gui::monitorStateName(fileSendingMail)), gui::viewActive, RowTone::active},
      {"ready", fileRow(fileReady, gui::monitorStateName(fileReady)), gui::viewActive, RowTone::waiting},
      {"convert queue", fileRow(fileConvertQueue, gui::monitorStateName(fileConvertQueue)), gui::viewActive, RowTone::waiting},
      {"timed wait", fileRow(fileWaiting, gui::monitorStateName(fileWaiting)), gui::viewActive, RowTone::waiting},
      {"retry after an error", fileRow(fileRetryWait, gui::monitorStateName(fileRetryWait)), gui::viewActive, RowTone::failed},
      {"no template", fileRow(fileReady, gui::failStateName()), gui::viewActive, RowTone::failed},
      {"found by search", fileRow(fileProcessing, gui::monitorStateName(fileProcessing)), gui::viewSearch, RowTone::active},
      {"failed log", rowOf(MonitorRow::Kind::logEntry), gui::viewFailed, RowTone::failed},
      {"finished log", rowOf(MonitorRow::Kind::logEntry), gui::viewFinished, RowTone::finished},
      {"waiting for a status", rowOf(MonitorRow::Kind::waitFile), gui::viewWaiting, RowTone::waiting},
      {"transfer", rowOf(MonitorRow::Kind::socketTransfer), gui::viewActive, RowTone::active},
      {"project group", rowOf(MonitorRow::Kind::group), gui::viewActive, RowTone::none},
      {"group in the failed view", rowOf(MonitorRow::Kind::group), gui::viewFailed, RowTone::none},
  };
  for (const Case& c : cases) EXPECT_EQ(gui::rowTone(c.row, c.view), c.tone) << c.what;
}

TEST(MonitorRowLook, EachToneHasItsPictureAndATranslucentTint) {
  const gui::MonitorRowLook look;
  EXPECT_TRUE(look.icon(RowTone::none).isNull());
  EXPECT_FALSE(look.tint(RowTone::none).isValid());
  // Holds the sampled colour of the tones already visited, so each new tone is compared with those
  // before it; the fourth is checked against three.
  std::vector<QRgb> seen;
  for (const RowTone tone : {RowTone::active, RowTone::waiting, RowTone::failed, RowTone::finished}) {
    const QImage picture = look.icon(tone).pixmap(16, 16).toImage();
    // Ends the test before the pixel is read, since a null image has none to sample.
    ASSERT_FALSE(picture.isNull());
    // The disc's left part, in the picture's own pixels (twice as many at twice the scale).
    const QRgb centre = picture.pixel(QPoint(3, 8) * picture.devicePixelRatio());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), centre), 0) << "every tone its own colour";
    seen.push_back(centre);
    // The tint is laid over the row, so it must be valid yet faint: an alpha of at most 63 out of
    // 255 is just under a quarter opaque.
    const QColor tint = look.tint(tone);
    EXPECT_TRUE(tint.isValid());
    EXPECT_LT(tint.alpha(), 64) << "the palette's base shows through";
  }
}

}  // namespace
