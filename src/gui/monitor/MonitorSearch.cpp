#include "gui/monitor/MonitorSearch.h"

#include "app/Logs.h"
#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorTexts.h"
#include "model/quorvane/WaitFiles.h"
#include "platform/Format.h"

#include <QFile>

#include <mutex>

namespace gui {
namespace {

class Matches {
 public:
  Matches(const MonitorSearchInput& input, MonitorSearchResult& result) : input_(input), result_(result) {}

  // Adds the row when it holds the search text; false when the result is full.
  bool add(const QString& rowText, const QString& list) {
    if (result_.rows.size() >= input_.capacity) {
      result_.full = true;
      return false;
    }
    if (!rowText.toLower().contains(input_.needle)) return true;
    QStringList columns = rowText.split(QLatin1Char('\t')).mid(0, MonitorRow::columnCount - 1);
    while (columns.size() < MonitorRow::columnCount - 1) columns << QString();
    result_.rows.push_back(columns << list);
    return true;
  }

 private:
  const MonitorSearchInput& input_;
  MonitorSearchResult& result_;
};

}  // namespace

MonitorSearchResult searchMonitorLists(const MonitorSearchInput& input, const dialogs::DialogWork& work) {
  MonitorSearchResult result;
  result.capacity = input.capacity;
  Matches matches(input, result);
  for (const QString& row : input.activeRows) {
    if (!matches.add(row, QStringLiteral("Active"))) return result;
  }
  if (input.waiting) {
    const std::lock_guard lock(input.waiting->mutex());
    int visited = 0;
    for (const WaitFile* entry : input.waiting->entries()) {
      if (work.stopRequested()) return result;
      if (++visited % 200 == 0) debugLog("serach insert wait %i", visited);
      const QString row =
          waitTimeText(entry->time) + platform::formatText("\t%s\t%s\t%s\t\t\t", entry->projectCode, entry->name, entry->folder);
      if (!matches.add(row, QStringLiteral("Waiting"))) return result;
    }
  }
  for (std::size_t log = 0; log < input.logPaths.size(); ++log) {
    QFile file(input.logPaths[log]);
    if (!file.open(QIODevice::ReadOnly)) continue;
    // Read up to the end itself, not while atEnd() is false: a device that
    // streams has nothing buffered yet when it opens.
    for (QByteArray line = file.readLine(); !line.isEmpty(); line = file.readLine()) {
      if (work.stopRequested()) return result;
      QStringList fields = QString::fromUtf8(line).trimmed().split(QLatin1Char('\t'));
      // A failed line names its fail file before its reason; the columns the other way round.
      if (log == 1 && fields.size() > 5) fields.swapItemsAt(4, 5);
      if (!matches.add(fields.join(QLatin1Char('\t')), log == 0 ? QStringLiteral("Finished") : QStringLiteral("Failed"))) {
        return result;
      }
    }
  }
  return result;
}

}  // namespace gui
