// Files whose zip cannot be written, in the real program: every member of a
// sub folder's group reaches the fail folder with the message, also when the
// group waited through a restart and was read back from the list of files in
// work; nothing stays behind in TEMP.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

// Sub folders zip from a hot folder that reads recursively and leaves its originals.
const QByteArray zipFolder = "recursive=\"1\" mirror=\"2\" readhiddensystem=\"1\"";

QByteArray zipAction(const char* archive, const char* delay) {
  return "<action type=\"Convert\" converttype=\"11\" zipfolders=\"1\" destinationfolderid=\"1\" filepath=\"" +
         QByteArray(archive) + "\" zipdelay=\"" + delay + "\"/>";
}

// An archive name the configuration check accepts but no file system can
// hold: longer than a file name may be.
const QByteArray tooLong = "$filetitle" + QByteArray(260, 'x') + ".zip";

// Moves the folder `job` with the files `names` (made in "staging") into the flow's hot folder.
void dropFolder(const ServiceHome& home, const char* flow, const QString& job, const QStringList& names) {
  const QString staged = home.path(QStringLiteral("staging/") + job);
  for (const QString& name : names) {
    QDir().mkpath(QFileInfo(staged + u'/' + name).path());
    testsupport::writeFile(staged + u'/' + name, "%PDF-1.4 " + name.toUtf8());
  }
  ASSERT_TRUE(QDir().rename(staged, home.path(QStringLiteral("in-") + QLatin1String(flow) + u'/' + job)));
}

// TEMP holds sub folders of its own: the copies below them count.
QStringList copiesInTemp(const ServiceHome& home) {
  QStringList copies;
  for (const QString& folder : QDir(home.path(QStringLiteral("TEMP"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    copies << filesIn(home.path(QStringLiteral("TEMP/") + folder));
  }
  return copies << filesIn(home.path(QStringLiteral("TEMP")));
}

TEST(ZipGroupFailureService, AnArchiveNameThatCannotBeUsedFailsEveryMemberOfTheGroup) {
  ServiceHome home;
  const CheckCase group{"Group", actiontest::noProjectCode, zipFolder, zipAction(tooLong.constData(), "0"), {}};
  home.writeSettings({&group});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  dropFolder(home, "Group", QStringLiteral("Job1"), {QStringLiteral("a.pdf"), QStringLiteral("sub/b.pdf")});
  const QStringList members{QStringLiteral("a.pdf"), QStringLiteral("b.pdf")};
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))) == members; }, 90'000))
      << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return copiesInTemp(home).isEmpty(); })) << copiesInTemp(home).join(u' ').toStdString();
  // The message names the pattern that could not be used (its expansion is empty).
  for (const QString& name : members) {
    EXPECT_TRUE(home.userLogShows(name + QStringLiteral(" because:Could not create zipfile Job1xxxx")))
        << home.userLog().toStdString();
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  // The removal of the sub folder, not the end of the wait, let the group go on.
  EXPECT_TRUE(home.trace().contains(QStringLiteral("CConvert::zipFile folder deleted, resuming")));
  ServiceHome::stop(vandrel);
}

TEST(ZipGroupFailureService, FilesWaitingThroughARestartStillReachTheirFailFolder) {
  ServiceHome home;
  // First run: a sub folder's group waits for its delay.
  const CheckCase waitingGroup{"Group", actiontest::noProjectCode, zipFolder, zipAction("$filetitle.zip", "600000"), {}};
  home.writeSettings({&waitingGroup});
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    dropFolder(home, "Group", QStringLiteral("Job1"), {QStringLiteral("a.pdf"), QStringLiteral("sub/b.pdf")});
    ASSERT_TRUE(eventually([&] {
      const QString trace = home.trace();
      return trace.contains(QStringLiteral("CConvert::zipFile waiting delay to zip files")) &&
             copiesInTemp(home).size() == 2;
    })) << home.trace().right(3000).toStdString();
    ServiceHome::stop(vandrel);
  }
  ASSERT_EQ(copiesInTemp(home).size(), 2);

  // Second run: the delay is over, and the archive cannot be written.
  const CheckCase failingGroup{"Group", actiontest::noProjectCode, zipFolder, zipAction(tooLong.constData(), "0"), {}};
  home.writeSettings({&failingGroup});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // The restored members reach the fail folder under their own names (the
  // originals the mirror folder left are taken in again and follow them).
  const auto restoredFailed = [&] {
    const QStringList failed = filesIn(home.path(QStringLiteral("fail")));
    return failed.contains(QStringLiteral("a.pdf")) && failed.contains(QStringLiteral("b.pdf"));
  };
  EXPECT_TRUE(eventually(restoredFailed, 90'000))
      << filesIn(home.path(QStringLiteral("fail"))).join(u' ').toStdString() << "\n" << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return copiesInTemp(home).isEmpty(); })) << copiesInTemp(home).join(u' ').toStdString();
  // The group was zipped as one, as before the restart.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("b.pdf because:Could not create zipfile")))
      << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace
