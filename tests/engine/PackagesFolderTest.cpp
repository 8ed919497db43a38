/*
 * Checks how packages are stored on disk: the text goes into an .XML file named after the package,
 * and cleanup trims the folder to a given number of files.
 */
#include "engine/quorvane/PackagesFolder.h"

#include "support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(PackagesFolder, SavesStampedCopiesAndKeepsTheNewest) {
  testsupport::ProgramFolder home;
  const PackagesFolder packages(home.file(QStringLiteral("packages")));
  // The 12 milliseconds are padded to 012; with fixed widths, names sort by time.
  EXPECT_EQ(PackagesFolder::stamp(QDateTime(QDate(2010, 6, 28), QTime(9, 5, 7, 12))),
            QStringLiteral("2010-06-28_09-05-07-012"));
  ASSERT_TRUE(packages.savePackageText(QStringLiteral("CONNECT"), QStringLiteral("<vandrel/>"), false));
  EXPECT_EQ(testsupport::readFile(home.file(QStringLiteral("packages/CONNECT.XML"))), QByteArray("<vandrel/>"));
  // The slash becomes an underscore, giving .._evil.XML inside the folder.
  ASSERT_TRUE(packages.savePackageText(QStringLiteral("../evil"), QStringLiteral("x"), false));
  EXPECT_TRUE(QFile::exists(home.file(QStringLiteral("packages/.._evil.XML")))) << "a name never leaves the folder";

  QDir(home.file(QStringLiteral("packages"))).removeRecursively();
  // Days 01 to 25; keeping ten deletes 15 and leaves 16 to 25.
  for (int i = 0; i < 25; ++i) {
    testsupport::writeFile(home.file(QStringLiteral("packages/2010-06-%1_x.XML").arg(i + 1, 2, 10, QLatin1Char('0'))), "p");
  }
  EXPECT_EQ(packages.cleanupFiles(10), 15);
  const QStringList left = QDir(home.file(QStringLiteral("packages"))).entryList(QDir::Files, QDir::Name);
  ASSERT_EQ(left.size(), 10);
  EXPECT_EQ(left.front(), QStringLiteral("2010-06-16_x.XML"));
}
