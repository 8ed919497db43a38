/*
 * Turns the window's rectangle, list sorting, column widths and archive number into profile text
 * and back. Each value has a reading and a writing method that must agree on section, key and
 * format; a change to one side alone makes the reader fall back or misread. Text that cannot be
 * used never raises an error: the readers answer with defaults, or with nothing for an archive
 * number not yet set. The object keeps no copy, so every call goes to the referenced profile.
 */
#include "gui/shared/MainFrameProfile.h"

#include "platform/Format.h"
#include "platform/IniProfile.h"

#include <QStringList>

#include <cstdio>

namespace gui {
namespace {

const QString screenSection = QStringLiteral("ScreenCoordinates");
const QString monitorSection = QStringLiteral("Monitor");
const QString settingsSection = QStringLiteral("Settings");

// In view order (Active, Finished, Failed, Waiting, Search).
const std::array<QString, monitorViewCount> widthEntries = {
    QStringLiteral("activeColumnWidth"), QStringLiteral("finishedColumnWidth"), QStringLiteral("failedColumnWidth"),
    QStringLiteral("waitingColumnWidth"), QStringLiteral("searchColumnWidth")};

// The order in which the widths are read and written.
constexpr std::array<int, monitorViewCount> entryOrder = {0, 1, 4, 2, 3};

}  // namespace

const ColumnWidths& MainFrameProfile::defaultColumnWidths() {
  // The length of each row is also the number of columns columnWidths demands for that view, so a
  // column added to a list needs its width here too.
  static const ColumnWidths defaults = {
      std::vector<int>{115, 80, 100, 130, 200, 250},       // Active
      std::vector<int>{115, 80, 130, 200, 70, 250, 110},   // Finished
      std::vector<int>{115, 80, 130, 200, 70, 250},        // Failed
      std::vector<int>{115, 80, 130, 200, 120},            // Waiting
      std::vector<int>{115, 80, 130, 200, 70, 250, 110}};  // Search
  return defaults;
}

WindowRect MainFrameProfile::windowRect() const {
  const QByteArray text = profile_.getString(screenSection, QStringLiteral("rect")).toLatin1();
  WindowRect rect;
  long left = 0, right = 0, top = 0, bottom = 0;
  // All four numbers or none: a partly read rectangle is dropped for the default. The text runs
  // left, right, top, bottom, but WindowRect is filled left, top, right, bottom: "left=10
  // right=1010 top=20 bottom=720" returns {10, 20, 1010, 720}.
  if (std::sscanf(text.constData(), "left=%li right=%li top=%li bottom=%li", &left, &right, &top, &bottom) != 4 ||
      left < 0 || right < 0 || top < 0 || bottom < 0) {
    return rect;
  }
  return {left, top, right, bottom};
}

MonitorSettings MainFrameProfile::monitorSettings() const {
  const QByteArray text =
      profile_.getString(monitorSection, QStringLiteral("value"), QStringLiteral("SortAscending=1 SortCol=0 GroupByProject=0"))
          .toLatin1();
  MonitorSettings settings;
  // Fields the text does not yield keep their defaults, as the scan leaves them.
  std::sscanf(text.constData(), "SortAscending=%i SortCol=%i GroupByProject=%i", &settings.sortAscending,
              &settings.sortColumn, &settings.groupByProject);
  return settings;
}

ColumnWidths MainFrameProfile::columnWidths(const ColumnWidths& defaults) const {
  ColumnWidths widths = defaults;
  for (const int view : entryOrder) {
    const QStringList numbers = profile_.getString(monitorSection, widthEntries[view]).split(QLatin1Char(' '));
    const std::size_t count = widths[view].size();
    // An empty text splits into one empty field and so falls short here. Numbers beyond the count
    // are ignored.
    if (numbers.size() < qsizetype(count)) continue;
    std::vector<int> read;
    for (std::size_t i = 0; i < count; ++i) {
      bool ok = false;
      const int width = numbers[qsizetype(i)].toInt(&ok);
      // Stopping early leaves `read` short, so the size test below rejects the whole row and read
      // widths are never mixed with defaults. For Active, "115 80 x 130 200 250" yields 2 of 6; a
      // doubled blank has the same effect, as it makes an empty field.
      if (!ok) break;
      read.push_back(width);
    }
    if (read.size() == count) widths[view] = std::move(read);
  }
  return widths;
}

std::optional<unsigned long> MainFrameProfile::mirrorArchiveFileNumber() const {
  const QString text = profile_.getString(settingsSection, QStringLiteral("mirrorarchivefilenumber"));
  if (text.isEmpty()) return std::nullopt;
  // Text that does not start with a number gives 0, not an empty result.
  return std::strtoul(text.toLatin1().constData(), nullptr, 10);
}

void MainFrameProfile::writeWindowRect(const WindowRect& rect) {
  profile_.writeString(screenSection, QStringLiteral("rect"),
                       platform::formatText("left=%li right=%li top=%li bottom=%li", rect.left, rect.right, rect.top,
                                            rect.bottom));
}

void MainFrameProfile::writeMonitorSettings(const MonitorSettings& settings) {
  profile_.writeString(monitorSection, QStringLiteral("value"),
                       platform::formatText("SortAscending=%i SortCol=%i GroupByProject=%i", settings.sortAscending,
                                            settings.sortColumn, settings.groupByProject));
}

void MainFrameProfile::writeColumnWidths(const ColumnWidths& widths) {
  for (const int view : entryOrder) {
    QStringList numbers;
    for (const int width : widths[view]) numbers << QString::number(width);
    profile_.writeString(monitorSection, widthEntries[view], numbers.join(QLatin1Char(' ')));
  }
}

void MainFrameProfile::writeMirrorArchiveFileNumber(unsigned long number) {
  profile_.writeString(settingsSection, QStringLiteral("mirrorarchivefilenumber"), platform::formatText("%lu", number));
}

}  // namespace gui
