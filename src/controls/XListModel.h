// The rows of the list control: a table of cell records, columns first (a
// row gets one record per column that exists when it is inserted). Every
// index is checked: a bad row or column does nothing and answers the
// failure value. GUI thread only.
#pragma once

#include "controls/XListCellData.h"

#include <QAbstractTableModel>

#include <vector>

namespace controls {

class XListModel : public QAbstractTableModel {
 public:
  static constexpr int maxToolTip = 79;  // characters a cell's tip shows

  struct Column {
    QString heading;
    Qt::Alignment alignment;
  };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void insertColumn(int column, const Column& heading);
  // The row's index, or -1 when `row` is below 0 (beyond the end appends).
  int insertRow(int row, const QString& text);
  bool removeRow(int row);
  void removeAllRows();

  // Null for a bad index.
  XListCellData* cell(int row, int column);
  const XListCellData* cell(int row, int column) const;
  // Tells the view that a cell changed (it is drawn again).
  void cellChanged(int row, int column);
  const Column& column(int column) const { return columns_[std::size_t(column)]; }

 private:
  std::vector<Column> columns_;
  std::vector<std::vector<XListCellData>> rows_;
};

}  // namespace controls
