/*
 * Passes the monitor list's rows on to a Qt view. The list announces each change before and after
 * it makes it, and the model turns the pair into the matching begin and end calls or layout
 * signals; a changed row is told once, afterwards. Between beginRebuild() and endRebuild() these
 * reports are only counted, as one reset covers them. The count in changes_ tells shownFolders()
 * when its kept folders are out of date.
 */
#include "gui/monitor/MonitorTableModel.h"

#include "platform/FolderNames.h"

#include <QSet>

#include <algorithm>
#include <unordered_map>

namespace gui {

MonitorTableModel::MonitorTableModel(MonitorList& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {
  list_.setObserver(this);
  headings_ = MonitorList::columnHeadings(list_.view());
}

// The list is still called here, so it must outlive the model.
MonitorTableModel::~MonitorTableModel() { list_.setObserver(nullptr); }

void MonitorTableModel::showColumns() {
  ++changes_;
  beginResetModel();
  headings_ = MonitorList::columnHeadings(list_.view());
  endResetModel();
}

int MonitorTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(list_.size()); }

int MonitorTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(headings_.size()); }

QVariant MonitorTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= int(list_.size()) || index.column() >= MonitorRow::columnCount) return {};
  const MonitorRow& row = list_.row(std::size_t(index.row()));
  switch (role) {
    case Qt::DisplayRole:
      // Only the display is shortened; the row keeps the whole folder, which the tip shows.
      if (index.column() == folderColumn()) return platform::distinctFolderName(row.columns[std::size_t(index.column())], shownFolders());
      return row.columns[std::size_t(index.column())];
    case Qt::ToolTipRole:
      // The whole folder on its column, else the row's status text, as much as a tip holds.
      if (index.column() == folderColumn()) return row.columns[std::size_t(index.column())];
      return row.columns[5].left(1000);
    case Qt::DecorationRole:
      return index.column() == 0 ? look_.icon(rowTone(row, list_.view())) : QVariant();
    case Qt::BackgroundRole: {
      const QColor tint = look_.tint(rowTone(row, list_.view()));
      return tint.isValid() ? QVariant(tint) : QVariant();
    }
    default:
      return {};
  }
}

int MonitorTableModel::folderColumn() const {
  const auto found = std::find(headings_.begin(), headings_.end(), QStringLiteral("Folder"));
  return found == headings_.end() ? -1 : int(found - headings_.begin());
}

const QStringList& MonitorTableModel::shownFolders() const {
  // Asked again only after the rows changed: painting asks for every cell.
  if (foldersOf_ != changes_) {
    QSet<QString> folders;
    const int column = folderColumn();
    for (std::size_t row = 0; column >= 0 && row < list_.size(); ++row) folders.insert(list_.row(row).columns[std::size_t(column)]);
    shownFolders_ = QStringList(folders.begin(), folders.end());
    foldersOf_ = changes_;
  }
  return shownFolders_;
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= int(headings_.size())) return {};
  return headings_[std::size_t(section)];
}

void MonitorTableModel::beginRebuild() {
  beginResetModel();
  // From here the list's reports must not open inserts, removals or resets of their own inside
  // this reset; endRebuild() has to follow to close it.
  rebuilding_ = true;
}

void MonitorTableModel::endRebuild() {
  ++changes_;
  rebuilding_ = false;
  endResetModel();
}

void MonitorTableModel::rowsAboutToBeInserted(int first, int last) {
  // Qt wants this call before the rows exist, with `last` included: first 3 and last 5 announce
  // three rows.
  if (!rebuilding_) beginInsertRows({}, first, last);
}
void MonitorTableModel::rowsInserted() {
  ++changes_;
  if (!rebuilding_) endInsertRows();
}
void MonitorTableModel::rowsAboutToBeRemoved(int first, int last) {
  if (!rebuilding_) beginRemoveRows({}, first, last);
}
void MonitorTableModel::rowsRemoved() {
  ++changes_;
  if (!rebuilding_) endRemoveRows();
}
void MonitorTableModel::aboutToBeReset() {
  if (!rebuilding_) beginResetModel();
}
void MonitorTableModel::reset() {
  ++changes_;
  if (!rebuilding_) endResetModel();
}

void MonitorTableModel::rowsAboutToBeReordered() {
  if (rebuilding_) return;
  // Sent before the persistent indexes are read, since views may make theirs in answer to this
  // signal.
  Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  held_.clear();
  for (const QModelIndex& index : persistentIndexList()) {
    // A row's number is about to change, so its object is remembered instead. The key is only
    // compared, not followed.
    held_.emplace_back(index, list_.row(std::size_t(index.row())).key());
  }
}

// changes_ stays as it is: a new order leaves the set of listed folders the same.
void MonitorTableModel::rowsReordered() {
  if (rebuilding_) return;
  // One pass over the rows, not one per held index: a large selection of a
  // large list would cost their product.
  std::unordered_map<const void*, int> newRows;
  if (!held_.empty()) {
    newRows.reserve(list_.size());
    for (std::size_t row = 0; row < list_.size(); ++row) newRows.emplace(list_.row(row).key(), int(row));
  }
  for (const auto& [index, object] : held_) {
    const auto found = newRows.find(object);
    // An object no longer listed gets an invalid index, so a selection of it lapses instead of
    // passing to another row.
    changePersistentIndex(index, found == newRows.end() ? QModelIndex() : this->index(found->second, index.column()));
  }
  held_.clear();
  Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void MonitorTableModel::rowChanged(int row) {
  ++changes_;
  if (rebuilding_) return;
  Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

}  // namespace gui
