// The test-only GUI driver: the real main window over the real engine on a
// program folder of the test's own (Vandrel.XML, Projects.XML, Vandrel.ini),
// under the offscreen platform. It plays a script of commands and records
// the message boxes the window shows (answering them with the box's default).
//
// Commands, one per line:
//   start | stop | close | endsession       the window's own commands
//   drop <name> <text>                      writes a file into the hot folder
//   dropsized <name> <megabytes>            the same with that many megabytes of data
//   waitfile <path> | waitgone <path>       until a file (relative to the program folder) exists / is gone
//   waitstopped                             until a stop of processing has completed
//   waitfor <name>                          until the test's condition of that name holds (20 s),
//                                           the event loop running meanwhile (also while a dialog is open)
//   waitpane <pane> <text>                  until a status bar pane shows the text
//   menu <id>                               a command of the menu bar (absent items fail)
//   flowmenu tree|tab <flow> <id>           the command of a flow's menu on the flow tree or tab strip
//   diagrammenu <x> <y> <id>                a right click at that point of the diagram, then the command
//   expectbox <text>                        a message box with that text was shown
//   samexml                                 saves; Vandrel.XML equals the file saved when the script began
//   expectxml <element> <attribute> <value> saves; the first such element has that attribute value
//   shot <name>                             the picture of the open dialog (else the window): shot();
//                                           a dialog larger than 1000 x 700 or showing a label
//                                           without its field fails
//   expectwindow <text>                     a window shown beside the dialogs (the message window) shows the text
// While a dialog is open (the driver is the window's dialog runner, or a
// window that stays open beside the main window is shown), the following
// lines go to it until it closes:
//   set <id> <text> | check <id> 0|1 | choose <id> <text>   fill the control with that id
//                                           (choose in a picture combo takes the picture's number;
//                                           in a list it is a click on the item; in a table,
//                                           on the first row with a cell of that text; in a cell
//                                           table it selects that row)
//   checkitem <id> <text>                   ticks the first item of that text in a tree with check
//                                           boxes (waiting up to 10 s for a worker to list it)
//   waititem <id> <text>                    until a list, tree, table or cell table shows an item (in a
//                                           table or cell table: a cell) holding the text (20 s)
//   dropfiles <path>...                     drops local files and folders on the dialog
//   page <tab>                              chooses a tab of a sheet (the page may refuse)
//   keys <sequence>                         types a key sequence (Ctrl+Tab) into the focused control
//   expectpage <tab>                        the sheet shows that page, and showed no other since the
//                                           last page or keys line
//   press <id> | ok | cancel                presses a button (OK is 1, Cancel 2)
//   closebox                                closes the dialog by its window's close box
//   clicklink <id>                          clicks a link control
//   setcell <id> <row> <column> <text>      types the text into an edit cell of a cell table (click, Enter)
//   choosecell <id> <row> <column> <text>   chooses that text in a combo cell of a cell table (click, Enter)
//   rowmenu <id> <row> <command>            right-clicks a row of a list or table and chooses the command
//                                           of the menu it opens
//   clickcell <id> <row> <column>           clicks a cell of a cell table (selects the row, flips a check box)
//   expectcell <id> <row> <column> <text>   a cell shows that text (a check box cell: 1 or 0)
//   expectcelltip <id> <row> <column> <text> a cell's tooltip is that text
//   expectpictures <id> <count>             a picture combo offers that many items, each with its picture
//   expectcaption <text>                    the dialog's caption is that text
//   expectballoon <id> <text>               the balloon shows the text (or a line of it) at that
//                                           control, whole inside the dialog
//   expecthidden <id>                       the control is hidden, and so is the label beside it
//   expecttext <id> <text>                  an edit, text field, rich text, label or button shows a text holding that one
//   waitoffer <id> <text>                   until the combo offers that item (a list filled in the background)
//   waittext <id> <text>                    the same, waiting (with a deadline) for a dialog's worker
//   waitclosed                              until the dialog closes by itself (a wait window whose work ended; 20 s)
// A failed command throws std::runtime_error naming it; so does a script
// that ends with a dialog open.
#pragma once

#include "dialogs/forms/DialogRunner.h"
#include "gui/mainframe/CMainFrame.h"
#include "program/EngineBackend.h"
#include "support/ScriptedPrompts.h"
#include "platform/IniProfile.h"

#include <QStringList>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <map>
#include <memory>

class VandrelEngine;

namespace guitest {

class GuiDriver final : public dialogs::DialogRunner {
 public:
  // `hotFolder` is where "drop" writes (relative to the program folder).
  GuiDriver(QString programFolder, QString hotFolder, gui::FrameStart start = {});
  ~GuiDriver() override;

  gui::CMainFrame& frame() { return *frame_; }
  // Vandrel.XML as the window's saves left it (they run on its saver's
  // worker: this waits for them).
  QByteArray settingsOnDisk();
  // Runs the events until the window's saves have ended; false at the deadline.
  bool waitForWindowSaves();
  // The check mark of the main menu's item `id` as its popup shows it on opening.
  bool menuItemChecked(int id);
  // The engine the loader made; null before loading.
  VandrelEngine* engine() { return engine_.get(); }
  platform::IniProfile& profile() { return profile_; }
  program::EngineBackend& backend() { return backend_; }
  // Until loading has finished and the window is shown.
  bool waitUntilLoaded();
  bool closed() const { return frame_->isHidden() && frame_->closing(); }
  void play(const QString& script);
  // Plays `script` with `open` first: a dialog that `open` runs through this
  // runner (a picker, a dialog no menu opens) takes the script's lines.
  void playWith(const QString& script, const std::function<void()>& open);
  const QStringList& boxes() const { return boxes_; }
  testsupport::ScriptedPrompts& prompts() { return prompts_; }
  // A condition "waitfor <name>" waits for (a peer's state the script cannot see).
  void addCondition(const QString& name, std::function<bool()> condition) { conditions_[name] = std::move(condition); }

  // Off: the next line runs while a configuration check still waits for
  // its folders (a test that holds them); on by default.
  void waitForChecks(bool wait) { waitForChecks_ = wait; }
  // Runs the events until no configuration check waits; false at the deadline.
  bool waitForCheck();

  // The window's dialog runner: plays the script's next lines on the dialog.
  int run(QDialog& dialog) override;

 private:
  void run(const QStringList& command);
  bool runDialogCommand(const QStringList& command);
  // The dialog the script's lines go to; null when none is open.
  QDialog* openDialog() const;
  void openFlowMenu(const QString& where, int flow, int command);
  // Records the pages a sheet shows from now on (expectpage).
  void watchPages(QDialog& dialog);
  void openDiagramMenu(const QPointF& point, int command);
  bool load();
  QByteArray savedSettings();

  QString folder_;
  QString hotFolder_;
  platform::IniProfile profile_;
  std::unique_ptr<VandrelEngine> engine_;
  program::EngineBackend backend_;
  QStringList boxes_;
  testsupport::ScriptedPrompts prompts_;
  std::deque<QString> pending_;
  std::map<QString, std::function<bool()>> conditions_;
  int nextFlowCommand_ = 0;
  bool waitForChecks_ = true;
  QStringList pagesShown_;
  std::vector<QDialog*> dialogs_;
  QByteArray settingsAtStart_;
  QTemporaryDir pictures_;
  std::unique_ptr<gui::CMainFrame> frame_;
};

// Fills `folder` with the configuration ./run.sh uses; its path.
QString demoHome(const QTemporaryDir& folder);

// Writes the picture of `widget` as <name>.png into `folder`; a sheet gives
// one picture per page, <name>-<page>.png. The paths written. A dialog
// larger than 1000 x 700 or showing a label without its field throws.
QStringList shot(QWidget& widget, const QString& name, const QString& folder);
// Where pictures go: VANDREL_SCREENSHOTS (scripts/screenshots), else `fallback`.
QString picturesFolder(const QTemporaryDir& fallback);

// Runs Qt's events until `condition` holds (false when the time ran out).
bool eventuallyWithEvents(const std::function<bool()>& condition, int timeoutMs = 30'000);

}  // namespace guitest
