/*
 * Fills three lists from the open windows and copies picked rows into the caller's monitor
 * settings. search() builds the window list and, row for row, found_; choosing a row runs
 * showWindow(), which turns the row back into a window id and has listDescendants() fill the text
 * and control lists. The add methods work from the selected rows and write straight into
 * settings_, refusing a missing selection or a duplicate. CAddControlDlg picks the text record
 * that receives a control.
 */
#include "dialogs/tools/CSearchWindowsDlg.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/MonitorDialogs.h"

#include <algorithm>

namespace dialogs {

namespace {

// Window texts are cut to this length before they are folded or stripped, so two texts that differ
// only after character 300 count as the same entry.
constexpr int maxAddedWindowText = 300;

// The text of a table row's first cell.
QString firstWindowCell(const ControlState& list) {
  if (list.current < 0 || list.current >= list.items.size()) return {};
  return list.items[list.current].section(QLatin1Char('\t'), 0, 0);
}

}  // namespace

CSearchWindowsDlg::CSearchWindowsDlg(monitorDialogsType& settings, platform::WindowSystem& windows, SubDialogs& subDialogs)
    : CToolTipDlg(dialogIdSearchWindows, true, QStringLiteral("Search windows"),
                  {{searchEdit, ControlKind::edit, QStringLiteral("Text")},
                   {searchButton, ControlKind::button, QStringLiteral("Search"), Place::beside},
                   {0, ControlKind::group, QStringLiteral("Dialog Boxes")},
                   {windowList, ControlKind::table, QStringLiteral("Name\tClass Name")},
                   {0, ControlKind::group, QStringLiteral("Texts")},
                   {textList, ControlKind::table, QStringLiteral("text")},
                   {0, ControlKind::group, QStringLiteral("Controls"), Place::beside},
                   {controlList, ControlKind::table, QStringLiteral("Control")},
                   {0, ControlKind::group, QStringLiteral("Add to list")},
                   {addBox, ControlKind::button, QStringLiteral("Box")},
                   {addText, ControlKind::button, QStringLiteral("Text")},
                   {addControl, ControlKind::button, QStringLiteral("Control")}}),
      settings_(settings), windows_(windows), subDialogs_(subDialogs) {
  setFocusControl(searchEdit);
}

void CSearchWindowsDlg::onCommand(int id) {
  switch (id) {
    case searchButton:
      search();
      break;
    case windowList:
      showWindow(control(windowList).current);
      break;
    case addBox:
      addSelectedBox();
      break;
    case addText:
      addSelectedText();
      break;
    case addControl:
      addSelectedControl();
      break;
    default:
      // Other ids leave here, before the requestPush() that ends each handled command.
      return;
  }
  requestPush();
}

void CSearchWindowsDlg::search() {
  // The text and control rows belong to a window of the old result, so they are emptied together
  // with the window list.
  for (const int list : {windowList, textList, controlList}) {
    control(list).items.clear();
    control(list).current = -1;
  }
  found_.clear();
  const QString wanted = foldDialogText(text(searchEdit));
  for (const platform::WindowId window : windows_.topLevelWindows()) {
    // The cut comes before the match, so search text found only after the first 299 characters of
    // a title does not count.
    const QString title = windows_.text(window).left(299);
    // A search text that folds to nothing is contained in every title and so lists all visible
    // windows.
    if (!windows_.isVisible(window) || !foldDialogText(title).contains(wanted)) continue;
    const QString className = windows_.className(window);
    control(windowList).items << title + QLatin1Char('\t') + className;
    // Pushed together with the table row, so that row i is found_[i]; showWindow() depends on this
    // pairing.
    found_.push_back(window);
    debugLog("%s %x", className, static_cast<unsigned long long>(window));
  }
}

void CSearchWindowsDlg::showWindow(int row) {
  control(textList).items.clear();
  control(controlList).items.clear();
  control(textList).current = control(controlList).current = -1;
  if (row < 0 || std::size_t(row) >= found_.size()) return;
  const platform::WindowId window = found_[std::size_t(row)];
  // found_ dates from the last search and the window may have closed since. It is looked up again
  // among the open ones, and if it is gone both lists stay empty.
  const std::vector<platform::WindowId> open = windows_.topLevelWindows();
  if (std::find(open.begin(), open.end(), window) == open.end()) return;
  windows_.bringToFront(window);
  listDescendants(window);
}

// Walks the tree depth first, each child before its own children. A child without text adds no
// row, but its descendants are still visited.
void CSearchWindowsDlg::listDescendants(platform::WindowId window) {
  for (const platform::WindowId child : windows_.children(window)) {
    QString text = windows_.text(child);
    if (!text.isEmpty()) {
      // The ampersand marks the access key in a caption: "&Save" is listed as "Save".
      text.remove(QLatin1Char('&'));
      control(textList).items << text;
      // Children whose id is -1 appear among the texts only, so the control rows are a subset of
      // the text rows.
      if (windows_.controlId(child) != -1) control(controlList).items << text;
    }
    listDescendants(child);
  }
}

void CSearchWindowsDlg::refuse(const QString& text) {
  writelog("%s", text);
  subDialogs_.prompts().message(text);
}

void CSearchWindowsDlg::addSelectedBox() {
  const ControlState& windows = control(windowList);
  if (windows.current < 0 || windows.current >= windows.items.size()) return refuse(QStringLiteral("Please select a dialog box"));
  // The row is taken apart at its first tab: "Error\tMyClass" gives the title "Error" and the
  // class "MyClass".
  const MonitorDialogBox box{windows.items[windows.current].section(QLatin1Char('\t'), 1), firstWindowCell(windows), {}};
  // Both title and class must match; the same title under another class is a new box.
  const bool added = std::any_of(settings_.dialogs.begin(), settings_.dialogs.end(), [&](const MonitorDialogBox& other) {
    return other.name == box.name && other.className == box.className;
  });
  if (added) return refuse(QStringLiteral("Dialog box allready added"));
  settings_.dialogs.push_back(box);
}

void CSearchWindowsDlg::addSelectedText() {
  const ControlState& texts = control(textList);
  if (texts.current < 0 || texts.current >= texts.items.size()) return refuse(QStringLiteral("Please select a text"));
  // Folded before the comparison and stored folded, so spellings that fold alike are one record.
  const QString text = foldDialogText(texts.items[texts.current].left(maxAddedWindowText));
  const bool added = std::any_of(settings_.texts.begin(), settings_.texts.end(),
                                 [&](const MonitorDialogText& other) { return other.text == text; });
  if (added) return refuse(QStringLiteral("Dialog text allready added"));
  settings_.texts.push_back({text, {}, false, {}});
}

void CSearchWindowsDlg::addSelectedControl() {
  const ControlState& controls = control(controlList);
  if (controls.current < 0 || controls.current >= controls.items.size()) return refuse(QStringLiteral("Please select a control"));
  const QString text = stripDialogText(controls.items[controls.current].left(maxAddedWindowText));
  CAddControlDlg choose(settings_);
  if (subDialogs_.run(choose) != IDOK) return;
  // chosen() is a row of a list filled from settings_.texts in order, so it serves as the index
  // here. The reference makes the append below change the settings themselves.
  QStringList& texts = settings_.texts[std::size_t(choose.chosen())].controls;
  if (texts.contains(text)) return refuse(QStringLiteral("Dialog text allready added"));
  texts << text;
}

CAddControlDlg::CAddControlDlg(const monitorDialogsType& settings)
    : CToolTipDlg(dialogIdAddControl, false, QStringLiteral("Add control to text"),
                  {{0, ControlKind::group, QStringLiteral("Texts")}, {textList, ControlKind::list, {}}}) {
  // One row per record in the same order, none skipped, because the caller uses the row number as
  // index.
  for (const MonitorDialogText& text : settings.texts) control(textList).items << text.text;
}

void CAddControlDlg::onOK() {
  // addSelectedControl() uses chosen() as an index without a check, so an OK without a selection
  // has to be stopped here. With no text records there is no row to choose and OK always throws.
  if (chosen() < 0 || chosen() >= control(textList).items.size()) throwW("Please select a text");
}

}  // namespace dialogs
