#include "dialogs/forms/PanelLayout.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>

namespace dialogs {

namespace {

// More buttons than this in one row start another: the dialog stays narrow.
constexpr int buttonsPerLine = 5;

bool growsTall(ControlKind kind) {
  return kind == ControlKind::list || kind == ControlKind::tree || kind == ControlKind::table || kind == ControlKind::cellTable ||
         kind == ControlKind::multiLine || kind == ControlKind::richText || kind == ControlKind::colorList;
}

// Set on a widget that takes the width its line has to spare; read when its row is laid out.
constexpr const char* fillsLineProperty = "fillsLine";
// Set on an edit that holds a path: its label stands above it, so the path
// and its Browse get the block's whole width.
constexpr const char* pathEditProperty = "pathEdit";

bool isList(ControlKind kind) {
  return kind == ControlKind::list || kind == ControlKind::table || kind == ControlKind::tree || kind == ControlKind::cellTable ||
         kind == ControlKind::colorList;
}

bool isField(ControlKind kind) {
  return kind == ControlKind::edit || kind == ControlKind::password || kind == ControlKind::combo;
}

// A field that takes the width its line has to spare.
bool fillsLine(const ControlSpec& spec) {
  if (spec.width == Width::number) return false;
  return PanelLayout::labelledBeside(spec.kind) || growsTall(spec.kind) || spec.kind == ControlKind::password ||
         spec.kind == ControlKind::iconCombo || spec.kind == ControlKind::progress ||
         (spec.kind == ControlKind::label && spec.width == Width::path);
}

void applyWidth(const ControlSpec& spec, QWidget& widget) {
  const QFontMetrics metrics = widget.fontMetrics();
  switch (spec.width) {
    case Width::row:
    case Width::half:
      break;
    case Width::number:
      // Ten digits and the frame.
      if (qobject_cast<QLineEdit*>(&widget) || qobject_cast<QComboBox*>(&widget)) {
        widget.setMaximumWidth(metrics.horizontalAdvance(QString(10, QLatin1Char('0'))) + 2 * metrics.height());
      }
      break;
    case Width::path:
      if (qobject_cast<QLineEdit*>(&widget)) widget.setMinimumWidth(40 * metrics.averageCharWidth());
      break;
  }
}

// Qt measures a text with a mnemonic as one run but draws the underlined
// letter as a run of its own, so a kerned pair ("To") is drawn wider than
// measured and loses its last pixels: the control keeps room for the text
// as drawn.
void keepRoomForMark(QWidget& widget, const QString& marked) {
  const qsizetype mark = marked.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
  if (mark < 0) return;
  const QFontMetricsF runs(widget.font());
  const auto plain = [](QString part) { return part.replace(QStringLiteral("&&"), QStringLiteral("&")); };
  const qreal drawn = runs.horizontalAdvance(plain(marked.left(mark))) + runs.horizontalAdvance(marked.at(mark + 1)) +
                      runs.horizontalAdvance(plain(marked.mid(mark + 2)));
  const int more = int(std::ceil(drawn)) - QFontMetrics(widget.font()).size(Qt::TextShowMnemonic, marked).width();
  if (more > 0) widget.setMinimumWidth(widget.minimumSizeHint().width() + more);
}

QLabel* markedLabel(MnemonicPicker& mnemonics, const QString& text, QWidget& parent) {
  auto* label = new QLabel(mnemonics.marked(text), &parent);
  keepRoomForMark(*label, label->text());
  return label;
}

}  // namespace

bool PanelLayout::labelledBeside(ControlKind kind) {
  return kind == ControlKind::edit || kind == ControlKind::password || kind == ControlKind::multiLine ||
         kind == ControlKind::combo || kind == ControlKind::iconCombo || kind == ControlKind::list || kind == ControlKind::colorList ||
         kind == ControlKind::tree || kind == ControlKind::value;
}

PanelLayout::PanelLayout(QWidget& panel, std::map<int, QLabel*>& labels, std::map<int, QFormLayout*>& rowForms)
    : panel_(panel), labels_(labels), rowForms_(rowForms), outer_(new QVBoxLayout(&panel)) {}

void PanelLayout::newBand() {
  band_ = new QHBoxLayout;
  outer_->addLayout(band_);
  column_ = nullptr;
}

void PanelLayout::newColumn() {
  column_ = new QVBoxLayout;
  band_->addLayout(column_, 1);
  columns_.push_back({band_, column_});
}

void PanelLayout::addBlock(QWidget* block) {
  form_ = new QFormLayout(block);
  column_->addWidget(block);
  lastWasButton_ = false;
}

void PanelLayout::startBlock(const ControlSpec& group, QWidget* box) {
  flush();
  groupTitle_ = group.label;
  if (!band_ || group.place == Place::row) newBand();
  if (!column_ || group.place != Place::column) newColumn();
  addBlock(box ? box : new QWidget(&panel_));
  if (!box) form_->setContentsMargins(0, 0, 0, 0);
  lastKind_ = ControlKind::group;
  lastWasPath_ = false;
}

QFormLayout& PanelLayout::form() {
  if (!form_) {
    newBand();
    newColumn();
    addBlock(new QWidget(&panel_));
    form_->setContentsMargins(0, 0, 0, 0);
  }
  return *form_;
}

void PanelLayout::add(const ControlSpec& spec, QWidget* widget) {
  applyWidth(spec, *widget);
  // Check boxes, radio buttons and buttons take their letters from the same pool as the labels.
  if (auto* box = qobject_cast<QAbstractButton*>(widget); box && !box->text().isEmpty()) {
    box->setText(mnemonics_.marked(box->text()));
    keepRoomForMark(*box, box->text());
  }
  widget->setProperty(fillsLineProperty, fillsLine(spec));
  widget->setProperty(pathEditProperty, spec.width == Width::path && isField(spec.kind));
  const bool button = spec.kind == ControlKind::button;
  // A field whose label repeats its group's title shows the title once.
  const bool labelled = labelledBeside(spec.kind) && !spec.label.isEmpty() && spec.label != groupTitle_;
  Place place = spec.place;
  // Buttons in a run share a row (or the column the first one started);
  // buttons right after a list stand in a column beside it, and one right
  // after a field beside the field (Browse, Test).
  if (place == Place::row && button && row_) {
    if (lastWasButton_) {
      place = inColumn_ ? Place::column : buttonsInLine_ < buttonsPerLine ? Place::beside : Place::row;
    } else if (isList(lastKind_)) {
      place = Place::column;
    } else if (isField(lastKind_) || lastWasPath_ || lastKind_ == ControlKind::radio) {
      // Browse after the path it chooses; an option's button (Status after
      // "Set") after the option, not at the far side of the block.
      place = Place::beside;
    }
  }
  // A text of the program's (no words of its own) right after a button
  // beside an option or field shows what the button chose: it follows it.
  if (place == Place::row && spec.kind == ControlKind::label && spec.label.isEmpty() && spec.width != Width::path &&
      lastWasButton_ && row_ && !inColumn_ && row_->line.size() > 1) {
    place = Place::beside;
  }
  if (place == Place::column && row_) {
    row_->column.push_back(widget);
    inColumn_ = true;
  } else if (place == Place::beside && row_) {
    if (labelled) {
      auto* label = markedLabel(mnemonics_, spec.label, panel_);
      label->setBuddy(widget);
      if (spec.id != 0) labels_[spec.id] = label;
      row_->line.push_back(label);
    }
    row_->line.push_back(widget);
    buttonsInLine_ += button ? 1 : 0;
  } else {
    flush();
    Row row;
    row.firstId = spec.id;
    row.button = button;
    row.line.push_back(widget);
    if (labelled) {
      row.label = markedLabel(mnemonics_, spec.label, panel_);
      row.label->setBuddy(widget);
    }
    row_ = std::move(row);
    inColumn_ = false;
    buttonsInLine_ = button ? 1 : 0;
  }
  if (growsTall(spec.kind)) row_->grows = true;
  lastWasButton_ = button;
  lastKind_ = spec.kind;
  lastWasPath_ = spec.kind == ControlKind::label && spec.width == Width::path;
}

void PanelLayout::flush() {
  if (!row_) return;
  Row row = std::move(*row_);
  row_.reset();
  QFormLayout& rows = form();
  if (row.grows) columns_.back().grows = true;
  if (row.line.size() == 1 && row.column.empty()) {
    if (row.label) {
      rows.addRow(row.label, row.line.front());
    } else if (row.button) {
      // A button with nothing to stand beside keeps its natural width at the
      // right of its block, where a dialog's buttons go.
      row.line.front()->setSizePolicy(QSizePolicy::Fixed, row.line.front()->sizePolicy().verticalPolicy());
      rows.addRow(row.line.front());
      rows.itemAt(rows.rowCount() - 1, QFormLayout::SpanningRole)->setAlignment(Qt::AlignRight);
    } else {
      rows.addRow(row.line.front());
    }
    // Id 0 names no one control (groups and fixed texts share it).
    if (row.firstId != 0) rowForms_[row.firstId] = &rows;
    return;
  }
  if (row.label && row.firstId != 0) labels_[row.firstId] = row.label;
  auto* line = new QHBoxLayout;
  bool filled = false;
  for (QWidget* widget : row.line) {
    const bool fills = widget->property(fillsLineProperty).toBool();
    line->addWidget(widget, fills ? 1 : 0);
    filled = filled || fills;
  }
  // Buttons and short fields keep to the left.
  if (!filled) line->addStretch();
  QLayout* field = line;
  if (!row.column.empty()) {
    auto* column = new QVBoxLayout;
    for (QWidget* button : row.column) {
      // A button hidden while the dialog is open keeps its place, so the
      // one below never moves under the pointer (Create Folders, then Check
      // Again in the error list).
      QSizePolicy keep = button->sizePolicy();
      keep.setRetainSizeWhenHidden(true);
      button->setSizePolicy(keep);
      column->addWidget(button);
    }
    column->addStretch();
    auto* beside = new QHBoxLayout;
    beside->addLayout(line, 1);
    beside->addLayout(column);
    field = beside;
  }
  if (row.label && row.line.front()->property(pathEditProperty).toBool()) {
    rows.addRow(row.label);
    rows.addRow(field);
  } else if (row.label) {
    rows.addRow(row.label, field);
  } else {
    rows.addRow(field);
  }
}

bool wrapBands(QWidget& panel, int width) {
  auto* outer = qobject_cast<QVBoxLayout*>(panel.layout());
  if (!outer) return false;
  const QMargins margins = outer->contentsMargins();
  const int room = width - margins.left() - margins.right();
  bool wrapped = false;
  for (int index = 0; index < outer->count(); ++index) {
    auto* band = qobject_cast<QHBoxLayout*>(outer->itemAt(index)->layout());
    // A band squeezed to its least width still fits: it stays as it is.
    if (!band || band->minimumSize().width() <= room) continue;
    // The blocks that fit the room stay; the first of the rest starts the band below.
    int used = 0;
    int kept = 0;
    for (; kept < band->count(); ++kept) {
      used += band->itemAt(kept)->minimumSize().width() + (kept > 0 ? band->spacing() : 0);
      if (used > room && kept > 0) break;
    }
    if (kept == band->count()) continue;
    auto* below = new QHBoxLayout;
    outer->insertLayout(index + 1, below, outer->stretch(index));
    while (band->count() > kept) {
      const int stretch = band->stretch(kept);
      QLayoutItem* block = band->takeAt(kept);
      below->addItem(block);
      below->setStretch(below->count() - 1, stretch);
    }
    wrapped = true;
  }
  return wrapped;
}

void PanelLayout::finish() {
  flush();
  std::map<QBoxLayout*, bool> bandGrows;
  for (const Column& column : columns_) bandGrows[column.band] = bandGrows[column.band] || column.grows;
  for (const Column& column : columns_) {
    // Blocks keep to the top of a column beside one that takes the height.
    // A band where nothing grows gets none: its stretch would share the
    // page's spare height with the one below the last band.
    if (!column.grows && bandGrows[column.band]) column.column->addStretch();
  }
  bool anyGrows = false;
  for (const auto& [band, grows] : bandGrows) {
    outer_->setStretchFactor(band, grows ? 1 : 0);
    anyGrows = anyGrows || grows;
  }
  if (!anyGrows) outer_->addStretch();
}

}  // namespace dialogs
