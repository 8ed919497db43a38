// One cell of the list control: what it shows and how it is changed in place.
// A row holds one record per column that existed when the row was inserted.
#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

namespace controls {

struct XListCellData {
  QString text;
  QString tooltip;
  bool combo = false;
  bool sort = false;             // the choices were sorted when the cell became a combo cell
  QStringList* psa = nullptr;    // the caller's choices: kept by address, must outlive the row
  int dropHeight = 10;           // most visible items of the combo's list
  int nInitialComboSel = -1;     // choice shown the first time the combo opens; -1 none
  bool edit = false;
  QColor textColor;              // invalid: the list's window-text colour
  QColor backgroundColor;        // invalid: the list's window colour
  int checkState = -1;           // -1 no check box, 0 clear, 1 checked
  void* itemData = nullptr;      // the caller's row data (first cell only)
};

}  // namespace controls
