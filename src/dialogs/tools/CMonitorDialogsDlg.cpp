/*
 * Edits the dialog monitor's settings in copy_, while original_ stays as given for the comparison
 * on closing. Data runs in a circle: rebuild writes copy_ into the tables as tab-separated rows,
 * and takeCells reads the typed cells back by row index. Whatever changes rows in copy_ must
 * therefore call takeCells before and rebuild after, or typed text is lost or lands in the wrong
 * record. takeOver normalizes the copy for OK, the close box and Test. currentText_ names the text
 * whose controls fill the third table.
 */
#include "dialogs/tools/CMonitorDialogsDlg.h"

#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/CSearchWindowsDlg.h"
#include "engine/watch/DetachedCommands.h"
#include "engine/watch/DialogMonitor.h"
#include "platform/WindowSystem.h"

namespace dialogs {

namespace {

// A row of -1 means no selection; it is refused before the cast to an unsigned type.
bool isMonitorRow(int row, std::size_t count) { return row >= 0 && std::size_t(row) < count; }

// The row of a table, its cells separated by tabs.
QString monitorTableRow(std::initializer_list<QString> cells) { return QStringList(cells).join(QLatin1Char('\t')); }

}  // namespace

CMonitorDialogsDlg::CMonitorDialogsDlg(const monitorDialogsType& settings, platform::WindowSystem& windows,
                                       SubDialogs& subDialogs)
    : CToolTipDlg(dialogIdMonitorDialogs, true, QStringLiteral("Monitor and click dialogs"),
                  {{enableCheck, ControlKind::check, QStringLiteral("Enable")},
                   {searchButton, ControlKind::button, QStringLiteral("Search"), Place::beside},
                   {0, ControlKind::group, QStringLiteral("Dialog Boxes")},
                   {boxList, ControlKind::cellTable, QStringLiteral("Name	Class Name	Def Btn")},
                   {newBox, ControlKind::button, QStringLiteral("New"), Place::column},
                   {deleteBox, ControlKind::button, QStringLiteral("Delete")},
                   {0, ControlKind::group, QStringLiteral("Dialog Texts")},
                   {textList, ControlKind::cellTable, QStringLiteral("Text	All	Command Line")},
                   {newText, ControlKind::button, QStringLiteral("New"), Place::column},
                   {deleteText, ControlKind::button, QStringLiteral("Delete")},
                   {0, ControlKind::group, QStringLiteral("Text Controls"), Place::beside},
                   {controlList, ControlKind::cellTable, QStringLiteral("Control"), Place::row, Width::half},
                   {newControl, ControlKind::button, QStringLiteral("New"), Place::column},
                   {deleteControl, ControlKind::button, QStringLiteral("Delete")},
                   {0, ControlKind::group, {}},
                   {waitEdit, ControlKind::edit, QStringLiteral("Wait before click"), Place::row, Width::number},
                   {testButton, ControlKind::button, QStringLiteral("Test"), Place::beside}}),
      original_(settings), copy_(settings), windows_(windows), subDialogs_(subDialogs), commands_(std::make_unique<DetachedCommands>()) {}

CMonitorDialogsDlg::~CMonitorDialogsDlg() = default;

void CMonitorDialogsDlg::onInit() {
  setText(waitEdit, QString::number(copy_.waitClick));
  setChecked(enableCheck, copy_.enable);
  // Every cell is typed in place; "All" is a check box.
  using Kind = ControlState::CellKind;
  control(boxList).cellKinds = {Kind::edit, Kind::edit, Kind::edit};
  control(textList).cellKinds = {Kind::edit, Kind::check, Kind::edit};
  control(controlList).cellKinds = {Kind::edit};
  rebuild();
}

// The cells come first, because takeOver normalizes what is in copy_, not what the tables show.
void CMonitorDialogsDlg::onOK() {
  takeCells();
  takeOver();
}

int CMonitorDialogsDlg::onCloseBox() {
  takeCells();
  // Kept from before takeOver, which folds texts, strips controls and replaces a wait out of
  // range; a Cancel has to bring back the typed form.
  const monitorDialogsType typed = copy_;
  const QString typedWait = text(waitEdit);
  takeOver();
  // Compared after normalizing, so typing that comes to the same settings asks nothing: with an
  // original wait of 500, an edit reading " 500 " is no change.
  if (copy_ == original_) return IDCANCEL;
  const std::optional<bool> save = subDialogs_.prompts().askYesNoCancel(QStringLiteral("Save settings?"));
  if (save) return *save ? IDOK : IDCANCEL;
  // Cancel: the dialog stays with what was typed.
  copy_ = typed;
  // Only this control needs restoring, since takeOver changes copy_ and the wait edit but leaves
  // the tables and the check box alone.
  setText(waitEdit, typedWait);
  return 0;
}

// Null when no text is selected. The pointer goes into the vector, so it is good only until
// copy_.texts grows or shrinks.
MonitorDialogText* CMonitorDialogsDlg::currentText() {
  return isMonitorRow(currentText_, copy_.texts.size()) ? &copy_.texts[std::size_t(currentText_)] : nullptr;
}

void CMonitorDialogsDlg::rebuild() {
  ControlState& boxes = control(boxList);
  boxes.items.clear();
  for (const MonitorDialogBox& box : copy_.dialogs) boxes.items << monitorTableRow({box.name, box.className, box.defaultButton});
  // A selection that is still valid stays. With three boxes, deleting row 1 leaves 1 selected, now
  // the former row 2; deleting row 2 leaves no such row and falls back to 0.
  if (!isMonitorRow(boxes.current, copy_.dialogs.size())) boxes.current = copy_.dialogs.empty() ? -1 : 0;
  ControlState& texts = control(textList);
  texts.items.clear();
  for (const MonitorDialogText& text : copy_.texts) {
    // The check cell holds "1" or "0", the form takeCells reads back.
    texts.items << monitorTableRow({text.text, text.all ? QStringLiteral("1") : QStringLiteral("0"), text.commandLine});
  }
  if (copy_.texts.empty()) {
    currentText_ = -1;
  } else if (!isMonitorRow(currentText_, copy_.texts.size())) {
    currentText_ = 0;
  }
  // Written back to the table, so the next updateRules does not take a row set here for a click on
  // another text.
  texts.current = currentText_;
  ControlState& controls = control(controlList);
  controls.items = currentText() ? currentText()->controls : QStringList();
  if (!isMonitorRow(controls.current, std::size_t(controls.items.size()))) controls.current = controls.items.isEmpty() ? -1 : 0;
  requestPush();
}

void CMonitorDialogsDlg::updateRules() {
  // Must run before currentText_ changes: the controls table still shows the previous text's
  // controls, and takeCells stores them into the text currentText_ names.
  takeCells();
  // A click on another text makes it the current one: the controls table shows its controls.
  if (control(textList).current != currentText_ && isMonitorRow(control(textList).current, copy_.texts.size())) {
    currentText_ = control(textList).current;
    // Drops the row of the previous text's controls; rebuild then selects the first control, or
    // none if the list is empty.
    control(controlList).current = -1;
    rebuild();
  }
}

// The cells as typed go into the copy, so rebuilding the tables keeps them.
void CMonitorDialogsDlg::takeCells() {
  const QStringList& boxes = control(boxList).items;
  // Both bounds are checked, so a table and a copy of different lengths touch only the rows they
  // share.
  for (qsizetype row = 0; row < boxes.size() && std::size_t(row) < copy_.dialogs.size(); ++row) {
    const QStringList cells = boxes[row].split(QLatin1Char('\t'));
    // The record begins with the class name, while the table shows the name first, hence the
    // swapped cells. value() gives an empty string for a missing cell.
    copy_.dialogs[std::size_t(row)] = {cells.value(1), cells.value(0), cells.value(2)};
  }
  const QStringList& texts = control(textList).items;
  for (qsizetype row = 0; row < texts.size() && std::size_t(row) < copy_.texts.size(); ++row) {
    const QStringList cells = texts[row].split(QLatin1Char('\t'));
    MonitorDialogText& record = copy_.texts[std::size_t(row)];
    record.text = cells.value(0);
    record.all = cells.value(1) == QLatin1String("1");
    record.commandLine = cells.value(2);
  }
  MonitorDialogText* current = currentText();
  const QStringList& controls = control(controlList).items;
  // A different count means the table does not belong to this text as it stands, so its controls
  // are left untouched.
  if (current && controls.size() == current->controls.size()) current->controls = controls;
}

void CMonitorDialogsDlg::takeOver() {
  copy_.enable = checked(enableCheck);
  const int wait = text(waitEdit).trimmed().toInt();
  // Text that is no number reads as 0 and so gets the default as well: 149 and "abc" become the
  // default, 150 and 20000 stay.
  copy_.waitClick = wait < 150 || wait > 20000 ? monitorDialogsType::defaultWaitClick : wait;
  for (MonitorDialogBox& box : copy_.dialogs) box.defaultButton = stripDialogText(box.defaultButton);
  for (MonitorDialogText& record : copy_.texts) {
    record.text = foldDialogText(record.text);
    for (QString& controlText : record.controls) controlText = stripDialogText(controlText);
  }
  // Shows the value really taken, which may differ from the typed one.
  setText(waitEdit, QString::number(copy_.waitClick));
}

void CMonitorDialogsDlg::onCommand(int id) {
  takeCells();
  const int box = control(boxList).current;
  const int controlRow = control(controlList).current;
  // The cases for New and Delete of a text change the vector behind this pointer, so they must not
  // use it afterwards.
  MonitorDialogText* current = currentText();
  switch (id) {
    case newBox:
      copy_.dialogs.push_back({{}, QStringLiteral("Insert dialog box title here"), {}});
      control(boxList).current = int(copy_.dialogs.size()) - 1;
      break;
    case newText:
      copy_.texts.push_back({QStringLiteral("Insert dialog text here"), {}, false, {}});
      // Set here rather than in the table, because rebuild copies currentText_ into the table's
      // selection.
      currentText_ = int(copy_.texts.size()) - 1;
      break;
    case newControl:
      if (!current) return;
      current->controls << QStringLiteral("Insert Control text");
      control(controlList).current = int(current->controls.size()) - 1;
      break;
    case deleteBox:
      if (!isMonitorRow(box, copy_.dialogs.size())) return;
      copy_.dialogs.erase(copy_.dialogs.begin() + box);
      break;
    case deleteText:
      if (!current) return;
      copy_.texts.erase(copy_.texts.begin() + currentText_);
      // currentText_ may now lie past the end; rebuild sets it to the first text, or to -1 when
      // none is left.
      break;
    case deleteControl:
      if (!current || !isMonitorRow(controlRow, std::size_t(current->controls.size()))) return;
      current->controls.removeAt(controlRow);
      break;
    case searchButton: {
      // The search works on copy_, already holding the typed cells, and the rebuild below shows
      // what copy_ contains afterwards.
      CSearchWindowsDlg search(copy_, windows_, subDialogs_);
      subDialogs_.run(search);
      break;
    }
    case testButton:
      test();
      // test() has rebuilt the tables itself.
      return;
    default:
      // A click on a row: the rules follow the selection.
      updateRules();
      return;
  }
  rebuild();
}

// Runs one pass over the open windows with the settings as OK would store them. The rebuild is
// needed because takeOver changed copy_ only: the next takeCells would otherwise put the unfolded
// cells back.
void CMonitorDialogsDlg::test() {
  takeOver();
  rebuild();
  if (!windows_.seesOtherPrograms()) {
    subDialogs_.prompts().message(
        QStringLiteral("This desktop does not show other programs' windows to Vandrel: no dialog box can be found"));
    return;
  }
  QStringList seen;
  commands_->reap();
  // The monitor lives for this statement only, while the commands it starts are held by commands_,
  // a member that lasts as long as the dialog.
  DialogMonitor(windows_, [this](const QString& commandLine) { commands_->start(commandLine); }).collectTexts(copy_, &seen);
  if (seen.isEmpty()) return;
  CDialogTextDlg shown(seen);
  subDialogs_.run(shown);
}

CDialogTextDlg::CDialogTextDlg(const QStringList& texts)
    : CToolTipDlg(dialogIdDialogText, false, QStringLiteral("Text"), {{textEdit, ControlKind::multiLine, {}}}) {
  // Each string ends in its own CR LF already; the edit shows lines.
  setText(textEdit, texts.join(QString()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

}  // namespace dialogs
