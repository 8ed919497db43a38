// Where the sound of a folder alert is played: the desktop program plugs in
// its audio output; a service has none.
#pragma once

#include <QString>

class AlertSoundPlayer {
 public:
  virtual ~AlertSoundPlayer() = default;
  // Starts playing the sound file and returns at once (any thread). A sound
  // that cannot be played is the player's to report.
  virtual void play(const QString& soundFile) = 0;
};
