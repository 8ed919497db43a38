// The monitor list's rows as a table for the view: the texts the list made,
// nothing read from the objects behind them (those belong to the workers).
// The list tells the model of every change (MonitorListObserver).
#pragma once

#include "gui/monitor/MonitorList.h"
#include "gui/monitor/MonitorRowLook.h"

#include <QAbstractTableModel>

namespace gui {

class MonitorTableModel final : public QAbstractTableModel, public MonitorListObserver {
 public:
  MonitorTableModel(MonitorList& list, QObject* parent);
  ~MonitorTableModel() override;

  // The columns of the list's view.
  void showColumns();
  // While the list is built anew the view hears of it once, at the end,
  // instead of row by row.
  void beginRebuild();
  void endRebuild();

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void rowsAboutToBeInserted(int first, int last) override;
  void rowsInserted() override;
  void rowsAboutToBeRemoved(int first, int last) override;
  void rowsRemoved() override;
  void rowsAboutToBeReordered() override;
  void rowsReordered() override;
  void aboutToBeReset() override;
  void reset() override;
  void rowChanged(int row) override;

 private:
  // The Folder column shows a folder's name, with its parent's when another
  // listed folder has the same name; -1: the view has none.
  int folderColumn() const;
  const QStringList& shownFolders() const;

  MonitorList& list_;
  MonitorRowLook look_;
  // The listed rows' folders, made again when the rows changed since.
  mutable QStringList shownFolders_;
  mutable unsigned foldersOf_ = ~0u;
  unsigned changes_ = 0;
  std::vector<QString> headings_;
  // The objects behind the persistent indexes (the selection) while rows are reordered.
  std::vector<std::pair<QPersistentModelIndex, const void*>> held_;
  bool rebuilding_ = false;
};

}  // namespace gui
