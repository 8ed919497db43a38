// The desktop program's audio output for sound alerts (Qt Multimedia). The
// engine asks from its workers' threads; the sound is played on the GUI
// thread and the call returns at once. A machine without an audio output, a
// missing file or a format the back end cannot play fails soft: the first
// failure goes to the user log, later ones to the trace.
#pragma once

#include "engine/AlertSoundPlayer.h"

#include <QString>

#include <atomic>
#include <memory>

class QAudioOutput;
class QMediaPlayer;

namespace gui {

class AlertSounds : public AlertSoundPlayer, public std::enable_shared_from_this<AlertSounds> {
 public:
  // Null without a QGuiApplication (a service or a command).
  static std::shared_ptr<AlertSounds> create();
  ~AlertSounds() override;

  void play(const QString& soundFile) override;
  // Sounds started and failures reported so far (for the tests).
  int started() const { return started_.load(); }
  int failures() const { return failures_.load(); }

 private:
  AlertSounds();
  void playHere(const QString& soundFile);  // on the GUI thread
  void failed(const QString& soundFile, const QString& reason);

  // Made on first use, on the GUI thread, and used there only.
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
  std::atomic<int> started_{0};
  std::atomic<int> failures_{0};
};

}  // namespace gui
