// What a dialog or page shows, without any widget: the table of its controls
// (id, kind, label) and the state of each control by id (text, check, list
// items and selection, enabled, shown). Presenters read and write these; the
// form copies them into its widgets and back. GUI thread only.
#pragma once

#include "dialogs/presenters/RowMenu.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

namespace controls {
class CPngImageList;
}

namespace dialogs {

// The button ids every dialog shares.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

// colorList: a list whose items have their own colours; tree: items under
// parents; link: a web link (text shown, `link` opened, checked once
// visited); richText: a read-only text shown as HTML when it is HTML;
// table: a list of rows in columns (the label holds the column titles and
// each item the cells of a row, both separated by tabs; itemColors colour
// whole rows); iconCombo: a combo of pictures, each item the number of a
// picture in the presenter's picture list (`pictures`; without one the
// numbers are shown); cellTable: a table (as `table`) whose cells the
// operator changes in place, each column as `cellKinds` says (text, edit,
// combo of `cellChoices`, check box: "1" checked, "0" clear; checkText: a
// check box beside the text, the cell "1" or "0" and the text, an empty cell
// without a box), its rows coloured by `itemColors` and single cells by
// `cellBackgrounds`, with a tip per row in `itemTips`; a row set in
// `itemLocked` shows its edit cells as plain text; value: a text the operator
// reads but does not change (a total), its label beside it.
enum class ControlKind { edit, password, multiLine, check, radio, combo, list, label, button, group, colorList, tree, link, richText, table,
                         iconCombo, cellTable, value, progress };

// Where a control sits. row: a row of its own, its label beside it (a
// button after a button joins its row, or the column the first one
// started; a button right after a list starts a column beside it, one
// right after an edit or combo sits beside it). beside: on the row of the control before it (Browse, Test, a
// second field with its own label). column: at the top of a column of
// buttons beside the list or table before it (New, Delete). A group placed
// beside starts a column to the right of the group before it, one placed in
// the column goes below it in the same column; a group without a title only
// starts a new block, without a frame.
enum class Place { row, beside, column };
// How wide a field is: the width of its row, a short number, a path
// (a label showing a path elides its middle), or half a row (a list of short
// items that stands beside another).
enum class Width { row, number, path, half };

struct ControlSpec {
  int id = 0;
  ControlKind kind = ControlKind::edit;
  QString label;  // the label beside an edit or list, a button's or group's text
  Place place = Place::row;
  Width width = Width::row;
};

struct ControlState {
  QString text;
  bool checked = false;
  QStringList items;
  int current = -1;  // the selected item of a list, tree or combo; -1: none
  std::vector<std::pair<int, int>> itemColors;  // colorList, table, cellTable: background and text, 0x00BBGGRR
  std::vector<int> itemParents;                 // tree: the parent item's index, -1 at the top
  std::vector<bool> itemChecks;                 // tree: a check box per item when not empty
  std::vector<int> itemImages;                  // tree: an index into the presenter's pictures per item (-1: none)
  QStringList itemPictures;                     // list: a picture file per item (empty: none)
  QString link;                                 // link: what a click opens
  enum class CellKind { text, edit, combo, check, checkText };
  std::vector<CellKind> cellKinds;                // cellTable: per column (missing: text)
  std::vector<QStringList> cellChoices;           // cellTable: a combo column's choices
  QStringList itemTips;                           // cellTable: the tooltip of every cell of a row
  std::vector<bool> itemLocked;                   // cellTable: rows whose edit cells are plain text
  std::vector<std::vector<int>> cellBackgrounds;  // cellTable: per row and column, 0x00BBGGRR; -1 the row's
  bool enabled = true;
  bool shown = true;
};

class ControlFields {
 public:
  explicit ControlFields(std::vector<ControlSpec> controls);
  virtual ~ControlFields();
  ControlFields(const ControlFields&) = delete;
  ControlFields& operator=(const ControlFields&) = delete;

  const std::vector<ControlSpec>& controls() const { return controls_; }
  // A control outside the table is a fault of the presenter: std::out_of_range.
  ControlState& control(int id);
  const ControlState& control(int id) const;

  QString text(int id) const { return control(id).text; }
  void setText(int id, QString text) { control(id).text = std::move(text); }
  bool checked(int id) const { return control(id).checked; }
  void setChecked(int id, bool on) { control(id).checked = on; }
  void setEnabled(int id, bool on) { control(id).enabled = on; }
  void setShown(int id, bool on) { control(id).shown = on; }

  // The control that gets the focus when the dialog opens; 0: the first.
  int focusControl() const { return focus_; }
  void setFocusControl(int id) { focus_ = id; }

  // The enable and show rules; the form runs them after each change.
  virtual void updateRules() {}
  // A rule that changed texts, items or selections (not only enabled and
  // shown) asks the form to copy every field into its widgets again.
  void requestPush() { pushWanted_ = true; }
  bool takePushRequest() { return std::exchange(pushWanted_, false); }
  // A button of the table (not OK or Cancel) was pressed.
  virtual void onCommand(int /*id*/) {}
  // What a presenter whose fields change by themselves (results of a
  // worker) asks of its form: take what the operator did into the fields,
  // show the fields again, or end the dialog with IDOK or IDCANCEL. Unset
  // without a form.
  struct FormHooks {
    std::function<void()> pull;
    std::function<void()> refresh;
    std::function<void(int)> end;
  };
  void setFormHooks(FormHooks hooks) { formHooks_ = std::move(hooks); }
  void pullForm() const {
    if (formHooks_.pull) formHooks_.pull();
  }
  void refreshForm() const {
    if (formHooks_.refresh) formHooks_.refresh();
  }
  void endForm(int result) const {
    if (formHooks_.end) formHooks_.end(result);
  }

  // The tooltip of a control; empty: none. By default the position fields'
  // shared texts.
  virtual QString getToolTipText(int controlId) const;
  // The pictures of an iconCombo (null: its numbers are shown) or of a
  // tree's items (`itemImages`; null: none).
  virtual const controls::CPngImageList* pictures(int /*controlId*/) const { return nullptr; }
  // The commands of a list's context menu (a right click on a row); empty: none.
  virtual RowMenuItems rowMenu(int /*listId*/) const { return {}; }
  // A tree whose check box on an item sets every item below it to the same state.
  virtual bool cascadesItemChecks(int /*treeId*/) const { return false; }

 private:
  std::vector<ControlSpec> controls_;
  std::map<int, ControlState> states_;
  int focus_ = 0;
  FormHooks formHooks_;
  bool pushWanted_ = false;
};

}  // namespace dialogs
