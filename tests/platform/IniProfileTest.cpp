/*
 * Checks that settings reach the file as they are written, and that a second profile on the same
 * path reads them back whatever the case of section and key. The file's exact text, its
 * permissions and the removal of a key are checked too.
 */
#include "platform/IniProfile.h"

#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(IniProfile, WritesAtOnceAndReadsIgnoringCase) {
  testsupport::ProgramFolder folder;
  const QString path = folder.file(QStringLiteral("Vandrel.ini"));
  {
    platform::IniProfile profile(path);
    EXPECT_EQ(profile.getInt(QStringLiteral("Autostart"), QStringLiteral("value"), 7), 7);
    ASSERT_TRUE(profile.writeInt(QStringLiteral("Autostart"), QStringLiteral("value"), 2));
    // The newline in the value is written as a blank, so a value cannot begin a line of its own:
    // "/t/1\nx" is stored as "/t/1 x".
    ASSERT_TRUE(profile.writeString(QStringLiteral("Data"), QStringLiteral("currenttempfolder"), QStringLiteral("/t/1\nx")));
  }
  EXPECT_EQ(testsupport::readFile(path), QByteArray("[Autostart]\nvalue=2\n[Data]\ncurrenttempfolder=/t/1 x\n"));
  EXPECT_EQ(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
  platform::IniProfile again(path);
  EXPECT_EQ(again.getInt(QStringLiteral("AUTOSTART"), QStringLiteral("Value")), 2);
  ASSERT_TRUE(again.removeKey(QStringLiteral("data"), QStringLiteral("currenttempfolder")));
  EXPECT_EQ(again.getString(QStringLiteral("Data"), QStringLiteral("currenttempfolder"), QStringLiteral("none")),
            QStringLiteral("none"));
}
