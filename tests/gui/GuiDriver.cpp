/*
 * Plays scripts of operator commands, one per line, on a main window with an engine behind it, and
 * takes pictures whose dialogs are checked for layout faults. play() puts the lines in pending_
 * and takes them off one by one; a line that opens a dialog leads into run(QDialog&), which goes
 * on with the same queue until that dialog closes, so nested dialogs share one script. The dialogs
 * being played are stacked in dialogs_, the innermost last. Waits keep the event loop turning, and
 * a line that fails throws std::runtime_error.
 */
#include "GuiDriver.h"
#include "PictureChecks.h"

#include "actions/ActionFactory.h"
#include "app/CommandLine.h"
#include "app/ProgramPaths.h"
#include "controls/CIconComboBox.h"
#include "controls/CXCombo.h"
#include "controls/CXEdit.h"
#include "controls/CXListCtrl.h"
#include "controls/DiagramItems.h"
#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/PathField.h"
#include "dialogs/forms/ScreenFit.h"
#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/ControlNames.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/FlowTrees.h"
#include "gui/presenters/MainMenu.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <QDropEvent>
#include <QMimeData>
#include <QTreeWidget>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <stdexcept>

namespace guitest {

// Waits on the calling thread while the window goes on working, so the condition may look at
// widgets directly. Widgets can be deleted between two polls: a condition should look them up
// again instead of keeping pointers to them.
bool eventuallyWithEvents(const std::function<bool()>& condition, int timeoutMs) {
  return testsupport::eventually(
      [&] {
        QApplication::processEvents();
        // processEvents leaves objects given to deleteLater alone when no event loop runs around
        // it, so they are deleted here; otherwise a closed window could still be found by the
        // condition.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return condition();
      },
      timeoutMs);
}

// The backend gets two functions and not an engine, because engine_ stays null until load() runs.
// Whatever the caller put in start for the folder, dialogs, prompts, flow menu and message boxes
// is replaced by the driver's own.
GuiDriver::GuiDriver(QString programFolder, QString hotFolder, gui::FrameStart start)
    : folder_(std::move(programFolder)),
      hotFolder_(std::move(hotFolder)),
      profile_(QDir(folder_).filePath(QStringLiteral("Vandrel.ini"))),
      backend_([this] { return load(); }, [this] { return engine_.get(); }, 0) {
  start.programFolder = folder_;
  start.dialogRunner = this;
  start.prompts = &prompts_;
  // Stands in for the operator's choice in the flow menu: the answer is the id openFlowMenu stored
  // beforehand, and only if the menu really lists it. An id that is not offered fails the script.
  start.chooseFlowCommand = [this](const std::vector<gui::MainMenuItem>& items) {
    for (const gui::MainMenuItem& item : items) {
      if (item.id == nextFlowCommand_) return item.id;
    }
    throw std::runtime_error("GUI driver: the flow menu offers no " + std::to_string(nextFlowCommand_));
  };
  // No message box waits for a click: each is answered with OK at once, and its text is kept for
  // "expectbox".
  start.answerBox = [this](const QString& text, int) {
    boxes_ << text;
    return platform::MessageBoxResult::ok;
  };
  // The guide of a first start shows only where a test asks for it (a Vandrel.ini naming FirstRun).
  if (profile_.getString(QStringLiteral("FirstRun"), QStringLiteral("value")).isEmpty()) {
    profile_.writeInt(QStringLiteral("FirstRun"), QStringLiteral("value"), 1);
  }
  // Comes last, since start is moved away here and the profile must already say whether this is a
  // first start.
  frame_ = std::make_unique<gui::CMainFrame>(backend_, profile_, nullptr, std::move(start));
}

// The window goes before the engine, because the backend it works on reaches into engine_. Then
// processing stops before the model is freed, and the engine itself goes last.
GuiDriver::~GuiDriver() {
  // A script may already have closed the window. If not, the session is ended for it, and the wait
  // gives that time to finish; its result is not used, as a destructor has nobody to report to.
  if (!frame_->isHidden() || !frame_->closing()) {
    frame_->OnEndSession();
    eventuallyWithEvents([this] { return frame_->isHidden(); });
  }
  frame_.reset();
  // Null when the loading never ran.
  if (engine_) {
    engine_->stopProcessing();
    engine_->freeModel();
  }
  engine_.reset();
}

// Runs when the backend asks for the load, not in the constructor. The action reader is put into
// the settings file's hooks before the engine loads, so it is in place for what load() reads.
bool GuiDriver::load() {
  const QString programFile = QDir(folder_).filePath(QStringLiteral("vandrel"));
  engine_ = std::make_unique<VandrelEngine>(ProgramPaths::forFolder(folder_, programFile), CommandLineSwitches{},
                                            profile_, EngineIdentity{QStringLiteral("0,1,0,1 test"),
                                                                     QStringLiteral("host"), QStringLiteral("user")});
  actions::installActionReader(engine_->services().settingsFile.hooks());
  return engine_->load();
}

// A script that fails marks the test as failed but does not stop it: the folder's path is returned
// either way. The folder belongs to the caller and must outlive the driver that uses it.
QString demoHome(const QTemporaryDir& folder) {
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {folder.path()});
  EXPECT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  return folder.path();
}

bool GuiDriver::waitUntilLoaded() {
  // A start asked at start-up waits for its configuration check too.
  return eventuallyWithEvents(
      [this] { return frame_->loaded() && (!waitForChecks_ || !frame_->configurationCheck().waiting()); });
}

// A folder named in the environment keeps the pictures after the run; an empty variable counts as
// none. The fallback is removed together with its QTemporaryDir.
QString picturesFolder(const QTemporaryDir& fallback) {
  return qEnvironmentVariableIsEmpty("VANDREL_SCREENSHOTS") ? fallback.path()
                                                             : qEnvironmentVariable("VANDREL_SCREENSHOTS");
}

namespace {

// The control a label names: its buddy, or the field of the form row it heads.
QWidget* fieldOfLabel(QLabel& label) {
  // The buddy wins over the form row. Without one, only a label that its parent's own form layout
  // places can name a field.
  if (label.buddy()) return label.buddy();
  auto* form = label.parentWidget() ? qobject_cast<QFormLayout*>(label.parentWidget()->layout()) : nullptr;
  // Stays -1 if there is no form layout, and Qt sets it to -1 for a label the layout does not
  // hold; both end in null.
  int row = -1;
  QFormLayout::ItemRole role{};
  if (form) form->getWidgetPosition(&label, &row, &role);
  // A label standing in the field column, or across the whole row, heads nothing. A row whose
  // field is a layout gives null too, since such an item has no widget.
  QLayoutItem* field = row >= 0 && role == QFormLayout::LabelRole ? form->itemAt(row, QFormLayout::FieldRole) : nullptr;
  return field ? field->widget() : nullptr;
}

// What an operator would see wrong in a dialog: larger than the largest a
// screen takes, or a label shown without its field.
void expectTidy(QDialog& dialog, const QString& name) {
  // Each check throws at the first fault it meets, so one run names one fault. The limits are
  // inclusive: 1000 x 700 passes.
  const QSize size = dialog.size();
  if (size.width() > 1000 || size.height() > 700) {
    throw std::runtime_error("GUI driver: " + name.toStdString() + " is " + std::to_string(size.width()) + " x " +
                             std::to_string(size.height()) + ", larger than 1000 x 700");
  }
  // A button stands at its natural width, beside what it acts on or in a
  // column of buttons: never stretched across a row of its own.
  for (auto* button : dialog.findChildren<QPushButton*>()) {
    // isVisibleTo asks whether the widget would show with the dialog, so controls on the hidden
    // pages of a sheet are passed over. The same test guards the checks below.
    if (!button->isVisibleTo(&dialog) || !button->parentWidget()) continue;
    const int natural = button->sizeHint().width();
    // Both limits must be passed. With a natural width of 80, a button 170 wide fails in a parent
    // of 300 (more than 160 and more than 150) but passes in one of 400, where it takes less than
    // half.
    if (button->width() > 2 * natural && button->width() > button->parentWidget()->width() / 2) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " stretches the button \"" +
                               button->text().toStdString() + "\" across its row");
    }
  }
  // A titled group shows at least one of its controls.
  for (auto* group : dialog.findChildren<QGroupBox*>()) {
    if (!group->isVisibleTo(&dialog) || group->title().isEmpty()) continue;
    // Just the direct children count, as a hidden container hides what it holds. A titled group
    // without any child fails as well, since none_of is true for an empty list.
    const QList<QWidget*> controls = group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    if (std::none_of(controls.begin(), controls.end(), [&](QWidget* control) { return control->isVisibleTo(&dialog); })) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " shows the group \"" +
                               group->title().toStdString() + "\" with none of its controls");
    }
  }
  // A table's columns fit it: no table of a dialog scrolls sideways.
  for (auto* table : dialog.findChildren<QAbstractItemView*>()) {
    if (table->isVisibleTo(&dialog) && table->horizontalScrollBar()->isVisibleTo(&dialog)) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " has a table that scrolls sideways (" +
                               table->objectName().toStdString() + ")");
    }
  }
  // Each Alt+letter of the dialog shown does one thing.
  std::map<QChar, QString> letters;
  // Enters a text's mnemonic into letters, and a text without one is left alone. The map covers
  // buttons and labels together, because they compete for the same Alt keys.
  const auto claim = [&](const QString& text) {
    const QChar letter = dialogs::mnemonicOf(text);
    if (letter.isNull()) return;
    if (!letter.isLetter()) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " puts a mnemonic on a digit or sign: \"" +
                               text.toStdString() + '"');
    }
    // emplace keeps the first owner of the letter, so the message can name both texts.
    const auto [at, added] = letters.emplace(letter, text);
    if (!added) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " gives Alt+" + QString(letter).toStdString() +
                               " to both \"" + at->second.toStdString() + "\" and \"" + text.toStdString() + '"');
    }
  };
  for (auto* button : dialog.findChildren<QAbstractButton*>()) {
    if (button->isVisibleTo(&dialog)) claim(button->text());
  }
  for (auto* label : dialog.findChildren<QLabel*>()) {
    // A label's mnemonic goes to its buddy, so it takes up a letter only while both are shown.
    if (label->isVisibleTo(&dialog) && label->buddy() && label->buddy()->isVisibleTo(&dialog)) claim(label->text());
  }
  for (auto* label : dialog.findChildren<QLabel*>()) {
    // Labels that name no field, such as plain notes, pass.
    QWidget* field = fieldOfLabel(*label);
    if (label->isVisibleTo(&dialog) && field && !field->isVisibleTo(&dialog)) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " shows the label \"" + label->text().toStdString() +
                               "\" without its field");
    }
  }
  expectWholeTexts(dialog, name);
  // Long pages scroll down; a page wider than its dialog hides its right side.
  // A screen narrower than the largest dialog (twice the scale on 1600 px)
  // may cut a dialog's fields, not its design: the page is measured against
  // the width the dialog would have on a screen that holds it. What such a
  // screen hides of a text, expectWholeTexts has refused above.
  const int screenCut = dialog.width() >= dialogs::availableArea(dialog).width()
                            ? std::max(0, std::min(dialogs::largestDialog.width(), dialog.sizeHint().width()) - dialog.width())
                            : 0;
  for (auto* area : dialog.findChildren<QScrollArea*>()) {
    // The page's smallest width is what counts: a page that could still shrink into the viewport
    // is not at fault. Areas meant to scroll sideways are left out.
    if (area->isVisibleTo(&dialog) && area->widget() && !scrollsSidewaysByDesign(*area) &&
        area->widget()->minimumSizeHint().width() > area->viewport()->width() + screenCut) {
      throw std::runtime_error("GUI driver: " + name.toStdString() + " scrolls sideways to show its page");
    }
  }
  expectNoSidewaysScrollBar(dialog, name, screenCut);
  expectNarrowNumberFields(dialog, name);
}

}  // namespace

// Returns the paths written. A dialog with tabs gives one picture per visible page, numbered by
// the tab's place: with the second of three pages left out, the files end in -1 and -3. Any other
// widget, also a main window that holds tabs, gives a single picture.
QStringList shot(QWidget& widget, const QString& name, const QString& folder) {
  QDir().mkpath(folder);
  // What the operator would see: work the window queued (label places, a
  // refresh after OK) is done before the picture.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  QStringList written;
  const auto save = [&](const QString& file) {
    // As a screen would show it: the layouts the last commands asked for are
    // done, and the scroll bars they made needless are gone (a scroll area
    // shows or hides its bars in a queued call after their range changed).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The order matters: the first layout pass changes the scroll ranges, the queued calls then
    // show or hide the bars, and that asks for another layout, done by the pass after this line.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QString path = QDir(folder).filePath(file + QStringLiteral(".png"));
    // The picture is written before expectTidy looks at the dialog, so a dialog that fails the
    // check still leaves its picture to look at.
    if (!widget.grab().toImage().save(path)) throw std::runtime_error("GUI driver: cannot write " + path.toStdString());
    written << path;
    if (auto* dialog = qobject_cast<QDialog*>(&widget)) expectTidy(*dialog, file);
  };
  auto* tabs = widget.findChild<QTabWidget*>();
  if (!tabs || !qobject_cast<QDialog*>(&widget)) {
    save(name);
    return written;
  }
  const int shown = tabs->currentIndex();
  for (int page = 0; page < tabs->count(); ++page) {
    // A page the sheet left out (nothing to show) is not shown.
    if (!tabs->isTabVisible(page)) continue;
    tabs->setCurrentIndex(page);
    save(name + u'-' + QString::number(page + 1));
  }
  // Puts the operator's page back, so that taking a picture does not change what the next script
  // line finds. If save() throws, the sheet stays on the page at fault.
  tabs->setCurrentIndex(shown);
  return written;
}

// Without a window there is nothing to wait for, and the answer is true.
bool GuiDriver::waitForWindowSaves() {
  return eventuallyWithEvents([this] { return !frame_ || !frame_->saving(); });
}

// Emits aboutToShow without opening the menu, then reads the mark, which could be out of date
// before that. The id must not be 0, as an action without data reads as 0 too.
bool GuiDriver::menuItemChecked(int id) {
  for (QMenu* menu : frame_->menuBar()->findChildren<QMenu*>()) {
    for (QAction* action : menu->actions()) {
      if (action->data().toInt() != id) continue;
      // The popup's update rules run as it opens.
      Q_EMIT menu->aboutToShow();
      return action->isChecked();
    }
  }
  throw std::runtime_error("GUI driver: no menu item " + std::to_string(id));
}

// Reads the file as the window left it. Unlike savedSettings() it asks for no save, so a test can
// see whether the window saved by itself.
QByteArray GuiDriver::settingsOnDisk() {
  if (!waitForWindowSaves()) throw std::runtime_error("GUI driver: the window's save did not end");
  return testsupport::readFile(QDir(folder_).filePath(QStringLiteral("Vandrel.XML")));
}

QByteArray GuiDriver::savedSettings() {
  // The window's own saves first: they write what its thread took when asked.
  if (!waitForWindowSaves()) throw std::runtime_error("GUI driver: the window's save did not end");
  // Brings the file up to the model as it is now, so what is read next holds changes that no
  // command has saved yet.
  if (!backend_.saveSettings()) throw std::runtime_error("GUI driver: the settings were not saved");
  return testsupport::readFile(QDir(folder_).filePath(QStringLiteral("Vandrel.XML")));
}

// Adds the lines behind those still waiting and plays until the queue is empty. The settings for
// "samexml" are taken before the first line runs, so the comparison covers the whole script,
// wherever that line stands.
void GuiDriver::play(const QString& script) {
  // Only a script that compares saves first: a save is a change of its own.
  if (script.contains(QLatin1String("samexml"))) settingsAtStart_ = savedSettings();
  for (const QString& line : script.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) pending_.push_back(line);
  while (!pending_.empty()) {
    const QStringList command = pending_.front().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // The line leaves the queue before it runs: it may open a dialog, and run(QDialog&) then takes
    // the following lines from the same queue. By the time run(command) returns, several lines may
    // be gone.
    pending_.pop_front();
    if (command.isEmpty()) continue;
    run(command);
    // The configuration check a line asked for probes its folders on a
    // worker: its list, marks and Start are there before the next line.
    if (waitForChecks_ && !waitForCheck()) {
      throw std::runtime_error("GUI driver: the check after \"" + command.join(u' ').toStdString() + "\" did not answer");
    }
  }
}

bool GuiDriver::waitForCheck() {
  return eventuallyWithEvents([this] { return !frame_->configurationCheck().waiting(); });
}

// For a dialog the test opens itself. The lines have to be queued before open() is called, because
// a dialog shown through run(QDialog&) plays them at once and would find none. play({}) then plays
// what is left.
void GuiDriver::playWith(const QString& script, const std::function<void()>& open) {
  if (script.contains(QLatin1String("samexml"))) settingsAtStart_ = savedSettings();
  for (const QString& line : script.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) pending_.push_back(line);
  open();
  play({});
}

// Takes the place of a modal loop: the script's lines do what the operator would, and events are
// handled by the commands and their waits. It may be entered again from a line that opens a
// further dialog. The result comes back as IDOK or IDCANCEL.
int GuiDriver::run(QDialog& dialog) {
  dialogs_.push_back(&dialog);
  dialog.show();
  // Visibility is tested before a line is taken, so the line after the one that closes the dialog
  // stays queued for whoever opened it.
  while (dialog.isVisible() && !pending_.empty()) {
    const QStringList command = pending_.front().trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    pending_.pop_front();
    if (command.isEmpty()) continue;
    try {
      run(command);
    } catch (...) {
      // dialogs_ holds plain pointers to dialogs owned elsewhere, so a failing line must take its
      // entry off as well; otherwise openDialog() would return a dialog that may be gone.
      dialogs_.pop_back();
      throw;
    }
  }
  dialogs_.pop_back();
  // A script that runs out fails here instead of waiting for an operator.
  if (dialog.isVisible()) {
    throw std::runtime_error("GUI driver: the script ended with \"" + dialog.windowTitle().toStdString() + "\" open");
  }
  return dialog.result() == QDialog::Accepted ? dialogs::IDOK : dialogs::IDCANCEL;
}

namespace {
// The first item of the tree (or table) with a cell of that text; null when none.
QTreeWidgetItem* treeItem(QTreeWidget* tree, const QString& text) {
  if (!tree) return nullptr;
  // Goes column by column: a match in the first column of a late row is found before one in the
  // second column of an early row.
  for (int column = 0; column < tree->columnCount(); ++column) {
    const auto found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive, column);
    if (!found.isEmpty()) return found.front();
  }
  return nullptr;
}

// The first row of a cell table with a cell of that text; -1 when none.
int cellRow(const controls::CXListCtrl* cells, const QString& text) {
  // A null table ends the loop at once, so callers can pass the result of a failed cast.
  for (int row = 0; cells && row < cells->GetItemCount(); ++row) {
    for (int column = 0; column < cells->GetColumnCount(); ++column) {
      if (cells->GetItemText(row, column) == text) return row;
    }
  }
  return -1;
}

// The control with that id the operator sees (a sheet's other pages are hidden).
QWidget* shownControl(QDialog& dialog, int id) {
  for (QWidget* widget : dialog.findChildren<QWidget*>()) {
    const QVariant controlId = widget->property(dialogs::ControlPanel::idProperty);
    // A widget without the property would read as id 0, hence the test for a valid value first.
    if (controlId.isValid() && controlId.toInt() == id && widget->isVisibleTo(&dialog)) return widget;
  }
  return nullptr;
}

// Takes out one entry, so each "expectbox" uses up one box: the same text expected twice must have
// been shown twice.
bool takeText(QStringList& texts, const QString& text) {
  return texts.removeOne(text);
}
}  // namespace

// The innermost dialog being played comes first, even when a window stands open beside it. Null
// when there is neither, and the line is then meant for the main window.
QDialog* GuiDriver::openDialog() const {
  if (!dialogs_.empty()) return dialogs_.back();
  // A window that stays open beside the main window.
  for (QDialog* shown : frame_->findChildren<QDialog*>()) {
    if (shown->isVisible() && !shown->isModal()) return shown;
  }
  return nullptr;
}

// False means that no dialog is open or that the verb is not a dialog's, and run() then tries it
// on the main window. A verb it knows but cannot carry out throws instead. The second word is
// mostly the control's id, and the words after it are the text.
bool GuiDriver::runDialogCommand(const QStringList& command) {
  const QString& verb = command[0];
  QDialog* open = openDialog();
  if (!open) return false;
  QDialog& dialog = *open;
  // The line was split at blanks and empty parts were dropped, so several blanks in a row in a
  // script's text arrive as one.
  const QString rest = command.mid(2).join(u' ');
  // Looks the control up at each call, so a wait that calls it finds a control that was rebuilt or
  // shown in the meantime. A missing one throws, also from inside a wait.
  const auto control = [&]() -> QWidget& {
    QWidget* found = command.size() > 1 ? shownControl(dialog, command[1].toInt()) : nullptr;
    if (!found) throw std::runtime_error("GUI driver: no control " + command.value(1).toStdString());
    return *found;
  };
  if (verb == QLatin1String("expectcaption")) {
    const QString caption = command.mid(1).join(u' ');
    if (dialog.windowTitle() != caption) {
      throw std::runtime_error("GUI driver: the dialog is \"" + dialog.windowTitle().toStdString() + "\", not \"" +
                               caption.toStdString() + "\"");
    }
  } else if (verb == QLatin1String("set")) {
    QWidget& widget = control();
    if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
      edit->setFocus();
      edit->clear();
      // Typed key by key, so that input rules and the handlers of edited text run as they would
      // for an operator.
      QTest::keyClicks(edit, rest);
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(&widget)) {
      text->setPlainText(rest);
    } else if (auto* combo = qobject_cast<QComboBox*>(&widget); combo && combo->isEditable()) {
      combo->setCurrentText(rest);
    } else {
      throw std::runtime_error("GUI driver: control " + command[1].toStdString() + " takes no text");
    }
  } else if (verb == QLatin1String("expecttext") || verb == QLatin1String("waittext")) {
    QWidget& widget = control();
    // The casts go from the special to the general: a path field is also a QLabel, and asked as a
    // label it would give the shortened text.
    const auto shownText = [&widget] {
      if (auto* edit = qobject_cast<QLineEdit*>(&widget)) return edit->text();
      if (auto* text = qobject_cast<QPlainTextEdit*>(&widget)) return text->toPlainText();
      if (auto* rich = qobject_cast<QTextEdit*>(&widget)) return rich->toPlainText();
      // A path field shows the middle of a long path elided; the path is what it holds.
      if (auto* path = dynamic_cast<dialogs::PathField*>(&widget)) return path->path();
      if (auto* label = qobject_cast<QLabel*>(&widget)) return label->text();
      // A button's mnemonic mark is no part of its text.
      if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
        // The doubled mark is parked as \x01 while single marks are removed: "Save && E&xit"
        // becomes "Save & Exit".
        return QString(button->text()).replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(u'&').replace(u'\x01', u'&');
      }
      return QString();
    };
    // A dialog's worker fills the control in its own time.
    if (verb == QLatin1String("waittext")) eventuallyWithEvents([&] { return shownText().contains(rest); });
    // Read again after the wait, whose own result is not used: when the time runs out, the test
    // below fails and names the text found. A part of the text is enough.
    const QString shown = shownText();
    if (!shown.contains(rest)) {
      throw std::runtime_error("GUI driver: " + command.join(u' ').toStdString() + ", found \"" + shown.toStdString() + '"');
    }
  } else if (verb == QLatin1String("waitclosed")) {
    // A wait window closes itself once its work has reported.
    if (!eventuallyWithEvents([&dialog] { return !dialog.isVisible(); }, 20'000)) {
      throw std::runtime_error("GUI driver: \"" + dialog.windowTitle().toStdString() + "\" stays open");
    }
  } else if (verb == QLatin1String("expecthidden")) {
    const int id = command.value(1).toInt();
    // A control that does not exist counts as hidden, so a mistyped id passes here.
    if (shownControl(dialog, id)) throw std::runtime_error("GUI driver: control " + command.value(1).toStdString() + " is shown");
    for (auto* label : dialog.findChildren<QLabel*>()) {
      const QWidget* named = fieldOfLabel(*label);
      if (label->isVisibleTo(&dialog) && named && named->property(dialogs::ControlPanel::idProperty).toInt() == id) {
        throw std::runtime_error("GUI driver: the label \"" + label->text().toStdString() + "\" of a hidden control is shown");
      }
    }
  } else if (verb == QLatin1String("check")) {
    auto* box = qobject_cast<QAbstractButton*>(&control());
    if (!box) throw std::runtime_error("GUI driver: control " + command[1].toStdString() + " is not a check box");
    // A real click, so the handlers of the button run, and only if the state differs, because a
    // click would otherwise flip it back. Any word but 1 asks for unchecked.
    if (box->isChecked() != (command.value(2) == QLatin1String("1"))) box->click();
  } else if (verb == QLatin1String("choose")) {
    QWidget& widget = control();
    // Each branch asks for the right type and for the wanted entry. A control that lacks the entry
    // falls through the others to the error at the end.
    if (auto* combo = qobject_cast<QComboBox*>(&widget); combo && combo->findText(rest) >= 0) {
      combo->setCurrentIndex(combo->findText(rest));
    } else if (auto* icons = dynamic_cast<controls::CIconComboBox*>(&widget); icons && icons->findData(rest.toInt()) >= 0) {
      // A picture is chosen by its number.
      icons->setCurrentIndex(icons->findData(rest.toInt()));
    } else if (auto* list = qobject_cast<QListWidget*>(&widget); list && !list->findItems(rest, Qt::MatchExactly).isEmpty()) {
      QListWidgetItem* item = list->findItems(rest, Qt::MatchExactly).front();
      list->setCurrentItem(item);
      // Setting the current item emits no click, so the signal that listeners of a click wait for
      // is sent by hand.
      Q_EMIT list->itemClicked(item);
    } else if (const int row = cellRow(dynamic_cast<controls::CXListCtrl*>(&widget), rest); row >= 0) {
      auto& cells = dynamic_cast<controls::CXListCtrl&>(widget);
      // Clears first, so that the row chosen is the only one selected.
      cells.clearSelection();
      cells.SelectItem(row, true);
      QApplication::processEvents();
    } else if (QTreeWidgetItem* item = treeItem(qobject_cast<QTreeWidget*>(&widget), rest)) {
      // A table's row is found by any of its cells; its click reaches the
      // presenter. Choosing may rebuild the rows: the click goes to the row now current.
      QTreeWidget* tree = item->treeWidget();
      tree->setCurrentItem(item);
      if (QTreeWidgetItem* current = tree->currentItem()) Q_EMIT tree->itemClicked(current, 0);
    } else {
      throw std::runtime_error("GUI driver: control " + command[1].toStdString() + " offers no " + rest.toStdString());
    }
  } else if (verb == QLatin1String("checkitem")) {
    // Waits for the item: a tree that a worker fills shows it when the worker is done.
    QTreeWidgetItem* item = nullptr;
    // The item found by the last poll is the one used below. A control that is not a tree gives
    // null and fails after the wait.
    eventuallyWithEvents([&] { return (item = treeItem(qobject_cast<QTreeWidget*>(&control()), rest)) != nullptr; }, 10'000);
    if (!item || !(item->flags() & Qt::ItemIsUserCheckable)) {
      throw std::runtime_error("GUI driver: control " + command[1].toStdString() + " has no check box " + rest.toStdString());
    }
    item->setCheckState(0, Qt::Checked);
  } else if (verb == QLatin1String("waititem")) {
    // Looks for a part of the text, in any column where there are several, and recognises a list,
    // a cell table or a tree in that order. The control is looked up anew on each poll.
    const auto holds = [&] {
      if (auto* list = qobject_cast<QListWidget*>(&control())) {
        for (int row = 0; row < list->count(); ++row) {
          if (list->item(row)->text().contains(rest)) return true;
        }
        return false;
      }
      if (auto* cells = dynamic_cast<controls::CXListCtrl*>(&control())) {
        for (int row = 0; row < cells->GetItemCount(); ++row) {
          for (int column = 0; column < cells->GetColumnCount(); ++column) {
            if (cells->GetItemText(row, column).contains(rest)) return true;
          }
        }
        return false;
      }
      // A table's cells are the columns of its tree.
      auto* tree = qobject_cast<QTreeWidget*>(&control());
      for (int column = 0; tree && column < tree->columnCount(); ++column) {
        if (!tree->findItems(rest, Qt::MatchContains | Qt::MatchRecursive, column).isEmpty()) return true;
      }
      return false;
    };
    if (!eventuallyWithEvents(holds, 20'000)) {
      // What is shown can be listed for a plain list; for tables and trees the message ends empty.
      QStringList shown;
      if (auto* list = qobject_cast<QListWidget*>(&control())) {
        for (int row = 0; row < list->count(); ++row) shown << list->item(row)->text();
      }
      throw std::runtime_error("GUI driver: no item " + command.join(u' ').toStdString() + "; shown: " +
                               shown.join(u'|').toStdString());
    }
  } else if (verb == QLatin1String("dropfiles")) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    // Each word is one path, so a path with a blank in it cannot be given. Paths are taken as
    // written and not placed under the program folder.
    for (const QString& path : command.mid(1)) urls << QUrl::fromLocalFile(path);
    data->setUrls(urls);
    QDropEvent drop(QPointF(dialog.rect().center()), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    // Straight to the dialog: the application would hand a drop only to the target of a drag it runs.
    static_cast<QObject&>(dialog).event(&drop);
    // The drop event does not own its data, so it is deleted here once the event has been handled.
    delete data;
    if (!drop.isAccepted()) throw std::runtime_error("GUI driver: the dialog takes no drops");
  } else if (verb == QLatin1String("keys")) {
    const QKeySequence typed(command.mid(1).join(u' '));
    // The control that has the dialog's focus, as the dialog would hand it a key.
    QWidget* focused = dialog.focusWidget();
    // Chosen once for the whole sequence: all its keys go to the control that had the focus at the
    // start, even if one of them moves the focus.
    QWidget& target = focused ? *focused : static_cast<QWidget&>(dialog);
    // Starts a new record before the keys are sent, so a following "expectpage" sees just the
    // pages these keys brought up.
    watchPages(dialog);
    for (int key = 0; key < typed.count(); ++key) {
      QTest::keyClick(&target, typed[key].key(), typed[key].keyboardModifiers());
    }
  } else if (verb == QLatin1String("expectpage")) {
    auto* tabs = dialog.findChild<QTabWidget*>();
    const QString tab = command.mid(1).join(u' ');
    if (!tabs || tabs->tabText(tabs->currentIndex()) != tab) {
      throw std::runtime_error("GUI driver: the sheet does not show the page " + tab.toStdString());
    }
    // An empty record passes, since the sheet may have been on that page already. Two entries mean
    // that another page came up first, even if the right one shows now.
    if (pagesShown_.size() > 1 || (pagesShown_.size() == 1 && pagesShown_.front() != tab)) {
      throw std::runtime_error("GUI driver: the sheet showed " + pagesShown_.join(u',').toStdString() + " on the way");
    }
  } else if (verb == QLatin1String("page")) {
    auto* tabs = dialog.findChild<QTabWidget*>();
    // Begins the record anew before the page changes, so the switch made here is its first entry.
    watchPages(dialog);
    const QString tab = command.mid(1).join(u' ');
    int index = -1;
    for (int i = 0; tabs && i < tabs->count(); ++i) {
      if (tabs->tabText(i) == tab) index = i;
    }
    if (index < 0) throw std::runtime_error("GUI driver: no page " + tab.toStdString());
    tabs->setCurrentIndex(index);
  } else if (verb == QLatin1String("press") || verb == QLatin1String("ok") || verb == QLatin1String("cancel")) {
    const int id = verb == QLatin1String("ok") ? dialogs::IDOK
                   : verb == QLatin1String("cancel") ? dialogs::IDCANCEL : command.value(1).toInt();
    auto* button = qobject_cast<QAbstractButton*>(shownControl(dialog, id));
    // A click on a disabled button does nothing in Qt and the script would carry on, so it is
    // refused here.
    if (!button || !button->isEnabled()) throw std::runtime_error("GUI driver: no button to press for " + command.join(u' ').toStdString());
    button->click();
  } else if (verb == QLatin1String("expectpictures")) {
    auto* icons = dynamic_cast<controls::CIconComboBox*>(&control());
    int drawn = 0;
    for (int item = 0; icons && item < icons->count(); ++item) drawn += icons->picture(icons->pictureOf(item)).isNull() ? 0 : 1;
    // The count must match and each item must have a picture: with 12 items of which one draws
    // nothing, drawn is 11 and the line fails.
    if (!icons || icons->count() != rest.toInt() || drawn != icons->count()) {
      throw std::runtime_error("GUI driver: " + command.join(u' ').toStdString() + ", found " + std::to_string(drawn) + " pictures");
    }
  } else if (verb == QLatin1String("setcell")) {
    // A click on the cell opens its edit box; Enter ends it.
    auto* cells = dynamic_cast<controls::CXListCtrl*>(&control());
    // Row and column are counted from 0, as in the table's model.
    const int row = command.value(2).toInt(), column = command.value(3).toInt();
    if (!cells) throw std::runtime_error("GUI driver: no cell table for " + command.join(u' ').toStdString());
    // A cell outside the visible part has its rectangle outside the viewport, and the click would
    // miss it.
    cells->scrollTo(cells->model()->index(row, column));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->cellRect(row, column).center());
    QLineEdit* box = cells->editBox();
    if (!box) throw std::runtime_error("GUI driver: no edit cell at " + command.join(u' ').toStdString());
    box->setText(command.mid(4).join(u' '));
    QTest::keyClick(box, Qt::Key_Return);
    QApplication::processEvents();
  } else if (verb == QLatin1String("choosecell")) {
    // A click on the cell opens its combo; Enter takes the choice.
    auto* cells = dynamic_cast<controls::CXListCtrl*>(&control());
    const int row = command.value(2).toInt(), column = command.value(3).toInt();
    if (!cells) throw std::runtime_error("GUI driver: no cell table for " + command.join(u' ').toStdString());
    cells->scrollTo(cells->model()->index(row, column));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->cellRect(row, column).center());
    QComboBox* combo = cells->comboBox();
    const int choice = combo ? combo->findText(command.mid(4).join(u' ')) : -1;
    if (choice < 0) throw std::runtime_error("GUI driver: no combo cell offering " + command.join(u' ').toStdString());
    combo->setCurrentIndex(choice);
    QTest::keyClick(combo, Qt::Key_Return);
    // The combo may go a little after the key, so the next line waits until the table no longer
    // has one. The result is not tested.
    eventuallyWithEvents([cells] { return cells->comboBox() == nullptr; }, 5'000);
  } else if (verb == QLatin1String("clickcell")) {
    // A click on a cell: selects its row, flips a check box.
    auto* cells = dynamic_cast<controls::CXListCtrl*>(&control());
    const int row = command.value(2).toInt(), column = command.value(3).toInt();
    if (!cells || row >= cells->GetItemCount()) throw std::runtime_error("GUI driver: no cell for " + command.join(u' ').toStdString());
    cells->scrollTo(cells->model()->index(row, column));
    QTest::mouseClick(cells->viewport(), Qt::LeftButton, {}, cells->cellRect(row, column).center());
    QApplication::processEvents();
  } else if (verb == QLatin1String("expectcell") || verb == QLatin1String("expectcelltip")) {
    auto* cells = dynamic_cast<controls::CXListCtrl*>(&control());
    const int row = command.value(2).toInt(), column = command.value(3).toInt();
    const QString wanted = command.mid(4).join(u' ');
    QString shown;
    if (cells) {
      const QModelIndex cell = cells->model()->index(row, column);
      shown = verb == QLatin1String("expectcell") ? cells->GetItemText(row, column) : cell.data(Qt::ToolTipRole).toString();
      // A cell with a check box is compared by its state as a number, not by its text, for both
      // verbs.
      if (cells->GetCheckbox(row, column) >= 0) shown = QString::number(cells->GetCheckbox(row, column));
    }
    if (shown != wanted) {
      throw std::runtime_error("GUI driver: " + command.join(u' ').toStdString() + ", found \"" + shown.toStdString() + '"');
    }
  } else if (verb == QLatin1String("rowmenu")) {
    // A right click on the row, then the command of the menu it opens.
    auto* view = qobject_cast<QAbstractItemView*>(&control());
    const QModelIndex row = view ? view->model()->index(command.value(2).toInt(), 0) : QModelIndex();
    if (!row.isValid()) throw std::runtime_error("GUI driver: no row for " + command.join(u' ').toStdString());
    view->scrollTo(row);
    // Sends the signal a right click leads to. The handler has to return with its menu still open,
    // because the menu is looked for among the view's children afterwards.
    Q_EMIT view->customContextMenuRequested(view->visualRect(row).center());
    QMenu* menu = nullptr;
    for (QMenu* shown : view->findChildren<QMenu*>()) {
      if (shown->isVisible()) menu = shown;
    }
    QAction* chosen = nullptr;
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
      if (action->data().toInt() == command.value(3).toInt()) chosen = action;
    }
    // Closed before the command is triggered, so a dialog that the command opens is played without
    // a menu lying over it. It is also closed when the command is not on offer.
    if (menu) menu->close();
    if (!chosen || !chosen->isEnabled()) {
      throw std::runtime_error("GUI driver: no row menu offering " + command.join(u' ').toStdString());
    }
    chosen->trigger();
  } else if (verb == QLatin1String("closebox")) {
    dialog.close();
  } else if (verb == QLatin1String("clicklink")) {
    QWidget* link = shownControl(dialog, command.value(1).toInt());
    // The cast of a null pointer is null, so a missing control and one that is no label fail
    // alike.
    if (!qobject_cast<QLabel*>(link)) throw std::runtime_error("GUI driver: no link to click for " + command.join(u' ').toStdString());
    QTest::mouseClick(link, Qt::LeftButton);
  } else if (verb == QLatin1String("waitoffer")) {
    // Until the combo offers the text (a list a worker fills).
    if (!eventuallyWithEvents([&] {
          auto* combo = qobject_cast<QComboBox*>(shownControl(dialog, command.value(1).toInt()));
          return combo && combo->findText(rest) >= 0;
        })) {
      throw std::runtime_error("GUI driver: never offered: " + command.join(u' ').toStdString());
    }
  } else if (verb == QLatin1String("expectballoon")) {
    // The balloon has no meta-object of its own: findChild would take any frame (the scroll area of the controls).
    dialogs::Balloon* balloon = nullptr;
    for (QFrame* frame : dialog.findChildren<QFrame*>()) {
      if (!balloon) balloon = dynamic_cast<dialogs::Balloon*>(frame);
    }
    QWidget* at = balloon ? balloon->control() : nullptr;
    // The text must be one whole line of the balloon, and the balloon must point at the control
    // with that id, not merely be open.
    if (!at || at->property(dialogs::ControlPanel::idProperty).toInt() != command.value(1).toInt() ||
        !balloon->text().split(u'\n').contains(rest)) {
      throw std::runtime_error("GUI driver: no balloon for \"" + command.join(u' ').toStdString() + "\"; shown: \"" +
                               (balloon ? balloon->text() : QString()).toStdString() + '"');
    }
    // Whole and readable: inside the dialog, every line of its text inside the balloon.
    bool whole = dialog.rect().contains(balloon->geometry());
    for (const QLabel* label : balloon->findChildren<QLabel*>()) {
      // A wrapped label is judged by the height its width calls for: 180 wide, needing 48 and
      // given 32, it is cut. One without wrapping must have its full width too.
      const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
      const int wide = label->wordWrap() ? 0 : label->sizeHint().width();
      whole = whole && balloon->rect().contains(label->geometry()) && needed <= label->height() && wide <= label->width();
    }
    if (!whole) {
      const QRect place = balloon->geometry();
      throw std::runtime_error(QStringLiteral("GUI driver: the balloon \"%1\" at %2,%3 %4x%5 is cut at the edge of the "
                                              "dialog's %6x%7")
                                   .arg(rest).arg(place.x()).arg(place.y()).arg(place.width()).arg(place.height())
                                   .arg(dialog.width()).arg(dialog.height())
                                   .toStdString());
    }
  } else {
    // Not a dialog's verb: run() goes on with the main window's.
    return false;
  }
  return true;
}

// Empties the record of pages and makes sure the sheet is being watched. The property marks a tab
// widget already connected; a second connection would write each page twice and "expectpage" would
// then fail. The connection ends with the tab widget.
void GuiDriver::watchPages(QDialog& dialog) {
  pagesShown_.clear();
  auto* tabs = dialog.findChild<QTabWidget*>();
  if (!tabs || tabs->property("driverWatched").toBool()) return;
  tabs->setProperty("driverWatched", true);
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this, tabs](int index) { pagesShown_ << tabs->tabText(index); });
}

void GuiDriver::openFlowMenu(const QString& where, int flow, int command) {
  // Stored before the signal goes out, because chooseFlowCommand reads it while the signal is
  // being handled.
  nextFlowCommand_ = command;
  if (where == QLatin1String("tab")) {
    QTabBar& tabs = frame_->flowView().tabs();
    Q_EMIT tabs.customContextMenuRequested(tabs.tabRect(flow).center());
    return;
  }
  gui::CGroupView& tree = frame_->groupView();
  // The flows are the children of the first top-level item, counted from 0 like the tabs. A tree
  // without that item gives null.
  QTreeWidgetItem* item = tree.topLevelItem(0) ? tree.topLevelItem(0)->child(flow) : nullptr;
  if (!item) throw std::runtime_error("GUI driver: the flow tree has no flow " + std::to_string(flow));
  Q_EMIT tree.customContextMenuRequested(tree.visualItemRect(item).center());
}

// Answers the diagram's menu through chooseCommand instead of opening it. The function refers to a
// local variable, so it must be taken out again on both ways out of here.
void GuiDriver::openDiagramMenu(const QPointF& point, int command) {
  gui::CFlowView& view = frame_->flowView();
  bool offered = false;
  view.reporting().chooseCommand = [command, &offered](const gui::NodeMenu& menu) {
    offered = gui::findEntry(menu.entries, command) != nullptr;
    // The answer is 0 when the command is not listed; the failure is thrown after the menu's own
    // code has returned.
    return offered ? command : 0;
  };
  // The click the diagram hands its listener (a mouse event would carry a
  // failed script line through Qt's event dispatch).
  controls::DiagramControl& diagram = view.diagram();
  controls::DiagramBox* clicked = nullptr;
  for (controls::DiagramBox* box : diagram.boxes()) {
    // No break: of several boxes over the point the last in the list is taken.
    if (box->bounds().contains(point)) clicked = box;
  }
  try {
    if (clicked) diagram.listener()->boxClicked(*clicked, Qt::RightButton, point);
    else diagram.listener()->backgroundClicked(Qt::RightButton, point);
  } catch (...) {
    view.reporting().chooseCommand = {};
    throw;
  }
  view.reporting().chooseCommand = {};
  if (!offered) throw std::runtime_error("GUI driver: the diagram's menu offers no " + std::to_string(command));
}

// Tries the window's own verbs first, then the open dialog, then the rest. A verb the dialog does
// not know, such as "menu", therefore still reaches the main window while a dialog is open.
void GuiDriver::run(const QStringList& command) {
  const QString& verb = command[0];
  const auto expect = [&command](bool done) {
    if (!done) throw std::runtime_error("GUI driver: no success with \"" + command.join(u' ').toStdString() + '"');
  };
  const auto path = [this](const QString& relative) { return QDir(folder_).filePath(relative); };
  if (verb == QLatin1String("start") || verb == QLatin1String("stop")) {
    // "start" needs a window that is not connected and "stop" one that is. startStop() toggles, so
    // without this test a wrong line would do the opposite.
    expect(frame_->connected() == (verb == QLatin1String("stop")));
    frame_->startStop();
  } else if (verb == QLatin1String("close")) {
    frame_->close();
  } else if (verb == QLatin1String("endsession")) {
    frame_->OnEndSession();
  } else if (verb == QLatin1String("drop") || verb == QLatin1String("dropsized")) {
    // Written beside the folder, then renamed into it: the file appears whole.
    const QString staging = path(QStringLiteral("staging"));
    QDir().mkpath(staging);
    // For "dropsized" the third word is a size in MiB: 3 shifted by 20 bits is 3,145,728 bytes.
    const QByteArray content = verb == QLatin1String("drop")
                                   ? command.mid(2).join(u' ').toUtf8()
                                   : testsupport::randomBytes(command[2].toInt() << 20, 48);
    testsupport::writeFile(staging + u'/' + command[1], content);
    // QFile::rename does not replace an existing file, so dropping a name that still lies in the
    // hot folder fails the line.
    expect(QFile::rename(staging + u'/' + command[1], path(hotFolder_) + u'/' + command[1]));
  } else if (verb == QLatin1String("waitfile")) {
    expect(eventuallyWithEvents([&] { return QFile::exists(path(command[1])); }));
  } else if (verb == QLatin1String("waitgone")) {
    expect(eventuallyWithEvents([&] { return !QFile::exists(path(command[1])); }));
  } else if (verb == QLatin1String("waitfor")) {
    const auto condition = conditions_.find(command.value(1));
    if (condition == conditions_.end()) throw std::runtime_error("GUI driver: no condition " + command.value(1).toStdString());
    expect(eventuallyWithEvents(condition->second, 20'000));
  } else if (verb == QLatin1String("waitstopped")) {
    // Both must be over: the window's pending stop and the scheduler's own work.
    expect(eventuallyWithEvents([this] { return !frame_->stopPending() && !backend_.schedulerRunning(); }));
  } else if (verb == QLatin1String("expectwindow")) {
    // A window beside the dialogs (not one the script plays) shows the text.
    const QString text = command.mid(1).join(u' ');
    bool shown = false;
    for (QDialog* window : frame_->findChildren<QDialog*>()) {
      // Windows on the stack are the ones the script plays, and they are left out, so their labels
      // cannot satisfy the line.
      if (!window->isVisible() || std::find(dialogs_.begin(), dialogs_.end(), window) != dialogs_.end()) continue;
      for (QLabel* label : window->findChildren<QLabel*>()) shown = shown || label->text().contains(text);
    }
    expect(shown);
  } else if (runDialogCommand(command)) {
    // played on the open dialog
  } else if (verb == QLatin1String("menu")) {
    const int id = command.value(1).toInt();
    bool listed = false;
    // doCommand takes the id directly, so the menu bar is searched first; a command that no menu
    // lists fails the script.
    for (const QAction* action : frame_->menuBar()->findChildren<QAction*>()) listed = listed || action->data() == id;
    expect(listed);
    frame_->doCommand(id);
  } else if (verb == QLatin1String("diagrammenu")) {
    openDiagramMenu(QPointF(command.value(1).toDouble(), command.value(2).toDouble()), command.value(3).toInt());
  } else if (verb == QLatin1String("flowmenu")) {
    openFlowMenu(command.value(1), command.value(2).toInt(), command.value(3).toInt());
  } else if (verb == QLatin1String("expectbox")) {
    const QString text = command.mid(1).join(u' ');
    // Message boxes are searched before the prompts' messages, and the entry found is used up.
    if (!takeText(boxes_, text) && !takeText(prompts_.messages, text)) {
      throw std::runtime_error("GUI driver: no box \"" + text.toStdString() + "\"; shown: " +
                               (boxes_ + prompts_.messages).join(u'|').toStdString());
    }
  } else if (verb == QLatin1String("samexml")) {
    const QList<QByteArray> before = settingsAtStart_.split('\n');
    const QList<QByteArray> after = savedSettings().split('\n');
    // Runs to the end of the longer text. A line that one side lacks reads as empty, so with 3
    // lines before and 4 after, the added line is reported as a change from "".
    for (qsizetype line = 0; line < std::max(before.size(), after.size()); ++line) {
      if (before.value(line) != after.value(line)) {
        throw std::runtime_error("GUI driver: Vandrel.XML changed in line " + std::to_string(line + 1) + ": \"" +
                                 before.value(line).toStdString() + "\" became \"" + after.value(line).toStdString() + '"');
      }
    }
  } else if (verb == QLatin1String("expectxml")) {
    QXmlStreamReader xml(savedSettings());
    QString found;
    bool seen = false;
    while (!seen && !xml.atEnd()) {
      // Stops at the first element of that name; later ones are not looked at.
      if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == command.value(1)) {
        seen = true;
        found = xml.attributes().value(command.value(2)).toString();
      }
    }
    // An attribute that is missing reads as empty, just like an empty one. A missing element fails
    // even if the line expects nothing.
    if (!seen || found != command.mid(3).join(u' ')) {
      throw std::runtime_error("GUI driver: " + command.join(u' ').toStdString() + ", found \"" + found.toStdString() + '"');
    }
  } else if (verb == QLatin1String("shot")) {
    QDialog* open = openDialog();
    // With a dialog open the picture is of that dialog, and shot() then checks its layout too; the
    // main window is merely drawn.
    QWidget& shown = open ? static_cast<QWidget&>(*open) : static_cast<QWidget&>(*frame_);
    shot(shown, command.value(1), picturesFolder(pictures_));
  } else if (verb == QLatin1String("waitpane")) {
    const QString text = command.mid(2).join(u' ');
    // The pane's whole text must match, unlike "waittext", which takes a part of it.
    expect(eventuallyWithEvents([&] { return frame_->stateStatusBar().paneText(command[1].toInt()) == text; }));
  } else {
    // An unknown verb fails, so a typing error in a script does not pass unseen.
    expect(false);
  }
}

}  // namespace guitest
