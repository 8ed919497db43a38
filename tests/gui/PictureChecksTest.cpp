// The GUI driver's checks of every picture bite: a planted dialog with a cut
// text, a needless sideways scroll bar or a number in a wide field fails its picture, a tidy one passes.
#include "GuiDriver.h"

#include "dialogs/forms/PathField.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct PlantedPage {
  const char* name;
  // Puts the control into the dialog's layout.
  std::function<void(QDialog&, QVBoxLayout&)> plant;
  const char* refusal;  // part of the check's message; empty: the picture passes
};

// Fixed at `width`: the layout cannot give it what it needs.
template <class Widget>
Widget* fixed(Widget* widget, int width) {
  widget->setFixedWidth(width);
  return widget;
}

const char* const longText = "A text much longer than the room it gets";

const PlantedPage plantedPages[] = {
    {"label", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QLabel(longText, &d), 60)); }, "cuts the text of the label"},
    {"wrapped-label",
     [](QDialog& d, QVBoxLayout& l) {
       auto* label = fixed(new QLabel(longText, &d), 80);
       label->setWordWrap(true);
       label->setFixedHeight(label->fontMetrics().height());
       l.addWidget(label);
     },
     "cuts the text of the label"},
    {"kerned-mnemonic",
     [](QDialog& d, QVBoxLayout& l) {
       // As a form lays out a label: at its smallest width. Its underlined "T" is drawn unkerned.
       auto* label = new QLabel("&To", &d);
       auto* field = new QLineEdit(&d);
       label->setBuddy(field);
       l.addWidget(fixed(label, label->minimumSizeHint().width()));
       l.addWidget(field);
     },
     "cuts the text of the label"},
    {"button", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QPushButton(longText, &d), 90)); },
     "cuts the text of the button"},
    {"check-box", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QCheckBox(longText, &d), 90)); },
     "cuts the text of the button"},
    {"radio", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QRadioButton(longText, &d), 90)); },
     "cuts the text of the button"},
    {"group",
     [](QDialog& d, QVBoxLayout& l) {
       auto* group = fixed(new QGroupBox(longText, &d), 90);
       (new QVBoxLayout(group))->addWidget(new QLabel("x", group));
       l.addWidget(group);
     },
     "cuts the title of the group"},
    {"tab",
     [](QDialog& d, QVBoxLayout& l) {
       auto* tabs = fixed(new QTabWidget(&d), 150);
       tabs->addTab(new QWidget, longText);
       tabs->addTab(new QWidget, "Second page");
       l.addWidget(tabs);
     },
     "cuts the tab"},
    {"scrolled-label",
     [](QDialog& d, QVBoxLayout& l) {
       // The label is whole on its page; the page's viewport shows only its start.
       auto* page = new QWidget;
       (new QVBoxLayout(page))->addWidget(new QLabel(longText, page));
       auto* area = fixed(new QScrollArea(&d), 120);
       area->setWidgetResizable(true);
       area->setWidget(page);
       l.addWidget(area);
     },
     "cuts the text of the label \"A text much longer than the room it gets\" at the side of its scroll area"},
    {"sideways-bar",
     [](QDialog& d, QVBoxLayout& l) {
       // A text that does not wrap, wider than its field.
       auto* text = fixed(new QPlainTextEdit(longText, &d), 120);
       text->setLineWrapMode(QPlainTextEdit::NoWrap);
       l.addWidget(text);
     },
     "shows a sideways scroll bar on its QPlainTextEdit"},
    {"narrow-column",
     [](QDialog& d, QVBoxLayout& l) {
       // The last column is narrower than its text; the screen has room to widen the dialog.
       auto* table = fixed(new QTreeWidget(&d), 160);
       table->setHeaderLabels({"File", "Fail Reason"});
       new QTreeWidgetItem(table, {"a.pdf", longText});
       table->setColumnWidth(0, 60);
       table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
       l.addWidget(table);
     },
     "cuts the column \"Fail Reason\" of its table"},
    {"number-text", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QLineEdit("25", &d), 600)); },
     "gives the number \"25\""},
    {"number-validator",
     [](QDialog& d, QVBoxLayout& l) {
       auto* edit = fixed(new QLineEdit(&d), 200);
       edit->setValidator(new QIntValidator(0, 99, edit));
       l.addWidget(edit);
     },
     "gives the number"},
    {"spin-box", [](QDialog& d, QVBoxLayout& l) { l.addWidget(fixed(new QSpinBox(&d), 500)); }, "gives the number field"},
    {"tidy",
     [](QDialog& d, QVBoxLayout& l) {
       l.addWidget(new QLabel(longText, &d));
       auto* wrapped = fixed(new QLabel(longText, &d), 80);
       wrapped->setWordWrap(true);
       wrapped->setMinimumHeight(wrapped->heightForWidth(80));
       l.addWidget(wrapped);
       l.addWidget(new QPushButton("&Browse", &d), 0, Qt::AlignLeft);
       l.addWidget(new QCheckBox(longText, &d));
       auto* number = new QLineEdit("25", &d);
       number->setMaximumWidth(number->fontMetrics().horizontalAdvance(QString(10, u'0')) + 2 * number->fontMetrics().height());
       l.addWidget(number);
       l.addWidget(new QLineEdit("Mueller Druck", &d));
       l.addWidget(new QSpinBox(&d), 0, Qt::AlignLeft);
       // A text that wraps needs no sideways bar.
       l.addWidget(fixed(new QPlainTextEdit(longText, &d), 120));
       // A table whose columns hold their texts.
       auto* table = new QTreeWidget(&d);
       table->setHeaderLabels({"File", "Fail Reason"});
       new QTreeWidgetItem(table, {"a.pdf", "Timeout"});
       l.addWidget(table);
       // A path loses its middle on purpose.
       auto* path = fixed(new dialogs::PathField(&d), 80);
       path->setPath(QStringLiteral("/srv/hot/a/folder/deep/below/the/customers/In"), {});
       l.addWidget(path);
       // A long page scrolls down by design.
       auto* page = new QWidget;
       auto* lines = new QVBoxLayout(page);
       for (int line = 0; line < 12; ++line) lines->addWidget(new QLabel(QStringLiteral("Line %1").arg(line), page));
       auto* area = new QScrollArea(&d);
       area->setWidgetResizable(true);
       area->setWidget(page);
       area->setFixedHeight(3 * page->fontMetrics().height());
       l.addWidget(area);
     },
     ""},
};

class PictureChecks : public testing::TestWithParam<PlantedPage> {};

TEST_P(PictureChecks, RefuseACutTextOrAWideNumberField) {
  const PlantedPage& page = GetParam();
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  page.plant(dialog, *layout);
  dialog.show();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return dialog.isVisible(); }));
  QTemporaryDir pictures;
  std::string refused;
  try {
    guitest::shot(dialog, QString::fromLatin1(page.name), pictures.path());
  } catch (const std::runtime_error& error) {
    refused = error.what();
  }
  if (*page.refusal == '\0') {
    EXPECT_EQ(refused, "");
  } else {
    EXPECT_NE(refused.find(page.refusal), std::string::npos) << "refused: " << refused;
  }
}

INSTANTIATE_TEST_SUITE_P(PlantedPages, PictureChecks, testing::ValuesIn(plantedPages),
                         [](const testing::TestParamInfo<PlantedPage>& page) {
                           std::string name = page.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
