#include "PictureChecks.h"

#include "dialogs/forms/PathField.h"
#include "dialogs/forms/ScreenFit.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDoubleValidator>
#include <QGroupBox>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTreeView>

#include <cmath>
#include <stdexcept>

namespace guitest {

bool scrollsSidewaysByDesign(const QAbstractScrollArea& area) {
  return area.horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOn;
}

namespace {

[[noreturn]] void refuse(const QString& name, const QString& what) {
  throw std::runtime_error("GUI driver: " + name.toStdString() + ' ' + what.toStdString());
}

// The width a text takes on one line, its mnemonic's "&" not drawn. Qt
// draws the underlined letter as a run of its own, so a kerned pair ("To")
// is drawn wider than one measure of the text says: the larger of the two.
int textWidth(const QFontMetrics& metrics, const QString& text) {
  const int measured = metrics.size(Qt::TextShowMnemonic, text).width();
  const qsizetype mark = text.indexOf(QRegularExpression(QStringLiteral("&[^&]")));
  if (mark < 0) return measured;
  const QFontMetricsF runs(metrics);
  const auto plain = [](QString part) { return part.replace(QStringLiteral("&&"), QStringLiteral("&")); };
  const qreal drawn = runs.horizontalAdvance(plain(text.left(mark))) + runs.horizontalAdvance(text.at(mark + 1)) +
                      runs.horizontalAdvance(plain(text.mid(mark + 2)));
  return std::max(measured, int(std::ceil(drawn)));
}

// Controls inside a list or table (its cell editors) belong to the view.
bool insideView(const QWidget& widget) {
  for (const QWidget* parent = widget.parentWidget(); parent; parent = parent->parentWidget()) {
    if (qobject_cast<const QAbstractItemView*>(parent)) return true;
  }
  return false;
}

bool labelCutsText(const QLabel& label) {
  if (label.text().isEmpty() || dynamic_cast<const dialogs::PathField*>(&label)) return false;
  if (label.wordWrap()) return label.heightForWidth(label.width()) > label.height();
  const QSize needed = label.minimumSizeHint();
  if (label.width() < needed.width() || label.height() < needed.height()) return true;
  // A plain text measured as drawn, inside the label's frame and margin.
  const bool plain = label.textFormat() == Qt::PlainText || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
  return plain && label.contentsRect().width() - 2 * label.margin() < textWidth(label.fontMetrics(), label.text());
}

// A push button draws its text centred in its frame: the width the style
// gives the text alone (a button with text is made at least 80 wide, which
// the text does not need).
bool buttonCutsText(const QAbstractButton& button) {
  if (button.text().isEmpty()) return false;
  const auto* push = qobject_cast<const QPushButton*>(&button);
  if (!push) {
    // A check box's or radio button's size hint holds its text as measured.
    const int drawnMore = textWidth(button.fontMetrics(), button.text()) -
                          button.fontMetrics().size(Qt::TextShowMnemonic, button.text()).width();
    return button.width() < button.minimumSizeHint().width() + drawnMore || button.height() < button.fontMetrics().height();
  }
  QStyleOptionButton option;
  option.initFrom(push);
  option.features = push->autoDefault() ? QStyleOptionButton::AutoDefaultButton : QStyleOptionButton::None;
  int content = textWidth(push->fontMetrics(), push->text());
  if (!push->icon().isNull()) content += push->iconSize().width() + 4;
  const QSize needed =
      push->style()->sizeFromContents(QStyle::CT_PushButton, &option, QSize(content, push->fontMetrics().height()), push);
  return push->width() < needed.width() || push->height() < push->fontMetrics().height();
}

QRect groupTitleRect(const QGroupBox& group) {
  QStyleOptionGroupBox option;
  option.initFrom(&group);
  option.text = group.title();
  option.lineWidth = 1;
  option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  if (group.isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  return group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
}

bool groupCutsTitle(const QGroupBox& group) {
  if (group.title().isEmpty()) return false;
  const QRect title = groupTitleRect(group);
  return !group.rect().contains(title) || title.width() < textWidth(group.fontMetrics(), group.title());
}

// A tab shows its whole text, and every tab is in view (no scroll arrows).
bool tabCutsText(const QTabBar& tabs, int tab) {
  const QRect place = tabs.tabRect(tab);
  if (!tabs.rect().contains(place)) return true;
  const int padding = tabs.style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, &tabs);
  int content = textWidth(tabs.fontMetrics(), tabs.tabText(tab));
  if (!tabs.tabIcon(tab).isNull()) content += tabs.iconSize().width();
  return place.width() - padding < content;
}

// Where a control draws its text, in its own coordinates: a label its text
// as aligned in its frame (a wrapped one fills its width), a check box or
// radio button its box and text from its left, a push button its frame.
QRect labelTextRect(const QLabel& label) {
  const QRect contents = label.contentsRect().marginsRemoved(QMargins(label.margin(), 0, label.margin(), 0));
  if (label.wordWrap()) return contents;
  const int drawn = std::max(label.sizeHint().width() - 2 * label.margin(), textWidth(label.fontMetrics(), label.text()));
  return QStyle::alignedRect(label.layoutDirection(), label.alignment(), QSize(std::min(drawn, contents.width()), contents.height()),
                             contents);
}

QRect buttonTextRect(const QAbstractButton& button) {
  if (qobject_cast<const QPushButton*>(&button)) return button.rect();
  return QStyle::alignedRect(button.layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter,
                             QSize(std::min(button.sizeHint().width(), button.width()), button.height()), button.rect());
}

// The scroll area that shows `widget` without the part of `text` (in the
// widget's coordinates) past the left or right side of its viewport; null
// when every scroller around it shows the text whole. Below the viewport
// is not cut: a long page scrolls down by design, as does a page whose
// sideways bar is always on.
const QAbstractScrollArea* scrollerCutting(const QWidget& widget, const QRect& text, const QDialog& dialog) {
  for (const QWidget* inner = &widget; inner && inner != &dialog; inner = inner->parentWidget()) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(inner->parentWidget());
    if (!area || area->viewport() != inner || scrollsSidewaysByDesign(*area)) continue;
    const QRect shown = QRect(widget.mapTo(inner, text.topLeft()), text.size());
    if (shown.left() < 0 || shown.right() > inner->width() - 1) return area;
  }
  return nullptr;
}

// The digits of the largest number a validator takes (with its sign); 0: no validator of numbers.
int validatorDigits(const QValidator* validator) {
  const auto digits = [](double number) { return int(QString::number(qint64(std::abs(number))).size()); };
  if (const auto* whole = qobject_cast<const QIntValidator*>(validator)) {
    return std::max(digits(whole->top()), digits(whole->bottom())) + (whole->bottom() < 0 ? 1 : 0);
  }
  if (const auto* real = qobject_cast<const QDoubleValidator*>(validator)) {
    return std::max(digits(real->top()), digits(real->bottom())) + (real->bottom() < 0 ? 1 : 0) + 1 + real->decimals();
  }
  return 0;
}

bool holdsNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^[+-]?\\d+([.,]\\d+)?$"));
  return number.match(text.trimmed()).hasMatch();
}

// The width an edit for numbers needs: its digits, its frame and inner
// margins (what its size hint adds to 17 "x"), and two lines' height.
int numberEditWidth(const QLineEdit& edit, int digits) {
  const QFontMetrics& metrics = edit.fontMetrics();
  const int frame = edit.sizeHint().width() - 17 * metrics.horizontalAdvance(QLatin1Char('x'));
  return metrics.horizontalAdvance(QString(digits, QLatin1Char('0'))) + frame + 2 * metrics.height();
}

}  // namespace

void expectWholeTexts(QDialog& dialog, const QString& name) {
  const auto shown = [&](const QWidget* widget) { return widget->isVisibleTo(&dialog) && !insideView(*widget); };
  // A text whole in its control may still be cut by the scroll area that
  // shows the control: the operator sees only what its viewport shows.
  const auto cutBesideView = [&](const QWidget& widget, const QRect& text, const QString& what) {
    if (const QAbstractScrollArea* area = scrollerCutting(widget, text, dialog)) {
      refuse(name, QStringLiteral("cuts the text of the %1 at the side of its scroll area (%2 wide, scrolled %3 of %4)")
                       .arg(what)
                       .arg(area->viewport()->width())
                       .arg(area->horizontalScrollBar()->value())
                       .arg(area->horizontalScrollBar()->maximum()));
    }
  };
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (!shown(label)) continue;
    if (labelCutsText(*label)) {
      refuse(name, QStringLiteral("cuts the text of the label \"%1\" (%2 x %3, needs %4 x %5)")
                       .arg(label->text())
                       .arg(label->width())
                       .arg(label->height())
                       .arg(label->wordWrap() ? label->width() : std::max(label->minimumSizeHint().width(), textWidth(label->fontMetrics(), label->text())))
                       .arg(label->wordWrap() ? label->heightForWidth(label->width()) : label->minimumSizeHint().height()));
    }
    if (!label->text().isEmpty()) cutBesideView(*label, labelTextRect(*label), QStringLiteral("label \"%1\"").arg(label->text()));
  }
  for (const QAbstractButton* button : dialog.findChildren<QAbstractButton*>()) {
    if (!shown(button)) continue;
    if (buttonCutsText(*button)) {
      refuse(name, QStringLiteral("cuts the text of the button \"%1\" (%2 wide)").arg(button->text()).arg(button->width()));
    }
    if (!button->text().isEmpty()) cutBesideView(*button, buttonTextRect(*button), QStringLiteral("button \"%1\"").arg(button->text()));
  }
  for (const QGroupBox* group : dialog.findChildren<QGroupBox*>()) {
    if (!shown(group)) continue;
    if (groupCutsTitle(*group)) {
      refuse(name, QStringLiteral("cuts the title of the group \"%1\" (%2 wide)").arg(group->title()).arg(group->width()));
    }
    if (!group->title().isEmpty()) cutBesideView(*group, groupTitleRect(*group), QStringLiteral("group \"%1\"").arg(group->title()));
  }
  // A table's column loses its texts' middle only where the screen has no
  // room left to widen the dialog by what the column lacks.
  const int roomToWiden =
      std::min(dialogs::largestDialog.width(), dialogs::availableArea(dialog).width()) - dialog.width();
  for (const QTreeView* table : dialog.findChildren<QTreeView*>()) {
    if (!shown(table) || table->isHeaderHidden()) continue;
    for (int column = 0; column < table->header()->count(); ++column) {
      if (table->isColumnHidden(column)) continue;
      // QTreeView keeps its override protected; the view's is public.
      const int needed = static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(column);
      const int lacking = needed - table->columnWidth(column);
      if (lacking > 0 && lacking <= roomToWiden) {
        refuse(name, QStringLiteral("cuts the column \"%1\" of its table (%2 wide, needs %3; the dialog could widen by %4)")
                         .arg(table->model()->headerData(column, Qt::Horizontal).toString())
                         .arg(table->columnWidth(column))
                         .arg(needed)
                         .arg(roomToWiden));
      }
    }
  }
  for (const QTabBar* tabs : dialog.findChildren<QTabBar*>()) {
    if (!shown(tabs)) continue;
    for (int tab = 0; tab < tabs->count(); ++tab) {
      if (!tabs->isTabVisible(tab)) continue;
      if (tabCutsText(*tabs, tab)) refuse(name, QStringLiteral("cuts the tab \"%1\"").arg(tabs->tabText(tab)));
      cutBesideView(*tabs, tabs->tabRect(tab), QStringLiteral("tab \"%1\"").arg(tabs->tabText(tab)));
    }
  }
}

void expectNoSidewaysScrollBar(QDialog& dialog, const QString& name, int screenCut) {
  if (screenCut > 0) return;
  for (const QAbstractScrollArea* area : dialog.findChildren<QAbstractScrollArea*>()) {
    if (!area->isVisibleTo(&dialog) || insideView(*area) || scrollsSidewaysByDesign(*area)) continue;
    const QScrollBar* bar = area->horizontalScrollBar();
    if (bar->isVisibleTo(&dialog)) {
      refuse(name, QStringLiteral("shows a sideways scroll bar on its %1 %2 (%3 wide, scrolls %4)")
                       .arg(QString::fromLatin1(area->metaObject()->className()), area->objectName())
                       .arg(area->viewport()->width())
                       .arg(bar->maximum()));
    }
  }
}

void expectNarrowNumberFields(QDialog& dialog, const QString& name) {
  const auto shown = [&](const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    // An editable combo's or a spin box's own edit is the combo's or the spin box's.
    const bool inner = qobject_cast<const QComboBox*>(parent) || qobject_cast<const QAbstractSpinBox*>(parent);
    return widget->isVisibleTo(&dialog) && !insideView(*widget) && !inner;
  };
  for (const QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
    if (!shown(edit) || edit->echoMode() != QLineEdit::Normal) continue;
    const int digits = validatorDigits(edit->validator());
    if (digits == 0 && !holdsNumber(edit->text())) continue;
    const int needed = numberEditWidth(*edit, digits == 0 ? 10 : digits);
    if (edit->width() > needed) {
      refuse(name, QStringLiteral("gives the number \"%1\" (field %2) a field %3 wide, where %4 hold it")
                       .arg(edit->text(), edit->objectName())
                       .arg(edit->width())
                       .arg(needed));
    }
  }
  for (const QAbstractSpinBox* spin : dialog.findChildren<QAbstractSpinBox*>()) {
    if (!shown(spin)) continue;
    const int needed = spin->sizeHint().width() + 2 * spin->fontMetrics().height();
    if (spin->width() > needed) {
      refuse(name, QStringLiteral("gives the number field %1 a width of %2, where %3 hold its numbers")
                       .arg(spin->objectName())
                       .arg(spin->width())
                       .arg(needed));
    }
  }
}

}  // namespace guitest
