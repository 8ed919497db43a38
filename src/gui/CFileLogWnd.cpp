#include "gui/CFileLogWnd.h"

#include "model/File.h"

#include <QHeaderView>
#include <QTimerEvent>

namespace gui {
namespace {

enum Column { timeColumn, stateColumn, projectColumn, folderColumn, sizeColumn, fileColumn, activeColumns };

const QStringList activeHeaders = {QStringLiteral("Time"),   QStringLiteral("State"), QStringLiteral("Project"),
                                   QStringLiteral("Folder"), QStringLiteral("Size"),  QStringLiteral("File")};

void showFile(QTreeWidgetItem& item, const File& file) {
  item.setText(stateColumn, QString::number(file.state()));
  item.setText(folderColumn, file.folder);
  item.setText(fileColumn, file.name);
}

}  // namespace

CFileLogWnd::CFileLogWnd(FrameBackend& backend, QWidget* parent) : QTreeWidget(parent), backend_(backend) {
  setColumnCount(activeColumns);
  setHeaderLabels(activeHeaders);
  setRootIsDecorated(false);
  setUniformRowHeights(true);
  // The widths are the profile's, kept as set.
  header()->setStretchLastSection(false);
  for (int column = 0; column < activeColumns; ++column) setColumnWidth(column, widths_[0][column]);
}

void CFileLogWnd::insertFile(void* file) {
  if (!rows_.insertAtTop(file, MonitorRows::Kind::file)) return;
  // The sender waits while the row is made, so the file is whole here; its
  // destructor takes the row away again (code 7) before it frees itself.
  auto* record = static_cast<File*>(file);
  record->hasRow = true;
  auto* item = new QTreeWidgetItem;
  showFile(*item, *record);
  insertTopLevelItem(0, item);
}

void CFileLogWnd::insertSocketFile(void* transfer) {
  if (!rows_.insertAtTop(transfer, MonitorRows::Kind::socketTransfer)) return;
  auto* item = new QTreeWidgetItem;
  item->setText(fileColumn, QStringLiteral("Socket transfer"));
  insertTopLevelItem(0, item);
}

void CFileLogWnd::deleteFile(void* object) {
  for (const std::size_t position : rows_.removeObject(object)) delete takeTopLevelItem(int(position));
}

void CFileLogWnd::refreshRows() {
  // Never waits for the list: a sender holding it would wait for this thread.
  const auto lock = backend_.tryLockFilesInWork();
  if (!lock.owns_lock()) return;
  const auto& rows = rows_.rows();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].kind != MonitorRows::Kind::file) continue;
    showFile(*topLevelItem(int(i)), *static_cast<const File*>(rows[i].object));
  }
}

void CFileLogWnd::enableTimer(bool on) {
  if (on && timerId_ == 0) timerId_ = startTimer(initialPeriodMs);
  if (!on && timerId_ != 0) {
    killTimer(timerId_);
    timerId_ = 0;
  }
}

void CFileLogWnd::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) {
    refreshRows();
    return;
  }
  QTreeWidget::timerEvent(event);
}

void CFileLogWnd::applyMonitorSettings(const MonitorSettings& settings, const ColumnWidths& widths) {
  settings_ = settings;
  widths_ = widths;
  for (int column = 0; column < activeColumns; ++column) setColumnWidth(column, widths_[0][column]);
}

ColumnWidths CFileLogWnd::columnWidths() const {
  ColumnWidths widths = widths_;
  for (int column = 0; column < activeColumns; ++column) widths[0][column] = columnWidth(column);
  return widths;
}

}  // namespace gui
