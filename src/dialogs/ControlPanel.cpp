/*
 * Builds one widget for each entry of a ControlFields table and keeps widgets and states in step.
 * push() copies the states into the widgets and pull() copies the user's input back. A user's
 * change runs changed(), which pulls, applies the rules and then pushes either everything or only
 * the enabled and shown flags. A button press goes to onCommand() between a pull and a full push.
 * Validation errors are shown at the control whose id the exception carries.
 */
#include "dialogs/ControlPanel.h"

#include "app/CWException.h"
#include "dialogs/Balloon.h"
#include "dialogs/ControlFields.h"
#include "dialogs/Prompts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {
QWidget* makeControl(const ControlSpec& spec, QWidget* parent) {
  switch (spec.kind) {
    case ControlKind::edit:
      return new QLineEdit(parent);
    case ControlKind::password: {
      auto* edit = new QLineEdit(parent);
      edit->setEchoMode(QLineEdit::Password);
      return edit;
    }
    case ControlKind::multiLine:
      return new QPlainTextEdit(parent);
    case ControlKind::check:
      return new QCheckBox(spec.label, parent);
    case ControlKind::radio:
      return new QRadioButton(spec.label, parent);
    case ControlKind::combo:
      return new QComboBox(parent);
    case ControlKind::list:
      return new QListWidget(parent);
    case ControlKind::label:
      return new QLabel(spec.label, parent);
    case ControlKind::button:
      return new QPushButton(spec.label, parent);
    case ControlKind::group:
      return new QGroupBox(spec.label, parent);
  }
  return nullptr;
}

// These kinds have no caption of their own, so their label becomes the form row's; the other kinds
// carry it in the widget.
bool labelledBeside(ControlKind kind) {
  return kind == ControlKind::edit || kind == ControlKind::password || kind == ControlKind::multiLine ||
         kind == ControlKind::combo || kind == ControlKind::list;
}
}  // namespace

ControlPanel::ControlPanel(ControlFields& fields, QWidget* parent) : QWidget(parent), fields_(fields) {
  auto* outer = new QVBoxLayout(this);
  QFormLayout* rows = nullptr;
  for (const ControlSpec& spec : fields_.controls()) {
    QWidget* widget = makeControl(spec, this);
    // The id is stored as a property and as the object name, so that a widget can be found by its
    // number.
    widget->setProperty(idProperty, spec.id);
    widget->setObjectName(QString::number(spec.id));
    widget->setToolTip(fields_.getToolTipText(spec.id));
    controls_[spec.id] = widget;
    if (spec.kind == ControlKind::group) {
      // The controls after a group sit in it, up to the next group.
      rows = new QFormLayout(static_cast<QGroupBox*>(widget));
      outer->addWidget(widget);
      continue;
    }
    // Controls ahead of the first group go into a plain form layout without a box.
    if (!rows) {
      rows = new QFormLayout;
      outer->addLayout(rows);
    }
    if (labelledBeside(spec.kind) && !spec.label.isEmpty()) {
      rows->addRow(spec.label, widget);
    } else {
      rows->addRow(widget);
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      // textEdited comes only from the user's typing, not from setText(); the signals connected
      // below also fire on changes by the program, which is why changed() tests pushing_.
      connect(edit, &QLineEdit::textEdited, this, [this] { changed(); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      connect(text, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      // Push buttons are tested before QAbstractButton, their base class, because they run a
      // command and have no check state to follow.
      connect(button, &QPushButton::clicked, this, [this, id = spec.id] {
        // The pull lets the command see the current input, and the push afterwards shows what it
        // changed.
        pull();
        fields_.onCommand(id);
        push();
      });
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget)) {
      connect(box, &QAbstractButton::toggled, this, [this] { changed(); });
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      connect(combo, &QComboBox::currentIndexChanged, this, [this] { changed(); });
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      connect(list, &QListWidget::currentRowChanged, this, [this] { changed(); });
    }
  }
  outer->addStretch();
}

QWidget* ControlPanel::control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// pushing_ stays set while the widgets are filled: their change signals would otherwise make
// changed() pull half-filled widgets over the states still to be copied.
void ControlPanel::push() {
  pushing_ = true;
  for (const auto& [id, widget] : controls_) {
    const ControlState& state = fields_.control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setText(state.text);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      // Setting the same text again would move the cursor to the start and drop the undo history.
      if (text->toPlainText() != state.text) text->setPlainText(state.text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      // An empty state text leaves the label with the text from its table entry.
      if (!state.text.isEmpty()) label->setText(state.text);
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget);
               box && !qobject_cast<QPushButton*>(widget)) {
      box->setChecked(state.checked);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      combo->clear();
      combo->addItems(state.items);
      // An index of -1 clears the selection. The items must be added first, since an index is only
      // valid once its item exists.
      combo->setCurrentIndex(state.current);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      list->clear();
      list->addItems(state.items);
      list->setCurrentRow(state.current);
    }
  }
  pushing_ = false;
  pushStates();
}

// Separate from push() so that a rule can enable or hide controls without rewriting the text being
// typed.
void ControlPanel::pushStates() {
  for (const auto& [id, widget] : controls_) {
    const ControlState& state = fields_.control(id);
    widget->setEnabled(state.enabled);
    widget->setVisible(state.shown);
  }
}

// Takes over only what the user can change: labels, groups and push buttons are passed over, and
// the items of lists and combos are not read back. For a list or combo, text becomes the text of
// the selected item.
void ControlPanel::pull() {
  for (const auto& [id, widget] : controls_) {
    ControlState& state = fields_.control(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      state.text = edit->text();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      state.text = text->toPlainText();
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget); box && !qobject_cast<QPushButton*>(widget)) {
      state.checked = box->isChecked();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      state.current = combo->currentIndex();
      state.text = combo->currentText();
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      state.current = list->currentRow();
      state.text = list->currentItem() ? list->currentItem()->text() : QString();
    }
  }
}

// With 0 as the wanted id, the first enabled control that accepts focus gets it, in table order;
// labels and groups accept none. If a specific control is wanted but disabled, the focus stays as
// it is.
void ControlPanel::focusFirst() {
  const int wanted = fields_.focusControl();
  for (const ControlSpec& spec : fields_.controls()) {
    QWidget* widget = control(spec.id);
    if ((wanted == 0 || spec.id == wanted) && widget->focusPolicy() != Qt::NoFocus && widget->isEnabled()) {
      widget->setFocus();
      return;
    }
  }
}

void ControlPanel::changed() {
  if (pushing_) return;
  pull();
  fields_.updateRules();
  // A full push happens only on request, because it rewrites the widgets; taking the request also
  // clears it.
  if (fields_.takePushRequest()) {
    push();
  } else {
    pushStates();
  }
}

// The exception's code doubles as a control id. Code 0, or an id the panel does not have, leads to
// a message instead of a balloon.
void showValidationError(const CWException& error, const ControlPanel& panel, Balloon& balloon, Prompts& prompts) {
  QWidget* at = error.code() != 0 ? panel.control(error.code()) : nullptr;
  if (at) {
    at->setFocus();
    balloon.showAt(at, QStringLiteral("Error"), error.message());
  } else {
    prompts.message(error.message());
  }
}

// Turns a CWException into false after showing it; other exceptions pass through to the caller.
bool validated(const std::function<bool()>& step, const ControlPanel& panel, Balloon& balloon, Prompts& prompts) {
  try {
    return step();
  } catch (const CWException& error) {
    showValidationError(error, panel, balloon, prompts);
    return false;
  }
}

}  // namespace dialogs
