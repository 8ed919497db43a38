/*
 * Keeps the cell records in rows and serves them to the view by role. Nearly every access to a
 * record goes through the const cell(), which does the bounds checks, so data() needs none of its
 * own. Changes to the table's shape are bracketed by the begin and end calls that Qt requires,
 * while changes inside a record are announced separately through cellChanged.
 */
#include "controls/XListModel.h"

namespace controls {

int XListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

int XListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(columns_.size()); }

QVariant XListModel::data(const QModelIndex& index, int role) const {
  const XListCellData* record = cell(index.row(), index.column());
  if (!record) return {};
  switch (role) {
    case Qt::DisplayRole:
      return record->text;
    case Qt::ToolTipRole:
      // The tip's text buffer held 80 characters with its end mark.
      return record->tooltip.isEmpty() ? QVariant() : QVariant(record->tooltip.left(maxToolTip));
    case Qt::ForegroundRole:
      return record->textColor.isValid() ? QVariant(record->textColor) : QVariant();
    case Qt::BackgroundRole:
      return record->backgroundColor.isValid() ? QVariant(record->backgroundColor) : QVariant();
    case Qt::TextAlignmentRole:
      // Indexing columns_ is in range because a row never has more records than there are columns,
      // and no column is ever removed.
      return QVariant::fromValue(columns_[std::size_t(index.column())].alignment | Qt::AlignVCenter);
    case Qt::CheckStateRole:
      return record->checkState < 0 ? QVariant() : QVariant(record->checkState);
    default:
      return {};
  }
}

QVariant XListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
  if (role == Qt::DisplayRole) return columns_[std::size_t(section)].heading;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(columns_[std::size_t(section)].alignment | Qt::AlignVCenter);
  return {};
}

void XListModel::insertColumn(int column, const Column& heading) {
  column = std::clamp(column, 0, int(columns_.size()));
  beginInsertColumns({}, column, column);
  // Rows already present are not touched: a row made with two columns still has two records after
  // a third is added, and cell() answers null for column 2.
  columns_.insert(columns_.begin() + column, heading);
  endInsertColumns();
}

int XListModel::insertRow(int row, const QString& text) {
  if (row < 0) return -1;
  row = std::min(row, int(rows_.size()));
  beginInsertRows({}, row, row);
  // With no columns yet the row is empty, and its text is dropped.
  std::vector<XListCellData> cells(columns_.size());
  if (!cells.empty()) cells.front().text = text;
  rows_.insert(rows_.begin() + row, std::move(cells));
  endInsertRows();
  return row;
}

bool XListModel::removeRow(int row) {
  if (row < 0 || row >= int(rows_.size())) return false;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
  return true;
}

void XListModel::removeAllRows() {
  beginResetModel();
  rows_.clear();
  endResetModel();
}

XListCellData* XListModel::cell(int row, int column) {
  // The cast is sound because this overload runs only on a non-const model, whose rows are not
  // const either.
  return const_cast<XListCellData*>(std::as_const(*this).cell(row, column));
}

const XListCellData* XListModel::cell(int row, int column) const {
  if (row < 0 || row >= int(rows_.size()) || column < 0) return nullptr;
  const auto& cells = rows_[std::size_t(row)];
  return column < int(cells.size()) ? &cells[std::size_t(column)] : nullptr;
}

void XListModel::cellChanged(int row, int column) {
  // Writing through the pointer from cell() notifies nobody, so the caller has to follow it with
  // this call.
  const QModelIndex changed = index(row, column);
  Q_EMIT dataChanged(changed, changed);
}

}  // namespace controls
