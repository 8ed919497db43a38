// A borderless, topmost popup that shows the splash picture, shaped to it by
// a key colour, fading in (500 ms) and out (200 ms), and hiding itself after
// its time-out. It deletes itself once hidden: the owner creates it on the
// heap and never deletes it. GUI thread only.
#pragma once

#include <QImage>
#include <QWidget>

class QTimer;

namespace controls {

class CSplashScreenEx : public QWidget {
 public:
  enum Style : unsigned {
    fadeIn = 0x01,
    fadeOut = 0x02,
    shadow = 0x04,
    centreOnScreen = 0x08,
    centreOnParent = 0x10,
    hideOnInput = 0x20,
  };
  static constexpr int fadeInMs = 500;
  static constexpr int fadeOutMs = 200;

  CSplashScreenEx();

  // Stores parent, text, time-out (0: never) and style flags.
  bool Create(QWidget* parent, const QString& text, int timeoutMs, unsigned style);
  // Takes the picture; unless a component of the key colour is -1, the
  // window is shaped to the pixels that differ from it.
  bool SetBitmap(const QImage& picture, int red, int green, int blue);
  void Show();
  void Hide();

  int timeout() const { return timeoutMs_; }
  unsigned style() const { return style_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void place();

  QWidget* owner_ = nullptr;
  QImage picture_;
  QString text_;
  int timeoutMs_ = 2000;
  unsigned style_ = 0;
  QTimer* timer_ = nullptr;
  bool hiding_ = false;
};

}  // namespace controls
