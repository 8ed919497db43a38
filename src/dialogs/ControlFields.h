// What a dialog or page shows, without any widget: the table of its controls
// (id, kind, label) and the state of each control by id (text, check, list
// items and selection, enabled, shown). Presenters read and write these; the
// form copies them into its widgets and back. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace dialogs {

// The button ids every dialog shares.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

enum class ControlKind { edit, password, multiLine, check, radio, combo, list, label, button, group };

struct ControlSpec {
  int id = 0;
  ControlKind kind = ControlKind::edit;
  QString label;  // the label beside an edit or list, a button's or group's text
};

struct ControlState {
  QString text;
  bool checked = false;
  QStringList items;
  int current = -1;  // the selected item of a list or combo; -1: none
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
  // The tooltip of a control; empty: none.
  virtual QString getToolTipText(int controlId) const;

 private:
  std::vector<ControlSpec> controls_;
  std::map<int, ControlState> states_;
  int focus_ = 0;
  bool pushWanted_ = false;
};

}  // namespace dialogs
