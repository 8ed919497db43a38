// The report list of the dialogs whose cells the operator changes in place:
// check-box cells, edit cells and combo cells, coloured cells, a tool tip per
// cell (its first 79 characters), the caller's data per row. At most one
// in-cell editor is open at a time; the list owns it.
//
// The parent learns of changes through three notifications, called at once
// (the list waits for them) with the row and the column:
// `checkboxClicked` (a click flipped a box), `editEnd` (an edit box closed
// by Enter or by losing the focus, changed or not) and `comboSelection` (a
// combo closed with a choice, the same one or not).
//
// Every row and column index is checked: a bad one does nothing and answers
// the failure value (false, -1, null or an empty text). Columns come before
// rows: a row has cells for the columns that existed when it was inserted.
// GUI thread only.
#pragma once

#include "controls/XListCellData.h"

#include <QTableView>
#include <QTimer>

#include <functional>
#include <memory>

namespace controls {

class CXCombo;
class CXEdit;
class CXHeaderCtrl;
class XListModel;

class CXListCtrl : public QTableView {
 public:
  static constexpr int deferredCloseMs = 50;  // combos close after their own handling
  static constexpr int minimumEditWidth = 5;
  static inline const QString noItemsText = QStringLiteral("There are no items to show in this view.");

  struct Notifications {
    std::function<void(int row, int column)> checkboxClicked;
    std::function<void(int row, int column)> editEnd;
    std::function<void(int row, int column)> comboSelection;
  };

  explicit CXListCtrl(QWidget* parent = nullptr);
  ~CXListCtrl() override;

  void setNotifications(Notifications notifications) { notifications_ = std::move(notifications); }

  int InsertColumn(int column, const QString& heading, Qt::Alignment alignment = Qt::AlignLeft, int width = 100);
  int InsertItem(int row, const QString& text);
  bool DeleteItem(int row);
  void DeleteAllItems();
  int GetItemCount() const;
  int GetColumnCount() const;

  bool SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  // Changes nothing on screen until the cell is next drawn.
  bool SetCellColors(int row, int column, const QColor& textColour, const QColor& backgroundColour);
  std::optional<std::pair<QColor, QColor>> GetCellColors(int row, int column) const;

  bool SetEdit(int row, int column);
  // With `enable`: sorts `choices` in place (ignoring case) when `sort` is
  // set, keeps its address, and shows the choice at `initialChoice` (an index
  // outside the list becomes 0). Without: the cell stops being a combo cell.
  bool SetComboBox(int row, int column, bool enable, QStringList* choices, int dropHeight, int initialChoice, bool sort);
  bool SetCheckbox(int row, int column, int state);
  int GetCheckbox(int row, int column) const;
  int GetCheckedCount(int column) const;
  bool SetItemToolTipText(int row, int column, const QString& text);
  bool SetItemData(int row, void* data);
  void* GetItemData(int row) const;
  bool SelectItem(int row, bool scrollIntoView);
  int GetCurSel() const;

  // Open the editors (the left button does).
  void DrawEdit(int row, int column);
  void DrawComboBox(int row, int column);
  // The editor's reports.
  void OnXEditKillFocus();
  void OnXEditEscape();
  void OnComboComplete();
  void OnComboEscape();

  CXEdit* editBox() const { return edit_.get(); }
  CXCombo* comboBox() const { return combo_.get(); }
  // The cell's rectangle in the viewport: column 0 ends where the next
  // column of positive width begins.
  QRect cellRect(int row, int column) const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  XListCellData* cell(int row, int column);
  const XListCellData* cell(int row, int column) const;
  void redrawCell(int row, int column);
  void closeCombo(bool complete);
  void notify(const std::function<void(int, int)>& notification, int row, int column);

  XListModel* model_;
  CXHeaderCtrl* header_;
  Notifications notifications_;
  QString m_strInitialString;
  std::unique_ptr<CXEdit> edit_;
  int editRow_ = -1;
  int editColumn_ = -1;
  std::unique_ptr<CXCombo> combo_;
  int comboRow_ = -1;
  int comboColumn_ = -1;
  QTimer drawingLock_;    // timer 1: drawing resumes
  QTimer comboCancel_;    // timer 2
  QTimer comboComplete_;  // timer 3
};

}  // namespace controls
