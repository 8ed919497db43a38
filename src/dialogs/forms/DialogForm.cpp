/*
 * Runs a presenter as a modal dialog: the presenter holds the fields and decides, the panel shows
 * them, and the form moves data between the two. Input is pulled into the fields before the
 * presenter acts on it; afterwards the rules run and the fields are pushed back. OK, Cancel and
 * the close box each ask the presenter first, and its answer can keep the window open.
 */
#include "dialogs/forms/DialogForm.h"

#include "dialogs/forms/Balloon.h"
#include "dialogs/forms/ControlPanel.h"
#include "dialogs/forms/DialogButtons.h"
#include "dialogs/forms/DialogRunner.h"
#include "dialogs/forms/ScreenFit.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/ControlNames.h"
#include "dialogs/presenters/HelpPages.h"
#include "dialogs/presenters/Prompts.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QMimeData>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

DialogForm::DialogForm(CToolTipDlg& presenter, Prompts& prompts, QWidget* parent)
    : QDialog(parent), presenter_(presenter), prompts_(prompts) {
  setObjectName(QStringLiteral("dialog%1").arg(presenter.dialogId()));
  // The hooks let the presenter drive the form. The first two use panel_, which exists only once
  // the constructor has built it below. The third calls done directly, so it skips the pull and
  // onOK of accept; a result other than IDOK counts as Rejected.
  presenter_.setFormHooks({[this] { panel_->pull(); },
                           [this] {
                             presenter_.updateRules();
                             panel_->push();
                             enableOk();
                           },
                           [this](int result) { done(result == IDOK ? Accepted : Rejected); }});
  // Comes before the caption, the panel and the buttons, which read what the presenter has set up
  // by then.
  presenter_.onInit();
  setWindowTitle(presenter_.caption());
  auto* layout = new QVBoxLayout(this);
  panel_ = new ControlPanel(presenter_, this);
  layout->addWidget(new PanelScrollArea(panel_, this));
  QDialogButtonBox* buttons = makeDialogButtons(this, presenter_.hasOkButton(), presenter_.hasCancelButton(),
                                                presenter_.okButtonText(), presenter_.cancelButtonText());
  addHelpButton(*buttons, [this] { openHelp(); });
  layout->addWidget(buttons);
  balloon_ = new Balloon(this);
  if (presenter_.alternativeTooltips()) {
    for (const ControlSpec& spec : presenter_.controls()) {
      if (QWidget* control = panel_->control(spec.id)) control->installEventFilter(this);
    }
  }
  // Rules first: push and enableOk show the states the presenter holds at that moment.
  presenter_.updateRules();
  panel_->push();
  enableOk();
  panel_->focusFirst();
  setAcceptDrops(presenter_.acceptsDroppedFiles());
  fitDialog(*this);
}

// The hooks capture this form, and the presenter outlives it, so they must not stay behind.
DialogForm::~DialogForm() { presenter_.setFormHooks({}); }

// Looks only at buttons directly inside a button box, so a panel button with the same id is left
// alone.
void DialogForm::enableOk() {
  for (auto* button : findChildren<QPushButton*>()) {
    if (button->property(ControlPanel::idProperty).toInt() == IDOK && qobject_cast<QDialogButtonBox*>(button->parent())) {
      button->setEnabled(presenter_.control(IDOK).enabled);
      // A presenter whose OK follows a state names it; empty: the text it was made with.
      if (const QString& text = presenter_.control(IDOK).text; !text.isEmpty()) button->setText(text);
    }
  }
}

void DialogForm::showEvent(QShowEvent* event) {
  // Spontaneous shows come from the window system, such as a restore after minimizing; refitting
  // then would undo the operator's own sizing.
  if (!event->spontaneous() && !fitted_) {
    fitted_ = true;
    fitDialog(*this);
  }
  QDialog::showEvent(event);
}

void DialogForm::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1) {
    openHelp();
    return;
  }
  QDialog::keyPressEvent(event);
}

void DialogForm::openHelp() { prompts_.openFolder(helpPagePath(programHelpFolder(), presenter_.helpId())); }

bool DialogForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* control = static_cast<QWidget*>(watched);
    const int id = control->property(ControlPanel::idProperty).toInt();
    const QString tip = plainText(presenter_.getToolTipText(id));
    // A widget without the id property reads as 0 and gets no balloon.
    if (id != 0 && !tip.isEmpty()) balloon_->showAt(control, QStringLiteral("Vandrel"), tip);
  }
  return QDialog::eventFilter(watched, event);
}

void DialogForm::accept() {
  // Checked here as well as on the button, because closeEvent can call accept without a click.
  if (!presenter_.hasOkButton()) return;
  if (!presenter_.control(IDOK).enabled) return;
  panel_->pull();
  const auto ok = [this] {
    presenter_.onOK();
    return presenter_.closesOnOk();
  };
  if (validated(ok, *panel_, *balloon_, prompts_)) QDialog::accept();
}

void DialogForm::reject() {
  if (presenter_.onCancel()) QDialog::reject();
}

void DialogForm::closeEvent(QCloseEvent* event) {
  panel_->pull();
  const int answer = presenter_.onCloseBox();
  if (answer == IDOK) {
    accept();
  } else if (answer == IDCANCEL) {
    reject();
  }
  // A refused OK or Cancel keeps the window as a kept-open answer does.
  event->setAccepted(!isVisible());
}

int runDialog(CToolTipDlg& presenter, DialogRunner& runner, Prompts& prompts, QWidget* parent) {
  DialogForm form(presenter, prompts, parent);
  return runner.run(form);
}

namespace {

// A web link and one local file give one path; null data gives an empty list.
QStringList droppedLocalPaths(const QMimeData* data) {
  QStringList paths;
  if (!data) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  return paths;
}

}  // namespace

void DialogForm::dragEnterEvent(QDragEnterEvent* event) {
  if (presenter_.acceptsDroppedFiles() && !droppedLocalPaths(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void DialogForm::dropEvent(QDropEvent* event) {
  const QStringList paths = droppedLocalPaths(event->mimeData());
  if (!presenter_.acceptsDroppedFiles() || paths.isEmpty()) return;
  event->acceptProposedAction();
  // Pulled first, or the push below would overwrite edits the fields do not hold yet.
  panel_->pull();
  presenter_.onDropFiles(paths);
  presenter_.updateRules();
  panel_->push();
}

}  // namespace dialogs
