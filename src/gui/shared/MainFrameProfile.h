// The main window's entries of the application profile (Vandrel.ini), read
// when loading has finished and written when the window is destroyed, in the
// system's own formats:
//   [ScreenCoordinates] rect=left=%li right=%li top=%li bottom=%li
//   [Monitor] value=SortAscending=%i SortCol=%i GroupByProject=%i
//   [Monitor] activeColumnWidth, finishedColumnWidth, searchColumnWidth,
//             failedColumnWidth, waitingColumnWidth: widths separated by blanks
//   [Settings] mirrorarchivefilenumber=%lu
#pragma once

#include <QRect>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace platform {
class IniProfile;
}

namespace gui {

// Left, top, right and bottom as the profile keeps them (right and bottom one
// past the window).
struct WindowRect {
  long left = 10;
  long top = 10;
  long right = 1010;
  long bottom = 710;

  QRect toQRect() const { return QRect(int(left), int(top), int(right - left), int(bottom - top)); }
  static WindowRect fromQRect(const QRect& rect) {
    return {rect.left(), rect.top(), long(rect.left()) + rect.width(), long(rect.top()) + rect.height()};
  }
  bool operator==(const WindowRect&) const = default;
};

struct MonitorSettings {
  int sortAscending = 1;
  int sortColumn = 0;
  int groupByProject = 0;
  bool operator==(const MonitorSettings&) const = default;
};

// The five monitor views: 0 Active, 1 Finished, 2 Failed, 3 Waiting, 4 Search.
inline constexpr int monitorViewCount = 5;
using ColumnWidths = std::array<std::vector<int>, monitorViewCount>;

class MainFrameProfile {
 public:
  explicit MainFrameProfile(platform::IniProfile& profile) : profile_(profile) {}

  // Missing, short or negative: 10, 10, 1000 x 700.
  WindowRect windowRect() const;
  MonitorSettings monitorSettings() const;
  // An entry that does not yield its view's full count gives that view its
  // widths of `defaults`.
  ColumnWidths columnWidths(const ColumnWidths& defaults = defaultColumnWidths()) const;
  // Present and not empty: the number the mirror archive continues from.
  std::optional<unsigned long> mirrorArchiveFileNumber() const;

  void writeWindowRect(const WindowRect& rect);
  void writeMonitorSettings(const MonitorSettings& settings);
  void writeColumnWidths(const ColumnWidths& widths);
  void writeMirrorArchiveFileNumber(unsigned long number);

  static const ColumnWidths& defaultColumnWidths();

 private:
  platform::IniProfile& profile_;
};

}  // namespace gui
