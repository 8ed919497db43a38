/*
 * Shows a picture as a frameless window on top, with optional text, shaped outline, fading and
 * timeout. Create() stores the settings, SetBitmap() sizes, places and masks the window, and
 * Show() starts the fade and the timer. Create() has to precede SetBitmap(), because placing reads
 * the style and the owner. The timer and user input both end in Hide().
 */
#include "controls/CSplashScreenEx.h"

#include "controls/SplashRegion.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegion>
#include <QScreen>
#include <QTimer>

namespace controls {

CSplashScreenEx::CSplashScreenEx()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool) {
  // Closing deletes the object, so it must be created with new, and plain pointers to it are dead
  // once it has closed.
  setAttribute(Qt::WA_DeleteOnClose);
  // Its closing never ends the program (the main window may not be shown yet).
  setAttribute(Qt::WA_QuitOnClose, false);
  setAttribute(Qt::WA_ShowWithoutActivating);
  timer_ = new QTimer(this);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &CSplashScreenEx::Hide);
}

bool CSplashScreenEx::Create(QWidget* parent, const QString& text, int timeoutMs, unsigned style) {
  owner_ = parent;
  text_ = text;
  timeoutMs_ = timeoutMs;
  style_ = style;
  return true;
}

bool CSplashScreenEx::SetBitmap(const QImage& picture, int red, int green, int blue) {
  picture_ = picture;
  setFixedSize(picture_.size());
  place();
  // A -1 in any of the three components means no transparent colour, and the window stays
  // rectangular.
  if (red != -1 && green != -1 && blue != -1) {
    QRegion region;
    for (const QRect& run : opaqueRuns(picture_, qRgb(red, green, blue))) region += run;
    setMask(region);
  }
  return true;
}

void CSplashScreenEx::place() {
  if (style_ & centreOnScreen) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect area = screen->geometry();
      // On a screen 1920 wide starting at 0, a picture 400 wide goes to x = 760. When both
      // centring styles are set, the screen wins.
      move(area.left() + (area.width() - picture_.width()) / 2, area.top() + (area.height() - picture_.height()) / 2);
    }
  } else if ((style_ & centreOnParent) && owner_) {
    const QRect area = owner_->frameGeometry();
    move((area.width() - picture_.width()) / 2 + area.left(), (area.height() - picture_.height()) / 2 + area.top());
  }
}

void CSplashScreenEx::Show() {
  if (style_ & fadeIn) {
    // Made transparent before it is shown, so the full picture does not flash up ahead of the
    // fade.
    setWindowOpacity(0.0);
    show();
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(fadeInMs);
    fade->setEndValue(1.0);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    show();
  }
  // With a timeout of 0 or less the window stays until Hide() is called.
  if (timeoutMs_ > 0) timer_->start(timeoutMs_);
}

void CSplashScreenEx::Hide() {
  // A click or the timer can arrive while the window is already fading out; the flag keeps a
  // second fade or close from starting.
  if (hiding_) return;
  hiding_ = true;
  timer_->stop();
  if (style_ & fadeOut) {
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(fadeOutMs);
    fade->setEndValue(0.0);
    // The close has to wait for the end of the fade, as it deletes the window being faded.
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  } else {
    close();
  }
}

void CSplashScreenEx::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, picture_);
  if (!text_.isEmpty()) {
    painter.setPen(Qt::black);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
  }
}

void CSplashScreenEx::keyPressEvent(QKeyEvent* event) {
  if (style_ & hideOnInput) {
    Hide();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CSplashScreenEx::mousePressEvent(QMouseEvent* event) {
  if (style_ & hideOnInput) {
    Hide();
    return;
  }
  QWidget::mousePressEvent(event);
}

}  // namespace controls
