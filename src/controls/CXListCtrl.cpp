/*
 * A table view whose cells each have a record with text, colours, check state and editor kind. A
 * left press looks up the record and either flips its box or opens an editor over the cell; the
 * editor reports back, its text goes into the record and the parent is notified. An edit box
 * closes inside its own report, while a combo's reports start timers that end in closeCombo().
 * Opening either editor closes the one already open, and both use m_strInitialString.
 */
#include "controls/CXListCtrl.h"

#include "controls/CXCombo.h"
#include "controls/CXEdit.h"
#include "controls/CXHeaderCtrl.h"
#include "controls/ReportStyle.h"
#include "controls/XListDelegate.h"
#include "controls/XListModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace controls {

CXListCtrl::CXListCtrl(QWidget* parent) : QTableView(parent), model_(new XListModel(this)), header_(new CXHeaderCtrl(this)) {
  setHorizontalHeader(header_);
  setModel(model_);
  setItemDelegate(new XListDelegate(this));
  applyReportStyle(*this);
  // Clicks on the header and the scroll bars end an open edit.
  header_->viewport()->installEventFilter(this);
  horizontalScrollBar()->installEventFilter(this);
  verticalScrollBar()->installEventFilter(this);

  // Each fires once, 50 ms after its start: one turns painting on again after a combo was opened,
  // the others close the combo without or with its choice.
  for (QTimer* timer : {&drawingLock_, &comboCancel_, &comboComplete_}) {
    timer->setSingleShot(true);
    timer->setInterval(deferredCloseMs);
  }
  connect(&drawingLock_, &QTimer::timeout, this, [this] { viewport()->setUpdatesEnabled(true); });
  connect(&comboCancel_, &QTimer::timeout, this, [this] { closeCombo(false); });
  connect(&comboComplete_, &QTimer::timeout, this, [this] { closeCombo(true); });
}

CXListCtrl::~CXListCtrl() = default;

int CXListCtrl::InsertColumn(int column, const QString& heading, Qt::Alignment alignment, int width) {
  if (column < 0) return -1;
  // A position past the end appends: with 3 columns, 10 becomes 3, and 3 is returned.
  column = std::min(column, model_->columnCount());
  model_->insertColumn(column, {heading, alignment});
  setColumnWidth(column, width);
  return column;
}

int CXListCtrl::InsertItem(int row, const QString& text) { return model_->insertRow(row, text); }

bool CXListCtrl::DeleteItem(int row) {
  // Cancelled while its row still exists; left open, the box would later write its text into
  // whichever row had taken over this index.
  if (row == editRow_ && edit_) OnXEditEscape();
  return model_->removeRow(row);
}

void CXListCtrl::DeleteAllItems() {
  if (edit_) OnXEditEscape();
  model_->removeAllRows();
}

int CXListCtrl::GetItemCount() const { return model_->rowCount(); }

int CXListCtrl::GetColumnCount() const { return model_->columnCount(); }

XListCellData* CXListCtrl::cell(int row, int column) { return model_->cell(row, column); }

const XListCellData* CXListCtrl::cell(int row, int column) const { return model_->cell(row, column); }

void CXListCtrl::redrawCell(int row, int column) { model_->cellChanged(row, column); }

bool CXListCtrl::SetItemText(int row, int column, const QString& text) {
  XListCellData* record = cell(row, column);
  if (!record) return false;
  record->text = text;
  redrawCell(row, column);
  return true;
}

QString CXListCtrl::GetItemText(int row, int column) const {
  const XListCellData* record = cell(row, column);
  return record ? record->text : QString();
}

bool CXListCtrl::SetCellColors(int row, int column, const QColor& textColour, const QColor& backgroundColour) {
  XListCellData* record = cell(row, column);
  if (!record) return false;
  record->textColor = textColour;
  record->backgroundColor = backgroundColour;
  return true;
}

std::optional<std::pair<QColor, QColor>> CXListCtrl::GetCellColors(int row, int column) const {
  const XListCellData* record = cell(row, column);
  if (!record) return std::nullopt;
  // An invalid colour in the record stands for "not set", so the palette's colour is reported in
  // its place.
  const QColor text = record->textColor.isValid() ? record->textColor : palette().color(QPalette::Text);
  const QColor background = record->backgroundColor.isValid() ? record->backgroundColor : palette().color(QPalette::Base);
  return std::pair(text, background);
}

bool CXListCtrl::SetEdit(int row, int column) {
  XListCellData* record = cell(row, column);
  if (!record) return false;
  record->edit = true;
  redrawCell(row, column);
  return true;
}

// The choices may not be null, even to switch the combo off. The record keeps the caller's
// pointer, not a copy, so the list must live as long as the cell is a combo cell.
bool CXListCtrl::SetComboBox(int row, int column, bool enable, QStringList* choices, int dropHeight, int initialChoice,
                             bool sort) {
  XListCellData* record = cell(row, column);
  if (!record || !choices) return false;
  record->combo = enable;
  if (enable) {
    // Sorting comes before the initial choice is looked up, so the index counts in sorted order:
    // "b", "A" with index 0 shows "A".
    if (sort) std::sort(choices->begin(), choices->end(), [](const QString& a, const QString& b) {
      return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    record->psa = choices;
    record->dropHeight = std::max(1, dropHeight);
    record->nInitialComboSel = initialChoice >= 0 && initialChoice < choices->size() ? initialChoice : 0;
    record->sort = sort;
    record->text = choices->isEmpty() ? QString() : choices->at(record->nInitialComboSel);
  }
  redrawCell(row, column);
  return true;
}

bool CXListCtrl::SetCheckbox(int row, int column, int state) {
  XListCellData* record = cell(row, column);
  // -1 marks a cell without a box, 0 a clear box and 1 a checked one.
  if (!record || state < -1 || state > 1) return false;
  record->checkState = state;
  redrawCell(row, column);
  return true;
}

int CXListCtrl::GetCheckbox(int row, int column) const {
  const XListCellData* record = cell(row, column);
  return record ? record->checkState : -1;
}

int CXListCtrl::GetCheckedCount(int column) const {
  int count = 0;
  // A bad column makes GetCheckbox() answer -1 for each row, so the count is 0.
  for (int row = 0; row < GetItemCount(); ++row) count += GetCheckbox(row, column) == 1;
  return count;
}

bool CXListCtrl::SetItemToolTipText(int row, int column, const QString& text) {
  XListCellData* record = cell(row, column);
  if (!record) return false;
  record->tooltip = text;
  return true;
}

bool CXListCtrl::SetItemData(int row, void* data) {
  // The row's data lives in the record of column 0, so a row inserted before there were columns
  // cannot hold any.
  XListCellData* record = cell(row, 0);
  if (!record) return false;
  record->itemData = data;
  return true;
}

void* CXListCtrl::GetItemData(int row) const {
  const XListCellData* record = cell(row, 0);
  return record ? record->itemData : nullptr;
}

bool CXListCtrl::SelectItem(int row, bool scrollIntoView) {
  if (row < 0 || row >= GetItemCount()) return false;
  const QModelIndex index = model_->index(row, 0);
  // Select without a clearing flag leaves the rows that were selected earlier as they are.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  if (scrollIntoView) scrollTo(index, QAbstractItemView::EnsureVisible);
  return true;
}

// The selected rows come in no promised order, so the lowest is searched for; -1 when none is
// selected.
int CXListCtrl::GetCurSel() const {
  int first = -1;
  for (const QModelIndex& index : selectionModel()->selectedRows()) {
    if (first < 0 || index.row() < first) first = index.row();
  }
  return first;
}

QRect CXListCtrl::cellRect(int row, int column) const { return visualRect(model_->index(row, column)); }

void CXListCtrl::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QTableView::mousePressEvent(event);
    return;
  }
  const QPoint point = event->position().toPoint();
  const QModelIndex hit = indexAt(point);
  if (!hit.isValid()) {
    if (combo_) OnComboEscape();
    QTableView::mousePressEvent(event);
    return;
  }
  const int row = hit.row();
  // A row without cell records (inserted before any column) takes no clicks.
  if (!cell(row, 0)) return;
  const int column = hit.column();
  XListCellData* record = cell(row, column);
  if (!record || !cellRect(row, column).contains(point)) {
    if (combo_) OnComboEscape();
    QTableView::mousePressEvent(event);
    return;
  }
  // Tested before the editor kinds: a cell with a check box opens no editor on a click, even if it
  // is also marked as an edit or combo cell.
  if (record->checkState >= 0) {
    // Anywhere in the cell flips the box, not only on it.
    record->checkState = record->checkState == 0 ? 1 : 0;
    redrawCell(row, column);
    // The parent hears of the flip before the base class handles the press, so the selection it
    // sees is still the one from before the click.
    notify(notifications_.checkboxClicked, row, column);
    QTableView::mousePressEvent(event);
    return;
  }
  // The base class goes first, so that its own selection and focus handling is over when the
  // editor opens and takes the focus.
  QTableView::mousePressEvent(event);
  if (record->combo) {
    DrawComboBox(row, column);
  } else if (record->edit) {
    DrawEdit(row, column);
  }
}

void CXListCtrl::keyPressEvent(QKeyEvent* event) {
  QTableView::keyPressEvent(event);
  // Takes the lowest selected row after the key was handled, makes it current and scrolls it into
  // view.
  if (const int row = GetCurSel(); row >= 0) SelectItem(row, true);
}

void CXListCtrl::paintEvent(QPaintEvent* event) {
  QTableView::paintEvent(event);
  if (model_->rowCount() != 0) return;
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(0, 10, 0, 0), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   noItemsText);
}

bool CXListCtrl::eventFilter(QObject* watched, QEvent* event) {
  // The press is not swallowed: after the edit has ended it goes on to the base class's filter.
  if (event->type() == QEvent::MouseButtonPress && edit_) OnXEditKillFocus();
  return QTableView::eventFilter(watched, event);
}

void CXListCtrl::DrawEdit(int row, int column) {
  XListCellData* record = cell(row, column);
  if (!record || columnWidth(column) < minimumEditWidth) return;
  // Ending the old edit stores its text and may notify the parent, so it must happen before the
  // position fields are overwritten below.
  if (edit_) OnXEditKillFocus();
  if (combo_) closeCombo(false);
  // Scrolling moves the cell, so it comes before the rectangle is taken.
  scrollTo(model_->index(row, column), QAbstractItemView::EnsureVisible);
  const QRect cellArea = cellRect(row, column);
  const int left = cellArea.left() + 2;
  // Leaves a small gap at both sides: a cell at 100 with width 80 gets a box from 102 to 178, cut
  // off at the viewport's width.
  const int right = std::min(left + columnWidth(column) - 4, viewport()->width());
  m_strInitialString = record->text;
  editRow_ = row;
  editColumn_ = column;
  edit_ = std::make_unique<CXEdit>(m_strInitialString,
                                   CXEdit::Hooks{[this] { OnXEditKillFocus(); }, [this] { OnXEditEscape(); }}, viewport());
  edit_->setAlignment(model_->column(column).alignment | Qt::AlignVCenter);
  edit_->setFont(font());
  edit_->setGeometry(QRect(QPoint(left, cellArea.top() + 1), QPoint(right, cellArea.bottom())));
  edit_->show();
  edit_->setFocus(Qt::MouseFocusReason);
}

void CXListCtrl::OnXEditKillFocus() {
  if (!edit_) return;
  const QString text = edit_->text();
  // Deleted later: this may run inside the box's own key or focus handling.
  CXEdit* box = edit_.release();
  box->hide();
  box->deleteLater();
  const int row = editRow_;
  const int column = editColumn_;
  // Cleared before the parent is notified, so that its handler may open another editor without
  // having the new position wiped out.
  editRow_ = editColumn_ = -1;
  // If the cell is gone, the text is dropped and no notification is sent.
  if (!SetItemText(row, column, text)) return;
  notify(notifications_.editEnd, row, column);
}

// Puts back the text the cell had when the box was opened; the parent gets no notification.
void CXListCtrl::OnXEditEscape() {
  if (!edit_) return;
  CXEdit* box = edit_.release();
  box->hide();
  box->deleteLater();
  SetItemText(editRow_, editColumn_, m_strInitialString);
  editRow_ = editColumn_ = -1;
}

void CXListCtrl::DrawComboBox(int row, int column) {
  XListCellData* record = cell(row, column);
  if (!record || columnWidth(column) < minimumEditWidth) return;
  if (edit_) OnXEditKillFocus();
  if (combo_) closeCombo(false);
  comboRow_ = row;
  comboColumn_ = column;
  combo_ = std::make_unique<CXCombo>(CXCombo::Hooks{[this] { OnComboEscape(); }, [this] { OnComboComplete(); }},
                                     viewport());
  // Neither the viewport nor the combo inside it paints until drawingLock_ fires.
  viewport()->setUpdatesEnabled(false);
  drawingLock_.start();
  if (record->psa) {
    for (const QString& choice : *record->psa) {
      if (!choice.isEmpty()) combo_->addItem(choice);
    }
  }
  combo_->SetMaxVisibleItems(record->dropHeight);
  QString text = record->text;
  if (record->psa && !record->psa->isEmpty() && record->nInitialComboSel >= 0 &&
      record->nInitialComboSel < combo_->count()) {
    // Only the first opening shows the initial choice.
    text = combo_->itemText(record->nInitialComboSel);
    record->text = text;
    // From now on the cell's own text decides which item is shown.
    record->nInitialComboSel = -1;
  }
  int chosen = -1;
  if (text.isEmpty()) {
    if (combo_->count() > 0) {
      chosen = 0;
      // An empty cell takes the first item at once, before the operator has picked anything.
      record->text = combo_->itemText(0);
    }
  } else {
    // findText answers -1 for a text that is not among the items; that becomes 0, the first item.
    chosen = std::max(0, combo_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
  }
  combo_->setCurrentIndex(chosen);
  m_strInitialString = combo_->currentText();
  combo_->setGeometry(cellRect(row, column).adjusted(1, -1, 0, 0));
  combo_->show();
  combo_->raise();
  combo_->setFocus(Qt::MouseFocusReason);
}

// A timer already running keeps its time: the first report is closed first.
void CXListCtrl::OnComboComplete() {
  if (!comboComplete_.isActive()) comboComplete_.start();
}

void CXListCtrl::OnComboEscape() {
  if (!comboCancel_.isActive()) comboCancel_.start();
}

void CXListCtrl::closeCombo(bool complete) {
  // Both timers can run for one combo; the second to fire finds none and does nothing. After a
  // pick the completion timer is the earlier one, after a plain loss of focus the cancel timer is.
  if (!combo_) return;
  // Moved out first: hiding can take the focus and cause new reports, and the parent's handler may
  // open another combo.
  std::unique_ptr<CXCombo> combo = std::move(combo_);
  const int row = comboRow_;
  const int column = comboColumn_;
  comboRow_ = comboColumn_ = -1;
  // The cell is looked up again because its row may have been deleted while the timer ran.
  const bool chosen = complete && combo->currentIndex() >= 0 && cell(row, column);
  const QString text = combo->currentText();
  combo->hide();
  combo.reset();
  if (chosen) {
    SetItemText(row, column, text);
    notify(notifications_.comboSelection, row, column);
  } else {
    redrawCell(row, column);
  }
}

void CXListCtrl::notify(const std::function<void(int, int)>& notification, int row, int column) {
  if (notification) notification(row, column);
}

}  // namespace controls
