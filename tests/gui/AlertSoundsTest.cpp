// Sound alerts through Qt Multimedia in the window program: a sound that
// cannot be played (no file, or no audio output on the test machine) fails
// soft and is written to the user log once.
#include "GuiDriver.h"

#include "app/Logs.h"
#include "gui/presenters/AlertSounds.h"
#include "support/TestSupport.h"

#include <QtEndian>

#include <thread>

#include <gtest/gtest.h>

namespace {

// A tenth of a second of 8 kHz 8-bit mono silence.
QByteArray silentWave() {
  const QByteArray samples(800, char(0x80));
  const auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
  const auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
  return "RIFF" + le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(8000) +
         le32(8000) + le16(1) + le16(8) + "data" + le32(quint32(samples.size())) + samples;
}

int userLogCount(const QString& text) {
  int count = 0;
  for (const QString& line : testsupport::readLines(Logs::instance().userLogPath())) count += line.contains(text);
  return count;
}

TEST(AlertSounds, ASoundThatCannotBePlayedIsLoggedOnceAndTheNextStillTries) {
  testsupport::ProgramFolder home;
  Logs::instance().setSlowLogging(true);
  const std::shared_ptr<gui::AlertSounds> sounds = gui::AlertSounds::create();
  ASSERT_TRUE(sounds);
  const QString missing = home.file(QStringLiteral("missing.wav"));
  // The engine asks from its workers' threads.
  std::thread([&] { sounds->play(missing); sounds->play(missing); }).join();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return sounds->failures() == 2; }));
  EXPECT_EQ(userLogCount(QStringLiteral("Sound alert %1 could not be played: the file does not exist").arg(missing)), 1);

  // A real sound plays, or fails soft where the machine has no audio output.
  const QString bell = home.file(QStringLiteral("bell.wav"));
  testsupport::writeFile(bell, silentWave());
  sounds->play(bell);
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return sounds->started() + sounds->failures() == 3; }));
  EXPECT_EQ(userLogCount(QStringLiteral("could not be played")), 1);
  Logs::instance().setSlowLogging(false);
}

}  // namespace
