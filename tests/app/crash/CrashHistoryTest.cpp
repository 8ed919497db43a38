#include <gtest/gtest.h>

#include "app/crash/CrashHistory.h"
#include "platform/IniProfile.h"
#include "support/TestSupport.h"

namespace {

const QString section = QStringLiteral("Crash");
const QDateTime now(QDate(2010, 6, 28), QTime(12, 17, 48));

QString minutesAgo(int minutes) { return CrashHistory::timeText(now.addSecs(-60 * minutes)); }

struct Case {
  const char* name;
  int restartNumber;
  QStringList stored;
  bool goesOn;
  int restartNumberAfter;
  QStringList storedAfter;
};

}  // namespace

TEST(CrashHistory, CountsCrashesAndStopsAtTheFourthWithinTenMinutes) {
  const QString nowText = CrashHistory::timeText(now);
  EXPECT_EQ(nowText, QStringLiteral("2010:06:28:12:17"));
  const std::vector<Case> cases = {
      {"first crash", 0, {}, true, 1, {nowText}},
      {"second crash", 1, {minutesAgo(1)}, true, 2, {minutesAgo(1), nowText}},
      {"third crash", 2, {minutesAgo(2), minutesAgo(1)}, true, 3, {minutesAgo(2), minutesAgo(1), nowText}},
      {"fourth within 10 minutes",
       3,
       {minutesAgo(9), minutesAgo(2), minutesAgo(1)},
       false,
       3,
       {minutesAgo(2), minutesAgo(1), nowText}},
      {"fourth exactly 10 minutes on",
       3,
       {minutesAgo(10), minutesAgo(2), minutesAgo(1)},
       true,
       3,
       {minutesAgo(2), minutesAgo(1), nowText}},
      {"fourth 11 minutes after the oldest",
       3,
       {minutesAgo(11), minutesAgo(2), minutesAgo(1)},
       true,
       3,
       {minutesAgo(2), minutesAgo(1), nowText}},
      {"oldest entry unreadable",
       3,
       {QStringLiteral("garbage"), minutesAgo(2), minutesAgo(1)},
       true,
       3,
       {minutesAgo(2), minutesAgo(1), nowText}},
      {"counter above the limit",
       7,
       {minutesAgo(3), minutesAgo(2), minutesAgo(1)},
       false,
       3,
       {minutesAgo(2), minutesAgo(1), nowText}},
  };
  for (const Case& c : cases) {
    testsupport::ProgramFolder folder;
    platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
    profile.writeInt(section, QStringLiteral("restartNumber"), c.restartNumber);
    for (int i = 0; i < c.stored.size(); ++i)
      profile.writeString(section, QStringLiteral("crash%1").arg(i), c.stored[i]);

    EXPECT_EQ(CrashHistory::countCrash(profile, now), c.goesOn) << c.name;
    EXPECT_EQ(profile.getInt(section, QStringLiteral("restartNumber")), c.restartNumberAfter) << c.name;
    for (int i = 0; i < c.storedAfter.size(); ++i) {
      EXPECT_EQ(profile.getString(section, QStringLiteral("crash%1").arg(i)), c.storedAfter[i]) << c.name << " " << i;
    }
  }
}

TEST(CrashHistory, ACleanExitBetweenCrashesStartsTheCountAgain) {
  testsupport::ProgramFolder folder;
  platform::IniProfile profile(folder.file(QStringLiteral("Vandrel.ini")));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(CrashHistory::countCrash(profile, now.addSecs(60 * i)));
  CrashHistory::resetAfterCleanExit(profile);
  EXPECT_TRUE(CrashHistory::countCrash(profile, now.addSecs(180)));
  EXPECT_EQ(profile.getInt(section, QStringLiteral("restartNumber")), 1);
}
