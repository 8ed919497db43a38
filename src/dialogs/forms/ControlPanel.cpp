#include "dialogs/forms/ControlPanel.h"

#include "app/CWException.h"
#include "controls/CColorListBox.h"
#include "controls/CIconComboBox.h"
#include "controls/CPngImageList.h"
#include "controls/CStaticLink.h"
#include "controls/CXListCtrl.h"
#include "controls/RichText.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/PanelLayout.h"
#include "dialogs/forms/ScreenFit.h"
#include "dialogs/forms/PathField.h"
#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/ControlNames.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/presenters/RowMenu.h"

#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBrowser>
#include <QTextEdit>
#include <QUrl>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QDialog>

#include <algorithm>

namespace dialogs {

namespace {
constexpr const char* tableLabelProperty = "tableLabel";
constexpr const char* tableKindProperty = "tableKind";
constexpr const char* valueKindProperty = "valueKind";

// The widest a table of its dialog's whole width may be: the largest
// dialog within the screen, less what the dialog puts around the table
// (margins, frames, scroll bars).
int widestTable(const QWidget& table) {
  const int around = 8 * table.fontMetrics().height();
  return std::min(largestDialog.width(), availableArea(*table.window()).width()) - around;
}

// Columns as wide as their texts: the table widens to hold them as far as
// the screen lets it; beyond that the wide ones give up width in proportion
// (their texts lose their middle, the whole is a row away in the tooltip)
// and the table never scrolls sideways.
void fitColumns(QTreeWidget& table) {
  table.setTextElideMode(Qt::ElideMiddle);
  int total = 0;
  for (int column = 0; column < table.columnCount(); ++column) {
    table.resizeColumnToContents(column);
    total += table.columnWidth(column);
  }
  const int wanted = total + 2 * table.frameWidth() + table.verticalScrollBar()->sizeHint().width();
  if (wanted > table.minimumWidth()) {
    // What stands beside the table in its page (a column of buttons, margins)
    // keeps its room, and so do the dialog's margins and the page's scroll bar.
    const QWidget* page = table.parentWidget();
    while (page && !dynamic_cast<const ControlPanel*>(page)) page = page->parentWidget();
    const int beside = page ? std::max(0, page->sizeHint().width() - std::max(table.sizeHint().width(), table.minimumWidth())) : 0;
    const int around = 2 * table.style()->pixelMetric(QStyle::PM_LayoutLeftMargin) + table.verticalScrollBar()->sizeHint().width();
    const int widest = std::min(widestTable(table), std::min(largestDialog.width(), availableArea(*table.window()).width()) - beside - around);
    table.setMinimumWidth(std::max(table.minimumWidth(), std::min(wanted, widest)));
  }
  const int room = std::max(table.viewport()->width(), table.minimumWidth() - 2 * table.frameWidth());
  if (total <= room || total == 0) return;
  // Narrow columns (a kind, a state) keep their width; the wide ones share what is left.
  const int columns = table.columnCount();
  int narrow = 0, wide = 0;
  for (int column = 0; column < columns; ++column) {
    const int width = table.columnWidth(column);
    (width <= room / columns ? narrow : wide) += width;
  }
  const int left = std::max(room - narrow, columns * table.fontMetrics().averageCharWidth());
  for (int column = 0; column < columns && wide > 0; ++column) {
    const int width = table.columnWidth(column);
    if (width > room / columns) table.setColumnWidth(column, int(qint64(width) * left / wide));
  }
}

QWidget* makeControl(const ControlSpec& spec, const ControlFields& fields, QWidget* parent) {
  switch (spec.kind) {
    case ControlKind::iconCombo:
      if (const controls::CPngImageList* pictures = fields.pictures(spec.id)) {
        auto* combo = new controls::CIconComboBox(*pictures, parent);
        combo->setIconSize(pictures->imageSize());
        return combo;
      }
      return new QComboBox(parent);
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
    case ControlKind::list: {
      // A message longer than the list is wide wraps instead of being cut.
      auto* list = new QListWidget(parent);
      // A word longer than the list (a path) loses its middle: the list never scrolls sideways.
      list->setWordWrap(true);
      list->setTextElideMode(Qt::ElideMiddle);
      list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      list->setResizeMode(QListView::Adjust);
      return list;
    }
    case ControlKind::label:
      // A label as wide as a path shows a chosen folder or file.
      if (spec.width == Width::path) return new PathField(parent);
      return new QLabel(spec.label, parent);
    case ControlKind::value: {
      // A value as wide as a path (a file name) shows in a field and loses its middle when longer.
      auto* value = spec.width == Width::path ? new PathField(parent) : new QLabel(parent);
      value->setProperty(valueKindProperty, true);
      value->setTextInteractionFlags(Qt::TextSelectableByMouse);
      return value;
    }
    case ControlKind::progress: {
      // `current` is the percentage done.
      auto* bar = new QProgressBar(parent);
      bar->setRange(0, 100);
      return bar;
    }
    case ControlKind::button:
      return new QPushButton(spec.label, parent);
    case ControlKind::group:
      return new QGroupBox(spec.label, parent);
    case ControlKind::colorList:
      return new controls::CColorListBox(parent);
    case ControlKind::tree: {
      auto* tree = new QTreeWidget(parent);
      tree->setHeaderHidden(true);
      return tree;
    }
    case ControlKind::table: {
      auto* table = new QTreeWidget(parent);
      table->setRootIsDecorated(false);
      table->setHeaderLabels(spec.label.split(QLatin1Char('\t')));
      table->setProperty(tableKindProperty, true);
      // Every heading shows, the first column (a path or name) with room to
      // spare, and a few rows: a table takes the height its dialog has to spare.
      int headingsWidth = 120;
      for (const QString& heading : spec.label.split(QLatin1Char('\t')))
        headingsWidth += table->fontMetrics().horizontalAdvance(heading) + 32;
      table->setMinimumSize(std::clamp(headingsWidth, 240, 600), 120);
      return table;
    }
    case ControlKind::cellTable: {
      auto* cells = new controls::CXListCtrl(parent);
      const QStringList headings = spec.label.split(QLatin1Char('\t'));
      const int minimumWidth = spec.width == Width::half ? 240 : 480;
      // Columns share the table's width; many columns get their heading's
      // width, not a scroll bar, and four letters beside it where the
      // screen holds them all, fewer (down to two) on a narrow screen: two
      // folders side by side still fit 800 pixels.
      const int share = (minimumWidth - 20) / int(headings.size());
      const int letter = cells->fontMetrics().averageCharWidth();
      int headingsWidth = 0;
      for (const QString& heading : headings) headingsWidth += cells->fontMetrics().horizontalAdvance(heading);
      const int beside = std::clamp((widestTable(*cells) - headingsWidth) / int(headings.size()), 2 * letter, 4 * letter);
      for (int column = 0; column < headings.size(); ++column) {
        const int heading = cells->fontMetrics().horizontalAdvance(headings[column]) + beside;
        cells->InsertColumn(column, headings[column], Qt::AlignLeft, std::max(heading, share));
      }
      // The last column takes the width the table has to spare.
      cells->horizontalHeader()->setStretchLastSection(true);
      // A few rows: the Options sheet still fits a 1280 x 800 screen.
      cells->setMinimumSize(minimumWidth, 110);
      return cells;
    }
    case ControlKind::link:
      return new controls::CStaticLink(parent);
    case ControlKind::richText: {
      // Links are not followed by the control: a click goes to the presenter.
      auto* text = new QTextBrowser(parent);
      text->setOpenLinks(false);
      text->setOpenExternalLinks(false);
      // A guide or a report reads as a page, not through a slot: about 480 x 400
      // with its dialog at the usual font.
      text->setMinimumSize(72 * text->fontMetrics().averageCharWidth(), 22 * text->fontMetrics().lineSpacing());
      return text;
    }
  }
  return nullptr;
}

QColor colorOf(int bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

// A table row's background and text colour; a white row is a plain row: the
// palette's base (dark in a dark style), and black text on it the palette's
// text (no colour).
std::pair<QColor, QColor> rowColors(std::pair<int, int> colors) {
  const auto [background, foreground] = colors;
  const bool plain = background == 0xFFFFFF;
  return {plain ? QColor() : colorOf(background), plain && foreground == 0 ? QColor() : colorOf(foreground)};
}

// A table's rows keep their cells, colours and the selected row.
void fillTable(QTreeWidget& table, const ControlState& state) {
  QStringList shown;
  for (int row = 0; row < table.topLevelItemCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < table.columnCount(); ++column) cells << table.topLevelItem(row)->text(column);
    shown << cells.join(QLatin1Char('\t'));
  }
  // Unchanged uncoloured rows stay, so a push from the table's own selection signal keeps its items alive.
  if (shown == state.items && state.itemColors.empty()) {
    if (state.current >= 0 && state.current < table.topLevelItemCount()) table.setCurrentItem(table.topLevelItem(state.current));
    return;
  }
  table.clear();
  for (qsizetype index = 0; index < state.items.size(); ++index) {
    auto* row = new QTreeWidgetItem(&table, state.items[index].split(QLatin1Char('\t')));
    row->setData(0, Qt::UserRole, int(index));
    if (index < qsizetype(state.itemColors.size())) {
      const auto [background, foreground] = rowColors(state.itemColors[std::size_t(index)]);
      for (int column = 0; column < table.columnCount(); ++column) {
        if (background.isValid()) row->setBackground(column, background);
        if (foreground.isValid()) row->setForeground(column, foreground);
      }
    }
  }
  fitColumns(table);
  if (state.current >= 0 && state.current < table.topLevelItemCount()) {
    table.setCurrentItem(table.topLevelItem(state.current));
    table.scrollToItem(table.currentItem());
  }
}

ControlState::CellKind cellKindOf(const ControlState& state, int column) {
  return std::size_t(column) < state.cellKinds.size() ? state.cellKinds[std::size_t(column)] : ControlState::CellKind::text;
}

// The rows of a cell table as the fields hold them: cells apart by tabs, a
// check cell "1" or "0".
QStringList cellRows(const controls::CXListCtrl& cells, const ControlState& state) {
  QStringList rows;
  for (int row = 0; row < cells.GetItemCount(); ++row) {
    QStringList texts;
    for (int column = 0; column < cells.GetColumnCount(); ++column) {
      const QString checkState = QString::number(cells.GetCheckbox(row, column) == 1 ? 1 : 0);
      switch (cellKindOf(state, column)) {
        case ControlState::CellKind::check:
          texts << checkState;
          break;
        case ControlState::CellKind::checkText:
          texts << (cells.GetCheckbox(row, column) < 0 ? QString() : checkState + cells.GetItemText(row, column));
          break;
        default:
          texts << cells.GetItemText(row, column);
      }
    }
    rows << texts.join(QLatin1Char('\t'));
  }
  return rows;
}

// Rows that changed are made again with their cells' kinds; the combo
// cells keep the choices of the fields (the list holds them by address).
void fillCells(controls::CXListCtrl& cells, ControlState& state) {
  if (cellRows(cells, state) != state.items) {
    cells.DeleteAllItems();
    for (int row = 0; row < state.items.size(); ++row) {
      const QStringList texts = state.items[row].split(QLatin1Char('\t'));
      cells.InsertItem(row, texts.value(0));
      for (int column = 0; column < cells.GetColumnCount(); ++column) {
        const QString text = texts.value(column);
        switch (cellKindOf(state, column)) {
          case ControlState::CellKind::text:
            cells.SetItemText(row, column, text);
            break;
          case ControlState::CellKind::edit:
            cells.SetItemText(row, column, text);
            if (std::size_t(row) >= state.itemLocked.size() || !state.itemLocked[std::size_t(row)]) cells.SetEdit(row, column);
            break;
          case ControlState::CellKind::combo:
            if (std::size_t(column) < state.cellChoices.size()) {
              QStringList& choices = state.cellChoices[std::size_t(column)];
              cells.SetComboBox(row, column, true, &choices, 10, int(choices.indexOf(text)), false);
            }
            break;
          case ControlState::CellKind::check:
            // The box alone: the first column was inserted with the row's "1" or "0".
            cells.SetItemText(row, column, QString());
            cells.SetCheckbox(row, column, text == QLatin1String("1") ? 1 : 0);
            break;
          case ControlState::CellKind::checkText:
            cells.SetItemText(row, column, text.mid(1));
            if (!text.isEmpty()) cells.SetCheckbox(row, column, text.startsWith(QLatin1Char('1')) ? 1 : 0);
            break;
        }
      }
    }
  }
  // Colours and tips follow on every push: a choice in a cell changes them, not the rows.
  for (int row = 0; row < cells.GetItemCount(); ++row) {
    const auto [background, foreground] =
        std::size_t(row) < state.itemColors.size() ? rowColors(state.itemColors[std::size_t(row)]) : std::pair<QColor, QColor>{};
    const std::vector<int> noBackgrounds;
    const std::vector<int>& backgrounds =
        std::size_t(row) < state.cellBackgrounds.size() ? state.cellBackgrounds[std::size_t(row)] : noBackgrounds;
    for (int column = 0; column < cells.GetColumnCount(); ++column) {
      const int cellBackground = std::size_t(column) < backgrounds.size() ? backgrounds[std::size_t(column)] : -1;
      cells.SetCellColors(row, column, foreground, cellBackground >= 0 ? colorOf(cellBackground) : background);
      cells.SetItemToolTipText(row, column, state.itemTips.value(row));
    }
  }
  cells.viewport()->update();
  // The fields' row becomes the only selected one (SelectItem adds to the selection).
  if (state.current >= 0 && state.current < cells.GetItemCount() && cells.GetCurSel() != state.current) {
    cells.clearSelection();
    cells.SelectItem(state.current, true);
  }
}

// A text the program puts into a field the operator is not in shows from
// its start (a long path's beginning), not scrolled to its end; an
// unchanged field keeps its cursor (rules that push on every key leave
// typing in the middle alone).
void showText(QLineEdit& edit, const QString& text) {
  if (edit.text() == text) return;
  edit.setText(text);
  if (!edit.hasFocus()) edit.setCursorPosition(0);
}

void acceptDialogOf(QWidget* control) {
  if (auto* dialog = qobject_cast<QDialog*>(control->window())) dialog->accept();
}

// Pictures of list items, read with a decoding limit (they are files of
// the operator's); a list with pictures shows them as icons.
void showPictures(QListWidget& list, const QStringList& pictures) {
  if (pictures.isEmpty()) return;
  constexpr int iconSize = 32;
  list.setViewMode(QListView::IconMode);
  list.setIconSize(QSize(iconSize, iconSize));
  list.setResizeMode(QListView::Adjust);
  for (int row = 0; row < list.count() && row < pictures.size(); ++row) {
    QImageReader reader(pictures[row]);
    reader.setAllocationLimit(64);
    const QImage picture = reader.read();
    if (picture.isNull()) continue;
    list.item(row)->setIcon(
        QIcon(QPixmap::fromImage(picture.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation))));
  }
}

void fillTree(QTreeWidget& tree, const ControlState& state, const controls::CPngImageList* pictures) {
  tree.clear();
  if (pictures) tree.setIconSize(pictures->imageSize());
  std::vector<QTreeWidgetItem*> items;
  for (qsizetype index = 0; index < state.items.size(); ++index) {
    const int parent = index < qsizetype(state.itemParents.size()) ? state.itemParents[std::size_t(index)] : -1;
    // A parent comes before its children; anything else goes to the top.
    QTreeWidgetItem* above = parent >= 0 && parent < index ? items[std::size_t(parent)] : nullptr;
    auto* item = above ? new QTreeWidgetItem(above) : new QTreeWidgetItem(&tree);
    item->setText(0, state.items[index]);
    item->setData(0, Qt::UserRole, int(index));
    if (const QImage picture = pictures && std::size_t(index) < state.itemImages.size()
                                   ? pictures->image(state.itemImages[std::size_t(index)])
                                   : QImage();
        !picture.isNull()) {
      item->setIcon(0, QIcon(QPixmap::fromImage(picture)));
    }
    if (std::size_t(index) < state.itemChecks.size()) {
      item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
      item->setCheckState(0, state.itemChecks[std::size_t(index)] ? Qt::Checked : Qt::Unchecked);
    }
    items.push_back(item);
  }
  tree.expandAll();
  if (state.current >= 0 && std::size_t(state.current) < items.size()) tree.setCurrentItem(items[std::size_t(state.current)]);
}
}  // namespace

ControlPanel::ControlPanel(ControlFields& fields, QWidget* parent) : QWidget(parent), fields_(fields) {
  PanelLayout layout(*this, labels_, rowForms_);
  const auto& specs = fields_.controls();
  for (auto at = specs.begin(); at != specs.end(); ++at) {
    const ControlSpec& spec = *at;
    if (spec.kind == ControlKind::group && spec.label.isEmpty()) {
      // A group without a title only ends the one before: no frame of its own.
      layout.startBlock(spec, nullptr);
      continue;
    }
    if (spec.kind == ControlKind::group && (std::next(at) == specs.end() || std::next(at)->kind == ControlKind::group)) {
      // A title over the groups that follow holds no control of its own: a
      // heading, not an empty frame.
      layout.startBlock(spec, nullptr);
      auto* heading = new QLabel(spec.label, this);
      QFont bold = heading->font();
      bold.setBold(true);
      heading->setFont(bold);
      layout.add(ControlSpec{0, ControlKind::label, {}}, heading);
      continue;
    }
    QWidget* widget = makeControl(spec, fields_, this);
    widget->setProperty(idProperty, spec.id);
    widget->setObjectName(QString::number(spec.id));
    widget->setProperty(tableLabelProperty, spec.label);
    widget->setToolTip(plainText(fields_.getToolTipText(spec.id)));
    widget->setAccessibleName(accessibleNameFor(spec, widget->toolTip()));
    controls_[spec.id] = widget;
    if (spec.kind == ControlKind::group) {
      // The controls after a group sit in it, up to the next group.
      layout.startBlock(spec, widget);
      continue;
    }
    layout.add(spec, widget);
    if (RowMenuItems menu = fields_.rowMenu(spec.id); !menu.empty()) {
      if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
        const auto enabled = [this](int command) {
          return !control(command) || fields_.control(command).enabled;
        };
        attachRowMenu(*view, std::move(menu), enabled, [this](int command) {
          pull();
          fields_.onCommand(command);
          push();
        });
      }
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      connect(edit, &QLineEdit::textEdited, this, [this] { changed(); });
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      connect(text, &QPlainTextEdit::textChanged, this, [this] { changed(); });
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      connect(button, &QPushButton::clicked, this, [this, id = spec.id] {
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
      connect(list, &QListWidget::itemClicked, this, [this, id = spec.id] { command(id); });
      if (spec.kind == ControlKind::colorList) {
        connect(list, &QListWidget::itemDoubleClicked, this, [list] { acceptDialogOf(list); });
      }
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      connect(tree, &QTreeWidget::itemSelectionChanged, this, [this] { changed(); });
      if (spec.kind == ControlKind::table) {
        connect(tree, &QTreeWidget::itemClicked, this, [this, id = spec.id] { command(id); });
      }
      connect(tree, &QTreeWidget::itemDoubleClicked, this, [tree] { acceptDialogOf(tree); });
      if (fields_.cascadesItemChecks(spec.id)) {
        connect(tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { cascadeCheck(*item); });
      }
    } else if (auto* cells = dynamic_cast<controls::CXListCtrl*>(widget)) {
      // A cell changed in place, or another row was chosen: the fields follow.
      const auto cellChanged = [this](int, int) { changed(); };
      cells->setNotifications({cellChanged, cellChanged, cellChanged});
      connect(cells->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { changed(); });
    } else if (auto* browser = qobject_cast<QTextBrowser*>(widget)) {
      // The clicked address is the control's link while its command runs.
      connect(browser, &QTextBrowser::anchorClicked, this, [this, id = spec.id](const QUrl& url) {
        fields_.control(id).link = url.toString();
        command(id);
      });
    } else if (auto* link = dynamic_cast<controls::CStaticLink*>(widget)) {
      link->setOpener([this, id = spec.id](const QString&) {
        command(id);
        return fields_.checked(id);
      });
    }
  }
  layout.finish();
}

QWidget* ControlPanel::control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

void ControlPanel::push(int except) {
  pushing_ = true;
  for (const auto& [id, widget] : controls_) {
    if (id == except) continue;
    const ControlState& state = fields_.control(id);
    if (auto* cells = dynamic_cast<controls::CXListCtrl*>(widget)) {
      fillCells(*cells, fields_.control(id));
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      showText(*edit, state.text);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      if (text->toPlainText() != state.text) text->setPlainText(state.text);
    } else if (auto* link = dynamic_cast<controls::CStaticLink*>(widget)) {
      link->setText(state.text);
      link->setLink(state.link);
      link->setVisited(state.checked);
    } else if (auto* path = dynamic_cast<PathField*>(widget)) {
      // Nothing chosen: the table's text shows greyed in the field.
      path->setPath(state.text, path->property(valueKindProperty).toBool() ? QString() : path->property(tableLabelProperty).toString());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      // A label without a text of its own shows the one of its table entry.
      const QString shown =
          state.text.isEmpty() && !label->property(valueKindProperty).toBool() ? label->property(tableLabelProperty).toString() : state.text;
      label->setText(shown);
    } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
      controls::setRichText(*rich, state.text);
    } else if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
      bar->setValue(std::clamp(state.current, 0, 100));
    } else if (auto* box = qobject_cast<QAbstractButton*>(widget);
               box && !qobject_cast<QPushButton*>(widget)) {
      box->setChecked(state.checked);
    } else if (auto* icons = dynamic_cast<controls::CIconComboBox*>(widget)) {
      icons->clear();
      for (const QString& picture : state.items) icons->addPicture(picture.toInt());
      icons->setCurrentIndex(state.current);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      combo->clear();
      combo->addItems(state.items);
      combo->setCurrentIndex(state.current);
    } else if (auto* colors = dynamic_cast<controls::CColorListBox*>(widget)) {
      colors->clear();
      for (qsizetype index = 0; index < state.items.size(); ++index) {
        const auto [background, foreground] = index < qsizetype(state.itemColors.size())
                                            ? state.itemColors[std::size_t(index)]
                                            : std::pair{0xFFFFFF, 0};
        colors->addItem(state.items[index], background, foreground);
      }
      colors->setCurrentRow(state.current);
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
      QStringList shown;
      for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
      // An unchanged list keeps its items (and its scroll position).
      if (shown != state.items) {
        list->clear();
        list->addItems(state.items);
        showPictures(*list, state.itemPictures);
      }
      list->setCurrentRow(state.current);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      if (tree->property(tableKindProperty).toBool()) {
        fillTable(*tree, state);
      } else {
        fillTree(*tree, state, fields_.pictures(id));
      }
    }
  }
  pushing_ = false;
  pushStates();
}

void ControlPanel::pushStates() {
  for (const auto& [id, widget] : controls_) {
    const ControlState& state = fields_.control(id);
    widget->setEnabled(state.enabled);
    // A hidden field takes its row along (the label beside it and the
    // spacing), or the label beside it on a row it shares.
    if (const auto row = rowForms_.find(id); row != rowForms_.end()) {
      row->second->setRowVisible(widget, state.shown);
    } else {
      widget->setVisible(state.shown);
    }
    if (const auto label = labels_.find(id); label != labels_.end()) label->second->setVisible(state.shown);
  }
  hideEmptyGroups();
}

void ControlPanel::hideEmptyGroups() {
  // A titled frame around nothing reads as a fault: it goes with its last
  // control and comes back with the first.
  for (QGroupBox* group : findChildren<QGroupBox*>()) {
    bool ownShown = true;
    bool anyControl = false;
    bool anyShown = false;
    for (const auto& [id, widget] : controls_) {
      if (widget == group) {
        ownShown = fields_.control(id).shown;
      } else if (group->isAncestorOf(widget)) {
        anyControl = true;
        anyShown = anyShown || fields_.control(id).shown;
      }
    }
    if (anyControl) group->setVisible(ownShown && anyShown);
  }
}

void ControlPanel::pull() {
  for (const auto& [id, widget] : controls_) {
    ControlState& state = fields_.control(id);
    if (auto* cells = dynamic_cast<controls::CXListCtrl*>(widget)) {
      state.items = cellRows(*cells, state);
      state.current = cells->GetCurSel();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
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
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
      // The selected item: a tree that gets the focus has a current item, but none is chosen yet.
      const QTreeWidgetItem* chosen = tree->selectedItems().value(0);
      state.current = chosen ? chosen->data(0, Qt::UserRole).toInt() : -1;
      state.text = chosen ? chosen->text(0) : QString();
      for (QTreeWidgetItemIterator item(tree); *item; ++item) {
        const auto index = std::size_t((*item)->data(0, Qt::UserRole).toInt());
        if (index < state.itemChecks.size()) state.itemChecks[index] = (*item)->checkState(0) == Qt::Checked;
      }
    }
  }
}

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

void ControlPanel::command(int id) {
  pull();
  fields_.onCommand(id);
  // A click that changed other lists (a window's texts for the chosen window) shows them.
  if (fields_.takePushRequest()) {
    push(id);
    return;
  }
  pushing_ = true;
  // The clicked list keeps its items: only the other fields and states follow.
  for (const auto& [otherId, widget] : controls_) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) showText(*edit, fields_.control(otherId).text);
    if (auto* link = dynamic_cast<controls::CStaticLink*>(widget)) link->setVisited(fields_.control(otherId).checked);
  }
  pushing_ = false;
  pushStates();
}

void ControlPanel::changed() {
  if (pushing_) return;
  pull();
  fields_.updateRules();
  if (fields_.takePushRequest()) {
    push();
  } else {
    pushStates();
  }
}

void showValidationError(const CWException& error, const ControlPanel& panel, Balloon& balloon, Prompts& prompts) {
  QWidget* at = error.code() != 0 ? panel.control(error.code()) : nullptr;
  if (at) {
    at->setFocus();
    balloon.showAt(at, QStringLiteral("Error"), error.message());
  } else {
    prompts.message(error.message());
  }
}

bool validated(const std::function<bool()>& step, const ControlPanel& panel, Balloon& balloon, Prompts& prompts) {
  try {
    return step();
  } catch (const CWException& error) {
    showValidationError(error, panel, balloon, prompts);
    return false;
  }
}

void ControlPanel::cascadeCheck(QTreeWidgetItem& item) {
  if (pushing_) return;
  pushing_ = true;
  const Qt::CheckState state = item.checkState(0);
  std::vector<QTreeWidgetItem*> below{&item};
  while (!below.empty()) {
    QTreeWidgetItem* at = below.back();
    below.pop_back();
    for (int child = 0; child < at->childCount(); ++child) {
      at->child(child)->setCheckState(0, state);
      below.push_back(at->child(child));
    }
  }
  pushing_ = false;
}

}  // namespace dialogs
