/*
 * Takes a sound request on whichever thread makes it and queues it to the application object's
 * thread, where one player, made once and reused, plays the file. The queued call holds only a
 * weak reference, so a request still waiting when the last owner lets go is dropped. Failures
 * found before playback and those the player reports later end in the same counter.
 */
#include "gui/presenters/AlertSounds.h"

#include "app/Logs.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace gui {

std::shared_ptr<AlertSounds> AlertSounds::create() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
  return std::shared_ptr<AlertSounds>(new AlertSounds);
}

AlertSounds::AlertSounds() = default;

// Defined here because the header only forward-declares the two Qt classes, and their unique_ptrs
// need the complete types to delete them.
AlertSounds::~AlertSounds() = default;

void AlertSounds::play(const QString& soundFile) {
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [weak = weak_from_this(), soundFile] {
        if (const auto sounds = weak.lock()) sounds->playHere(soundFile);
      },
      Qt::QueuedConnection);
}

void AlertSounds::playHere(const QString& soundFile) {
  if (!QFileInfo(soundFile).isFile()) return failed(soundFile, QStringLiteral("the file does not exist"));
  if (QMediaDevices::audioOutputs().isEmpty()) return failed(soundFile, QStringLiteral("this machine has no audio output"));
  if (!player_) {
    output_ = std::make_unique<QAudioOutput>();
    player_ = std::make_unique<QMediaPlayer>();
    player_->setAudioOutput(output_.get());
    QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                     [this](QMediaPlayer::Error, const QString& text) {
                       failed(player_->source().toLocalFile(), text);
                     });
  }
  // A sound still playing gives way to the new one.
  player_->stop();
  player_->setSource(QUrl::fromLocalFile(soundFile));
  player_->play();
  // Counts requests handed to the player, so a file whose playback then fails is counted in
  // failures_ too.
  ++started_;
}

void AlertSounds::failed(const QString& soundFile, const QString& reason) {
  if (failures_++ == 0) {
    writelog("Sound alert %s could not be played: %s (further failures go to the trace)", soundFile, reason);
  } else {
    debugLog("Sound alert %s could not be played: %s", soundFile, reason);
  }
}

}  // namespace gui
