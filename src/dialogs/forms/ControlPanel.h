// The widgets of one dialog or page, built from its presenter's control
// table. Every control carries its id (property "controlId"), so the tests
// and the balloon find it by the id the presenter uses. The panel copies the
// presenter's fields into the widgets and back, and runs the enable and
// show rules after each change the operator makes.
#pragma once

#include <QWidget>

#include <functional>
#include <map>

class CWException;

class QFormLayout;
class QLabel;
class QTreeWidgetItem;

namespace dialogs {

class Balloon;
class ControlFields;
class Prompts;

class ControlPanel final : public QWidget {
 public:
  static constexpr const char* idProperty = "controlId";

  ControlPanel(ControlFields& fields, QWidget* parent);

  // Null when the table has no such control.
  QWidget* control(int id) const;
  // Fields to widgets: everything, or only enabled and shown.
  // Copies every field into its widget; `except` (a list being clicked) keeps its widget as it is.
  void push(int except = 0);
  void pushStates();
  void hideEmptyGroups();
  // Widgets to fields.
  void pull();
  void focusFirst();

 private:
  void changed();
  // A list click or a link: the presenter's onCommand.
  void command(int id);
  // The item's check state to every item below it (trees that cascade).
  void cascadeCheck(QTreeWidgetItem& item);

  ControlFields& fields_;
  std::map<int, QWidget*> controls_;
  // The form row a control has to itself, and the label beside a control
  // that shares its row, by the control's id.
  std::map<int, QFormLayout*> rowForms_;
  std::map<int, QLabel*> labels_;
  bool pushing_ = false;
};

// A refused OK or page change: a balloon titled "Error" at the control the
// exception names, or a message box when it names none (code 0) or one
// that is not there.
void showValidationError(const CWException& error, const ControlPanel& panel, Balloon& balloon, Prompts& prompts);
// Runs an OK: false when `step` returns false or throws a CWException, which
// is shown as above.
bool validated(const std::function<bool()>& step, const ControlPanel& panel, Balloon& balloon, Prompts& prompts);

}  // namespace dialogs
