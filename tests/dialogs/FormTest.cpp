// The forms over their presenters: a refused OK keeps the dialog with what
// was typed and shows the error at the control it names (or as a message
// box), the balloon goes at the next key, and a sheet's page that refuses
// to be left keeps its tab.
#include "app/CWException.h"
#include "controls/CXListCtrl.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/forms/PathField.h"
#include "dialogs/forms/SheetForm.h"
#include "dialogs/presenters/ControlNames.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "dialogs/tools/CLockGuiDlg.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

using dialogs::ControlKind;

// The ids tie an entry in a presenter's control table to the widget that panel.control(id)
// returns, so the table and the lookup in a test have to use the same number.
constexpr int nameEdit = 1011;
constexpr int countEdit = 1209;
constexpr int enableCheck = 1300;

// The check box stands before the count field in the table and both are labelled "Count". The
// letter C goes to whichever comes first, so swapping the two entries would change what the label
// test below expects.
struct NameDialog : dialogs::CToolTipDlg {
  NameDialog()
      : CToolTipDlg(700, true, QStringLiteral("Name"),
                    {{nameEdit, ControlKind::edit, QStringLiteral("Name")},
                     {enableCheck, ControlKind::check, QStringLiteral("Count")},
                     {countEdit, ControlKind::edit, QStringLiteral("Count")}}) {}
  // Has three outcomes. An empty name is refused through throwCode, which names the control, so
  // the form can place its balloon there. The text "box" is refused through throwW, which names no
  // control, so it ends in a message box. Anything else is stored. The counter goes up before the
  // checks so that refused attempts count too, and stored is set last so that a refusal leaves it
  // as it was.
  void onOK() override {
    ++oks;
    if (text(nameEdit).isEmpty()) throwCode(nameEdit, "Enter a name");
    if (text(nameEdit) == QLatin1String("box")) throwW("Refused as a whole");
    stored = text(nameEdit);
  }
  // The count field can be used exactly while the check is set. The check starts cleared, so the
  // field is disabled when the form first shows.
  void updateRules() override { setEnabled(countEdit, checked(enableCheck)); }
  QString getToolTipText(int id) const override { return id == nameEdit ? QStringLiteral("The name") : QString(); }
  int oks = 0;
  QString stored;
};

// Gives null when the id has no widget or its widget is not a line edit, so a test that is not
// sure of the kind has to assert on the result before using it.
QLineEdit* edit(const dialogs::ControlPanel& panel, int id) { return qobject_cast<QLineEdit*>(panel.control(id)); }

TEST(ControlNames, EachLabelGetsALetterOfItsOwn) {
  // One picker serves all the cases and remembers the letters it has given, so their order
  // matters. "Name" takes n, which leaves "Number" and "New name" without a mark. Just the first
  // letters of words are tried: "Number" stays unmarked although u is free, and "(any) Path" skips
  // the word in brackets and takes P. In "1 of 2" the digit is passed over and o is taken. A
  // single ampersand in a label comes out doubled, while one that is already doubled stays as it
  // is.
  dialogs::MnemonicPicker picker;
  const std::pair<const char*, const char*> cases[] = {
      {"Name", "&Name"},
      {"Number", "Number"},
      {"New name", "New name"},
      {"Fonts & Colours", "&Fonts && Colours"},
      {"Delete text in From && To fields?", "&Delete text in From && To fields?"},
      {"1 of 2", "1 &of 2"},
      {"Size (MB, 0 means mail)", "&Size (MB, 0 means mail)"},
      {"Text", "&Text"},
      {"Text", "Text"},
      {"(any) Path", "(any) &Path"},
  };
  for (const auto& [label, marked] : cases) EXPECT_EQ(picker.marked(QLatin1String(label)), QLatin1String(marked)) << label;
  // What the GUI driver reads back to find two controls with one letter.
  EXPECT_EQ(dialogs::mnemonicOf(QStringLiteral("Fonts && &Colours")), QLatin1Char('c'));
  // A doubled ampersand stands for the character itself and marks no letter, so the result is the
  // null QChar.
  EXPECT_TRUE(dialogs::mnemonicOf(QStringLiteral("Fonts && Colours")).isNull());
  EXPECT_EQ(dialogs::plainText(QStringLiteral("Search && replace text")), QStringLiteral("Search & replace text"));
}

TEST(ControlNames, FieldsAreReachedThroughTheirLabelsAndUnlabelledOnesAreNamed) {
  NameDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  // Keyed by the buddy, which is the widget that gets the focus when the label's letter is
  // pressed. Labels without a buddy are plain text and are left out.
  std::map<QWidget*, QString> labels;
  for (QLabel* label : form.panel().findChildren<QLabel*>()) {
    if (label->buddy()) labels[label->buddy()] = label->text();
  }
  EXPECT_EQ(labels[form.panel().control(nameEdit)], QStringLiteral("&Name"));
  // The check box before it took the letter: the label has none left.
  EXPECT_EQ(labels[form.panel().control(countEdit)], QStringLiteral("Count"));
  // Uses count() because operator[] would insert an empty entry for the missing key and so hide
  // that no label belongs to the check box.
  EXPECT_EQ(labels.count(form.panel().control(enableCheck)), 0u) << "a check box names itself";
  EXPECT_EQ(qobject_cast<QAbstractButton*>(form.panel().control(enableCheck))->text(), QStringLiteral("&Count"));
  EXPECT_EQ(form.panel().control(enableCheck)->accessibleName(), QString());
  const dialogs::ControlSpec table{1400, ControlKind::table, QString()};
  // A table without a label of its own takes its name from the text passed with it, cut at the
  // first line break so that the usage hint on the second line is not part of the name. The list
  // below has a label and an empty text, and the label is used.
  EXPECT_EQ(dialogs::accessibleNameFor(table, QStringLiteral("Files in the folder\nDouble-click opens one")),
            QStringLiteral("Files in the folder"));
  EXPECT_EQ(dialogs::accessibleNameFor({1401, ControlKind::list, QStringLiteral("Prefixes")}, QString()),
            QStringLiteral("Prefixes"));
}

TEST(DialogForm, ARefusedOkShowsTheErrorAtItsControlAndKeepsWhatWasTyped) {
  NameDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  QLineEdit* name = edit(form.panel(), nameEdit);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(name->toolTip(), QStringLiteral("The name"));
  // Nobody has clicked yet, so this also shows that the enable rules run when the form is set up
  // and not just after a change.
  EXPECT_FALSE(form.panel().control(countEdit)->isEnabled());
  form.accept();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.balloon().title(), QStringLiteral("Error"));
  EXPECT_EQ(form.balloon().text(), QStringLiteral("Enter a name"));
  EXPECT_EQ(form.balloon().control(), name);
  // Escape closes only the balloon; a letter closes it and is typed.
  QTest::keyClick(name, Qt::Key_Escape);
  // The same Escape would close a plain QDialog. It has to be used up by the balloon, which is why
  // the form must still be visible on the next line.
  EXPECT_EQ(form.balloon().control(), nullptr);
  EXPECT_TRUE(form.isVisible());
  // Raises the balloon again, since Escape has just removed it. Without this the check after the
  // typing would hold even if a letter did not close the balloon.
  form.accept();
  // The first key, b, closes the balloon and must still reach the field. If it were swallowed the
  // text would be "ox" and the refusal for "box" would not come.
  QTest::keyClicks(name, QStringLiteral("box"));
  EXPECT_EQ(form.balloon().control(), nullptr);
  EXPECT_EQ(name->text(), QStringLiteral("box"));
  form.accept();
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Refused as a whole")});
  EXPECT_EQ(name->text(), QStringLiteral("box")) << "the dialog keeps what was typed";
  // The letters are added to what the refused OK left in the field, "box" plus "es", so the stored
  // "boxes" also proves that the text survived.
  QTest::keyClicks(name, QStringLiteral("es"));
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The four are two attempts with an empty name, one with "box" and the last one with "boxes".
  // Only that last one passes both checks.
  EXPECT_EQ(presenter.oks, 4) << "every OK validates again";
  EXPECT_EQ(presenter.stored, QStringLiteral("boxes"));
}

TEST(DialogForm, TheEnableRulesFollowTheOperator) {
  NameDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  // click() acts as the operator does: it toggles the box and emits clicked(), which setChecked()
  // would not do.
  qobject_cast<QAbstractButton*>(form.panel().control(enableCheck))->click();
  EXPECT_TRUE(form.panel().control(countEdit)->isEnabled());
}

// A page that can be left only with a number in its field. toInt() clears the flag for an empty
// text as well as for "x", so both are refused with an error that names the field. onOK converts
// without checking and would store 0 for a bad text, so it relies on onKillActive having passed
// first.
struct GuardedPage : dialogs::CToolTipPage {
  GuardedPage() : CToolTipPage(701, QStringLiteral("Guarded"), {{countEdit, ControlKind::edit, QStringLiteral("Count")}}) {}
  bool onKillActive() override {
    bool number = false;
    text(countEdit).toInt(&number);
    if (!number) throwCode(countEdit, "Enter a number");
    return true;
  }
  void onOK() override { stored = text(countEdit).toInt(); }
  int stored = 0;
};

// The sheet's own control table makes up the first tab, and the added page follows as the second.
// The page is a member and is already constructed when the constructor's body runs. The test reads
// its stored value straight from the sheet, so the form has to work on this very object.
struct TwoPageSheet : dialogs::CToolTipSheetPage {
  TwoPageSheet() : CToolTipSheetPage(QStringLiteral("Sheet"), 702, {{nameEdit, ControlKind::edit, QStringLiteral("Name")}}) {
    addPage(guarded);
  }
  void onOK() override { stored = text(nameEdit); }
  GuardedPage guarded;
  QString stored;
};

TEST(SheetForm, APageWhoseKillActiveThrowsCannotBeLeft) {
  TwoPageSheet sheet;
  testsupport::ScriptedPrompts prompts;
  dialogs::SheetForm form(sheet, prompts, nullptr);
  form.show();
  EXPECT_EQ(form.tabs().tabText(0), QStringLiteral("General"));
  QTest::keyClicks(edit(form.activePanel(), nameEdit), QStringLiteral("kept"));
  form.tabs().setCurrentIndex(1);
  ASSERT_EQ(form.tabs().currentIndex(), 1);
  // Looked up after the tab change, because activePanel() follows the active tab. Before it, the
  // same call would search the General page.
  QLineEdit* count = edit(form.activePanel(), countEdit);
  QTest::keyClicks(count, QStringLiteral("x"));
  form.tabs().setCurrentIndex(0);
  // The tab widget was told to go to 0, but "x" is no number, so onKillActive throws and the form
  // has to bring the tab back to 1. Otherwise the tab shown and the sheet's active page would
  // differ.
  EXPECT_EQ(form.tabs().currentIndex(), 1);
  EXPECT_EQ(form.balloon().text(), QStringLiteral("Enter a number"));
  EXPECT_EQ(form.balloon().control(), count);
  form.accept();
  EXPECT_TRUE(form.isVisible()) << "OK leaves the active page first";
  // setText() replaces the "x", where typed keys would have been added to it and given "x12",
  // which is refused again.
  count->setText(QStringLiteral("12"));
  form.accept();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // The first page was not the active one at OK, yet its text is stored: confirming reaches all
  // the pages and not just the one in front.
  EXPECT_EQ(sheet.stored, QStringLiteral("kept"));
  EXPECT_EQ(sheet.guarded.stored, 12);
}

struct EmptyFirstPageSheet : dialogs::CToolTipSheetPage {
  // The empty control table is what gives the sheet's own page nothing to show. The two added
  // pages keep the indexes 1 and 2, since the empty one still holds index 0.
  EmptyFirstPageSheet() : CToolTipSheetPage(QStringLiteral("Sheet"), 703, {}) {
    addPage(guarded);
    addPage(other);
  }
  GuardedPage guarded, other;
};

TEST(SheetForm, APageWithNothingToShowIsLeftOutAndTheSheetOpensOnTheNext) {
  EmptyFirstPageSheet sheet;
  testsupport::ScriptedPrompts prompts;
  dialogs::SheetForm form(sheet, prompts, nullptr);
  form.show();
  EXPECT_FALSE(form.tabs().isTabVisible(0));
  EXPECT_EQ(form.tabs().currentIndex(), 1);
  EXPECT_EQ(sheet.activePage(), 1);
  auto* list = form.findChild<QListWidget*>(QStringLiteral("pageList"));
  ASSERT_NE(list, nullptr);
  // The list has rows just for the pages that are shown, so its rows are one lower than the tab
  // indexes here: row 0 is tab 1 and row 1 is tab 2. Code that goes from one to the other has to
  // allow for the hidden page.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(0)->text(), QStringLiteral("Guarded"));
  EXPECT_EQ(list->currentRow(), 0);
  // The guarded page needs a number before it can be left. With the field empty, choosing the next
  // row would be refused and the index would stay at 1.
  edit(form.activePanel(), countEdit)->setText(QStringLiteral("3"));
  list->setCurrentRow(1);
  EXPECT_EQ(form.tabs().currentIndex(), 2);
  // The page left out cannot be reached through the tabs either.
  form.tabs().setCurrentIndex(0);
  EXPECT_EQ(sheet.activePage(), 2);
}

TEST(DialogForm, TheLockPasswordIsTypedMasked) {
  RootSettings settings;
  dialogs::CLockGuiDlg presenter(settings);
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Lock Vandrel GUI"));
  QLineEdit* password = edit(form.panel(), dialogs::CLockGuiDlg::passwordEdit);
  ASSERT_NE(password, nullptr);
  // The echo mode changes just what is displayed; text() still returns the password as typed, so
  // the presenter can read it as from any other field.
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
}

}  // namespace

namespace {
// The label entry with Width::path is the one the panel turns into a PathField. The button follows
// it in the table, and that order is what puts Browse after the path on the row.
struct FolderDialog : dialogs::CToolTipDlg {
  static constexpr int pathLabel = 1040, browse = 1041;
  FolderDialog()
      : CToolTipDlg(701, true, QStringLiteral("Folder"),
                    {{0, ControlKind::group, QStringLiteral("Folder")},
                     {pathLabel, ControlKind::label, QStringLiteral("(Click browse to select a folder)"),
                      dialogs::Place::row, dialogs::Width::path},
                     {browse, ControlKind::button, QStringLiteral("Browse")}}) {}
};
}  // namespace

// A chosen folder shows in a framed field with Browse after it on its row;
// a long path loses its middle and is whole in the tooltip; nothing chosen
// shows the table's text in the field.
TEST(DialogForm, AChosenFolderShowsInAFieldWithBrowseAfterIt) {
  FolderDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  auto* field = dynamic_cast<dialogs::PathField*>(form.panel().control(FolderDialog::pathLabel));
  ASSERT_NE(field, nullptr);
  QWidget* browse = form.panel().control(FolderDialog::browse);
  EXPECT_EQ(field->text(), QStringLiteral("(Click browse to select a folder)"));
  EXPECT_TRUE(field->frameShape() != QFrame::NoFrame);
  const QString longPath = QStringLiteral("/srv/print/") + QString(30, u'x') + QStringLiteral("/Mueller Druck/In/");
  presenter.setText(FolderDialog::pathLabel, longPath);
  // Setting a text on the presenter changes the presenter's state. push() then carries it to the
  // widgets, so without it the field would still show the first text.
  form.panel().push();
  // The path has 59 characters and is meant not to fit in a form 300 pixels wide, which forces it
  // to be shortened. The posted layout requests are then delivered by hand, because no event loop
  // runs here and the geometry read below would be out of date.
  form.resize(300, form.height());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // path() and the tooltip keep the whole path, while text() is the shortened form with an
  // ellipsis. Code that needs the folder must therefore not read text().
  EXPECT_EQ(field->path(), longPath);
  EXPECT_EQ(field->toolTip(), longPath);
  EXPECT_TRUE(field->text().contains(QChar(0x2026))) << field->text().toStdString();
  EXPECT_TRUE(field->text().endsWith(QStringLiteral("/In/"))) << "the end of the path stays";
  EXPECT_LT(field->geometry().right(), browse->geometry().left()) << "Browse after the path";
  EXPECT_EQ(field->geometry().center().y(), browse->geometry().center().y()) << "on one row";
}

namespace {
// The order of the table gives the layout: radio, button and an empty label in a row of their own,
// then a check followed by a button. The two buttons differ just in the kind of control before
// them, and that decides whether they share its row.
struct OptionButtonDialog : dialogs::CToolTipDlg {
  static constexpr int noneRadio = 1050, setRadio = 1051, statusButton = 1052, statusName = 1053, dbCheck = 1054,
                       scanButton = 1055;
  OptionButtonDialog()
      : CToolTipDlg(704, true, QStringLiteral("Status"),
                    {{0, ControlKind::group, QStringLiteral("Status")},
                     {noneRadio, ControlKind::radio, QStringLiteral("Do not set status")},
                     {setRadio, ControlKind::radio, QStringLiteral("Set")},
                     {statusButton, ControlKind::button, QStringLiteral("Status")},
                     {statusName, ControlKind::label, {}},
                     {dbCheck, ControlKind::check, QStringLiteral("Check in db")},
                     {scanButton, ControlKind::button, QStringLiteral("Only scan")}}) {}
  void onInit() override { setText(statusName, QStringLiteral("Proof sent")); }
};
}  // namespace

// An option's button stands after the option, and the text it chose after
// the button, on the option's row; a button after a check box keeps a row
// of its own (it acts on the page, not on the check).
TEST(DialogForm, AnOptionsButtonAndItsChoiceStandAfterTheOption) {
  OptionButtonDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  const QRect option = form.panel().control(OptionButtonDialog::setRadio)->geometry();
  const QRect button = form.panel().control(OptionButtonDialog::statusButton)->geometry();
  const QRect chosen = form.panel().control(OptionButtonDialog::statusName)->geometry();
  EXPECT_EQ(option.center().y(), button.center().y());
  EXPECT_EQ(button.center().y(), chosen.center().y());
  EXPECT_LT(option.right(), button.left());
  EXPECT_LT(button.right(), chosen.left());
  // The gap allowed grows with the font so that the test holds on different systems. With an
  // average character width of 7 pixels it must stay below 3 * 7 + 12 = 33.
  EXPECT_LT(button.left() - option.right(), 3 * form.fontMetrics().averageCharWidth() + 12) << "right after the option";
  const QRect check = form.panel().control(OptionButtonDialog::dbCheck)->geometry();
  EXPECT_GT(form.panel().control(OptionButtonDialog::scanButton)->geometry().top(), check.bottom());
}

namespace {
struct DisplayTextDialog : dialogs::CToolTipDlg {
  static constexpr int displayEdit = 1060;
  DisplayTextDialog() : CToolTipDlg(705, true, QStringLiteral("Folder"), {{displayEdit, ControlKind::edit, QStringLiteral("Display text")}}) {}
};
}  // namespace

// A long text the program puts into a field the operator is not in shows
// from its start (where a path begins), not scrolled to its end.
TEST(DialogForm, AFieldFilledByTheProgramShowsTheStartOfItsText) {
  DisplayTextDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  QLineEdit* display = edit(form.panel(), DisplayTextDialog::displayEdit);
  ASSERT_NE(display, nullptr);
  // The text has 215 characters (11 + 200 + 4), far more than a field shows at once.
  // QLineEdit::setText() leaves the cursor at the end, here 215, and scrolls there, so the panel
  // has to move it back to 0 itself.
  const QString longText = QStringLiteral("/srv/print/") + QString(200, u'x') + QStringLiteral("/In/");
  presenter.setText(DisplayTextDialog::displayEdit, longText);
  form.panel().push();
  EXPECT_EQ(display->text(), longText);
  // The rule holds for a field without the focus. This makes sure that the test is in that case
  // and not in the one where the operator is typing.
  EXPECT_FALSE(display->hasFocus());
  EXPECT_EQ(display->cursorPosition(), 0);
}

namespace {

// Fills two tables with the same rows and colours, because the two kinds become different widgets,
// a QTreeWidget and a CXListCtrl, and both have to treat a white row alike.
struct ColouredRowsDialog : dialogs::CToolTipDlg {
  static constexpr int rows = 1400, cells = 1401;
  ColouredRowsDialog()
      : CToolTipDlg(703, true, QStringLiteral("Rows"),
                    {{rows, ControlKind::table, QStringLiteral("Name")}, {cells, ControlKind::cellTable, QStringLiteral("Name")}}) {}
  void onInit() override {
    for (const int table : {rows, cells}) {
      control(table).items = {QStringLiteral("plain"), QStringLiteral("green"), QStringLiteral("status")};
      // Each pair is the background and then the text, with red in the lowest byte. So 0x000080 is
      // the dark red that the test expects as QColor(0x80, 0x00, 0x00), and not a blue.
      control(table).itemColors = {{0xFFFFFF, 0x000000}, {0xFFFFFF, 0x008000}, {0x000080, 0xFFFFFF}};
    }
  }
};

}  // namespace

// A white row is a plain row: a dark style shows it dark with its own text
// colour, a coloured text keeps its colour, and a row of two chosen colours
// keeps both.
TEST(DialogForm, PlainTableRowsTakeThePalette) {
  ColouredRowsDialog presenter;
  testsupport::ScriptedPrompts prompts;
  dialogs::DialogForm form(presenter, prompts, nullptr);
  form.show();
  auto* table = qobject_cast<QTreeWidget*>(form.panel().control(ColouredRowsDialog::rows));
  ASSERT_NE(table, nullptr);
  ASSERT_EQ(table->topLevelItemCount(), 3);
  // An item without a brush is painted with the palette's colours. A white brush would look the
  // same in a light style but would stay white in a dark one.
  EXPECT_EQ(table->topLevelItem(0)->background(0).style(), Qt::NoBrush);
  EXPECT_EQ(table->topLevelItem(0)->foreground(0).style(), Qt::NoBrush);
  EXPECT_EQ(table->topLevelItem(1)->background(0).style(), Qt::NoBrush);
  EXPECT_EQ(table->topLevelItem(1)->foreground(0).color(), QColor(0x00, 0x80, 0x00));
  EXPECT_EQ(table->topLevelItem(2)->background(0).color(), QColor(0x80, 0x00, 0x00));
  EXPECT_EQ(table->topLevelItem(2)->foreground(0).color(), QColor(Qt::white));
  auto* cells = dynamic_cast<controls::CXListCtrl*>(form.panel().control(ColouredRowsDialog::cells));
  ASSERT_NE(cells, nullptr);
  ASSERT_EQ(cells->GetItemCount(), 3);
  // A dark style: the plain rows follow its base and text.
  QPalette dark = cells->palette();
  // The palette changes after the rows are filled, so the values below hold only if plain colours
  // are not fixed at the time of filling.
  dark.setColor(QPalette::Base, QColor(0x23, 0x23, 0x23));
  dark.setColor(QPalette::Text, QColor(0xE8, 0xE8, 0xE8));
  cells->setPalette(dark);
  using Colours = std::pair<QColor, QColor>;  // text, background
  // A cell without colours gives a pair of invalid colours here, which fails the comparison
  // instead of reading an empty optional. Row 0 takes both colours from the palette, row 1 just
  // the background, and row 2 neither.
  EXPECT_EQ(cells->GetCellColors(0, 0).value_or(Colours{}), (Colours{QColor(0xE8, 0xE8, 0xE8), QColor(0x23, 0x23, 0x23)}));
  EXPECT_EQ(cells->GetCellColors(1, 0).value_or(Colours{}), (Colours{QColor(0x00, 0x80, 0x00), QColor(0x23, 0x23, 0x23)}));
  EXPECT_EQ(cells->GetCellColors(2, 0).value_or(Colours{}), (Colours{QColor(Qt::white), QColor(0x80, 0x00, 0x00)}));
}
