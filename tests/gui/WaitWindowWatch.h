// A timer that counts its turns while a window of the caption is shown:
// turns during a wait window prove the event loop kept running, so the
// windows answered while the window's work waited on a silent peer.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace guitest {

class WaitWindowWatch {
 public:
  explicit WaitWindowWatch(QString caption) : caption_(std::move(caption)) {
    timer_.callOnTimeout([this] {
      for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == caption_) ++turns_;
      }
    });
    timer_.start(20);
  }
  int turns() const { return turns_; }

 private:
  QString caption_;
  QTimer timer_;
  int turns_ = 0;
};

}  // namespace guitest
