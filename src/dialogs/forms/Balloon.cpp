#include "dialogs/forms/Balloon.h"

#include "platform/SanitizerHandOver.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {
bool onlyClosesBalloon(int key) {
  switch (key) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
      return true;
    default:
      return key >= Qt::Key_F1 && key <= Qt::Key_F24;
  }
}

bool isModifier(int key) { return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt; }

// Room left between the balloon and each side of its dialog.
constexpr int dialogMargin = 4;
// Narrower, a wrapped text would take a word a line.
constexpr int minimumBalloonWidth = 160;
}  // namespace

Balloon::Balloon(QWidget* dialog) : QFrame(dialog), title_(new QLabel(this)), text_(new QLabel(this)) {
  setObjectName(QStringLiteral("balloon"));
  setFrameShape(QFrame::Box);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::ToolTipBase);
  setForegroundRole(QPalette::ToolTipText);
  QFont bold = title_->font();
  bold.setBold(true);
  title_->setFont(bold);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 4, 6, 4);
  layout->addWidget(title_);
  layout->addWidget(text_);
  hide();
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
}

Balloon::~Balloon() {
  if (watching_) qApp->removeEventFilter(this);
}

void Balloon::showAt(QWidget* control, const QString& title, const QString& text, int timeoutSeconds) {
  closeBalloon();
  if (!control || text.isEmpty()) return;
  control_ = control;
  title_->setText(title);
  title_->setVisible(!title.isEmpty());
  text_->setText(text);
  QWidget* dialog = parentWidget();
  // As wide as its longest line, but no wider than the dialog: a longer
  // text wraps at its words instead of being cut at the dialog's edge.
  title_->setWordWrap(false);
  text_->setWordWrap(false);
  adjustSize();
  const int room = std::max(minimumBalloonWidth, dialog->width() - 2 * dialogMargin);
  if (width() > room) {
    title_->setWordWrap(true);
    text_->setWordWrap(true);
    resize(room, heightForWidth(room));
    layout()->activate();
  }
  // Below the control's left edge, kept inside the dialog.
  QPoint at = control->mapTo(dialog, QPoint(0, control->height()));
  at.setX(std::clamp(at.x(), dialogMargin, std::max(dialogMargin, dialog->width() - width() - dialogMargin)));
  at.setY(std::clamp(at.y(), 0, std::max(0, dialog->height() - height())));
  move(at);
  show();
  raise();
  if (timeoutSeconds > 0) timerId_ = startTimer(timeoutSeconds * 1000);
  qApp->installEventFilter(this);
  watching_ = true;
}

void Balloon::closeBalloon() {
  if (timerId_) killTimer(timerId_);
  timerId_ = 0;
  if (watching_) qApp->removeEventFilter(this);
  watching_ = false;
  hide();
}

QString Balloon::title() const { return isVisible() ? title_->text() : QString(); }
QString Balloon::text() const { return isVisible() ? text_->text() : QString(); }

void Balloon::focusMoved(const QWidget* now) {
  // The error's control takes the focus as the balloon opens, and a window
  // that loses and regains activation passes through no focus at all: the
  // balloon stays until the focus goes to another control.
  if (!isVisible() || !now || now == control_) return;
  closeBalloon();
}

bool Balloon::eventFilter(QObject* watched, QEvent* event) {
  // Every event passes here first, also those other threads posted.
  platform::handOverReceived(event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (isModifier(key)) break;
      closeBalloon();
      return onlyClosesBalloon(key);
    }
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
      closeBalloon();
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

void Balloon::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) closeBalloon();
}

}  // namespace dialogs
