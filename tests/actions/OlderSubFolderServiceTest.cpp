// A settings file of the older layout keeps a mirror folder's tree as
// SUBFOLDER elements whose archive files lie in "DB files" itself: the real
// program reads them, so the files that folder had already handled are not
// taken again, and the archive moves into "DB files/Mirror files".
#include "CheckCases.h"
#include "ServiceHome.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

TEST(OlderSubFolderService, TheTreeOfAnOlderSettingsFileKeepsItsHandledFiles) {
  ServiceHome home;
  const CheckCase old{"Old", actiontest::noProjectCode, "mirror=\"1\" recursive=\"1\"",
                      "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&old});
  const QString in = home.path(QStringLiteral("in-Old"));
  ASSERT_TRUE(QDir().mkpath(in + QStringLiteral("/jobs")));
  testsupport::writeFile(in + QStringLiteral("/handled.pdf"), "%PDF-handled");
  testsupport::writeFile(in + QStringLiteral("/jobs/inner.pdf"), "%PDF-inner-handled");
  // What the folder had recorded: both files handled (state 2), the sub
  // folder's in an archive file of its own.
  const auto record = [](const QString& path) {
    const QFileInfo file(path);
    const qint64 time = std::max(file.lastModified().toSecsSinceEpoch(), file.metadataChangeTime().toSecsSinceEpoch());
    return QByteArray::number(time) + '\t' + file.fileName().toUtf8() + "\t0\t" + QByteArray::number(file.size()) +
           "\t2\t\r\n";
  };
  ASSERT_TRUE(QDir().mkpath(home.path(QStringLiteral("DB files"))));
  testsupport::writeFile(home.path(QStringLiteral("DB files/old_root.db")),
                         "000001\r\n" + record(in + QStringLiteral("/handled.pdf")));
  testsupport::writeFile(home.path(QStringLiteral("DB files/old_jobs.db")),
                         "000001\r\n" + record(in + QStringLiteral("/jobs/inner.pdf")));
  QByteArray xml = testsupport::readFile(home.path(QStringLiteral("Vandrel.XML")));
  const QByteArray folder = "mirror=\"1\" recursive=\"1\"/>";
  ASSERT_TRUE(xml.contains(folder));
  xml.replace(folder, "mirror=\"1\" recursive=\"1\"><SUBFOLDER name=\"" + in.toUtf8() +
                          "/\" id=\"1\" archivefilename=\"old_root.db\"><SUBFOLDER name=\"" + in.toUtf8() +
                          "/jobs/\" id=\"2\" archivefilename=\"old_jobs.db\"/></SUBFOLDER></folder>");
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.XML")), xml);

  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QString out = home.path(QStringLiteral("out"));
  // The names delivered, in "out" and below it (a sub folder's file may keep its folder).
  const auto delivered = [&] {
    QStringList names;
    for (QDirIterator it(out, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) names << QFileInfo(it.next()).fileName();
    names.sort();
    return names;
  };
  home.drop(QStringLiteral("new.pdf"), "%PDF-new", "Old");
  ASSERT_TRUE(eventually([&] { return delivered().contains(QStringLiteral("new.pdf")); })) << home.userLog().toStdString();
  testsupport::writeFile(home.path(QStringLiteral("staging/later.pdf")), "%PDF-later");
  ASSERT_TRUE(QFile::rename(home.path(QStringLiteral("staging/later.pdf")), in + QStringLiteral("/jobs/later.pdf")));
  ASSERT_TRUE(eventually([&] { return delivered().contains(QStringLiteral("later.pdf")); })) << home.userLog().toStdString();
  EXPECT_EQ(delivered(), (QStringList{QStringLiteral("later.pdf"), QStringLiteral("new.pdf")}))
      << home.trace().right(4000).toStdString();
  EXPECT_TRUE(QFileInfo::exists(home.path(QStringLiteral("DB files/Mirror files/old_root.db"))));
  EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("DB files/old_root.db"))));
  ServiceHome::stop(vandrel);
}

}  // namespace
