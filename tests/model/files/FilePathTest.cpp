/*
 * Checks a path that is kept as folder and name but reads, compares and formats as one text. The
 * first test assigns whole paths and asks for the parts. The second follows shareParts, which lets
 * paths use one buffer for a repeated folder and for a name equal to the one passed in; it
 * compares buffer addresses, because equal contents would not prove sharing.
 */
#include "model/files/FilePath.h"

#include "platform/Format.h"

#include <gtest/gtest.h>

TEST(FilePath, PartsJoinToThePathAssigned) {
  struct Case {
    QString path;
    QString folder;
    QString name;
  };
  // The cut comes right after the last slash, so folder and name join without a separator:
  // "/srv/hot/Fail/" has an empty name and "Job1.pdf" an empty folder. A backslash does not cut,
  // which makes "C:\Hot\Job1.pdf" all name.
  const Case cases[] = {
      {QString(), QString(), QString()},
      {QStringLiteral("/var/lib/vandrel/temp/20261214_1800/Job1.7.pdf"),
       QStringLiteral("/var/lib/vandrel/temp/20261214_1800/"), QStringLiteral("Job1.7.pdf")},
      {QStringLiteral("Job1.pdf"), QString(), QStringLiteral("Job1.pdf")},
      {QStringLiteral("/srv/hot/Fail/"), QStringLiteral("/srv/hot/Fail/"), QString()},
      {QStringLiteral("/Job1.pdf"), QStringLiteral("/"), QStringLiteral("Job1.pdf")},
      {QStringLiteral("/srv/caf\u00e9/Job1.pdf"), QStringLiteral("/srv/caf\u00e9/"), QStringLiteral("Job1.pdf")},
      {QStringLiteral("/srv/hot/") + QString(250, QLatin1Char('j')), QStringLiteral("/srv/hot/"), QString(250, QLatin1Char('j'))},
      {QStringLiteral("C:\\Hot\\Job1.pdf"), QString(), QStringLiteral("C:\\Hot\\Job1.pdf")},
  };
  for (const Case& c : cases) {
    FilePath path;
    path = c.path;
    EXPECT_EQ(path.path(), c.path) << c.path.toStdString();
    EXPECT_EQ(path.folder(), c.folder) << c.path.toStdString();
    EXPECT_EQ(path.name(), c.name) << c.path.toStdString();
    EXPECT_EQ(path.isEmpty(), c.path.isEmpty());
    EXPECT_EQ(path.size(), c.path.size());
    EXPECT_TRUE(path == c.path) << c.path.toStdString();
    // One character more must already make the two unequal, so matching beginnings are not enough.
    EXPECT_FALSE(path == c.path + QLatin1Char('x'));
    EXPECT_EQ(platform::formatText("%s", path), c.path);
  }
}

TEST(FilePath, SharesTheRecentFolderAndTheOwnName) {
  // Carried from call to call: shareParts either takes this buffer for an equal folder or puts the
  // path's own folder here.
  QString recent;
  const QString name = QStringLiteral("Job1.pdf");
  FilePath first;
  first = QStringLiteral("/srv/hot/Fail/") + name;
  first.shareParts(recent, name);
  EXPECT_EQ(recent.constData(), first.folder().constData());  // the first one becomes the recent folder
  EXPECT_EQ(first.name().constData(), name.constData());

  FilePath second;
  second = QStringLiteral("/srv/hot/Fail/Job2.pdf");
  second.shareParts(recent, name);
  EXPECT_EQ(second.folder().constData(), first.folder().constData());
  EXPECT_NE(second.name().constData(), name.constData());  // another name keeps its own
  EXPECT_EQ(second, QStringLiteral("/srv/hot/Fail/Job2.pdf"));

  FilePath elsewhere;
  elsewhere = QStringLiteral("/srv/other/Job1.pdf");
  elsewhere.shareParts(recent, name);
  // Only the latest folder is remembered, so /srv/other/ has taken the place of /srv/hot/Fail/.
  EXPECT_EQ(recent, QStringLiteral("/srv/other/"));
  elsewhere.clear();
  EXPECT_TRUE(elsewhere.isEmpty());
}
