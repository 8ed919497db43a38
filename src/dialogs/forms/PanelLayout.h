// Lays a panel's controls out as its control table places them: blocks (a
// titled group box, or a frameless block) in bands that hold columns of
// blocks side by side, and in each block the rows of a form: a label beside its field,
// buttons beside the field they act on, a column of buttons beside a list.
// Lists and tables take the height the panel has to spare.
#pragma once

#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/ControlNames.h"

#include <map>
#include <optional>
#include <utility>
#include <vector>

class QBoxLayout;
class QFormLayout;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace dialogs {

// A screen too narrow for blocks side by side: the blocks of a band that,
// even squeezed, would make the panel wider than `width` (its margins
// included) move to a band of their own below it, as many as need to, the
// first block of a band staying. Returns whether any moved.
bool wrapBands(QWidget& panel, int width);

class PanelLayout {
 public:
  // Rows that hide with a field: its label (`labels`, by the field's id),
  // and the form row a field has to itself (`rowForms`).
  PanelLayout(QWidget& panel, std::map<int, QLabel*>& labels, std::map<int, QFormLayout*>& rowForms);

  // A group starts a block; `box` is its frame, null for a group without a title.
  void startBlock(const ControlSpec& group, QWidget* box);
  void add(const ControlSpec& spec, QWidget* widget);
  // Lays out the last row and gives the spare height to what grows.
  void finish();

  // Whether the control takes a label of its own beside it.
  static bool labelledBeside(ControlKind kind);

 private:
  struct Row {
    int firstId = 0;
    QLabel* label = nullptr;
    std::vector<QWidget*> line;    // the field, its inline labels and what sits beside it
    std::vector<QWidget*> column;  // buttons beside a list
    bool grows = false;
    bool button = false;  // the row starts with a button
  };

  QFormLayout& form();
  void newBand();
  void newColumn();
  void addBlock(QWidget* block);
  void flush();

  QWidget& panel_;
  std::map<int, QLabel*>& labels_;
  std::map<int, QFormLayout*>& rowForms_;
  QVBoxLayout* outer_;
  // Alt+letter for each label beside a field, unique in the panel.
  MnemonicPicker mnemonics_;
  QBoxLayout* band_ = nullptr;
  QBoxLayout* column_ = nullptr;
  QFormLayout* form_ = nullptr;
  struct Column {
    QBoxLayout* band;
    QBoxLayout* column;
    bool grows = false;
  };
  std::vector<Column> columns_;
  std::optional<Row> row_;
  bool lastWasButton_ = false;
  ControlKind lastKind_ = ControlKind::group;
  bool lastWasPath_ = false;  // the last control shows a chosen path
  bool inColumn_ = false;
  int buttonsInLine_ = 0;
  QString groupTitle_;
};

}  // namespace dialogs
