// Mac resource forks in the real program: a file arriving with its
// AppleDouble companion in a "Mac OS X" hot folder keeps its Finder
// information and its 100 KB fork (too long for an attribute) when it is
// copied and then moved to another file system, and leaves as an AppleDouble
// pair again from a "Mac OS X" target folder; on one file system the
// companion in work moves with its file, and a file that came without one
// gets none.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "platform/Paths.h"
#include "platform/streams/AfpInfo.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/StreamStore.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::readFile;
namespace streams = platform::streams;

// Every file below the folder, hidden ones too.
QStringList allFilesBelow(const QString& folder) {
  QStringList names;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) names << it.next();
  return names;
}

QByteArray forkBytes() {
  QByteArray fork;
  for (int i = 0; fork.size() < 100 * 1024; ++i) fork.append(QByteArray::number(i)).append(' ');
  return fork;
}

TEST(MacForkService, AForkCrossesFileSystemsAndLeavesAsAnAppleDoublePair) {
  // Another file system for the targets: the tmpfs of /dev/shm.
  QTemporaryDir other(QStringLiteral("/dev/shm/vandrel-forks-XXXXXX"));
  actiontest::ServiceHome home;
  home.writeSettings({});
  if (!other.isValid() || platform::sameVolume(other.path(), home.folder())) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const QString plain = other.filePath(QStringLiteral("plain/"));
  const QString mac = other.filePath(QStringLiteral("mac/"));
  QDir().mkpath(plain);
  QDir().mkpath(mac);
  const CheckCase arrive{"Mac", actiontest::noProjectCode, "macinfoconvert=\"1\"",
                         "<action type=\"MoveCopyFolder\" move=\"0\" destinationfolderid=\"5\"/>"
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"6\"/>",
                         {}};
  home.writeSettings({&arrive}, {},
                     "<folder id=\"5\" name=\"" + plain.toUtf8() + "\"/>\n<folder id=\"6\" name=\"" + mac.toUtf8() +
                         "\" macinfoconvert=\"1\"/>\n");
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);

  const QByteArray finder = QByteArray("PDF CARO") + QByteArray(24, '\x03');
  const QByteArray fork = forkBytes();
  testsupport::writeFile(home.path(QStringLiteral("in-Mac/._job.pdf")),
                         streams::writeAppleDouble({{streams::finderInfoEntry, finder}, {streams::resourceForkEntry, fork}}));
  home.drop(QStringLiteral("job.pdf"), "%PDF-1.4 content", "Mac");

  const QString delivered = mac + QStringLiteral("job.pdf");
  // The streams are written one after the other: wait for both in the companion.
  const QString companionPath = mac + QStringLiteral("._job.pdf");
  ASSERT_TRUE(eventually([&] {
    return QFile::exists(delivered) && streams::hasCompanion(delivered) &&
           streams::readAppleDoubleEntries(readFile(companionPath)).size() == 2;
  }, 60'000)) << home.userLog().toStdString();
  // The copy on the other file system carries the streams.
  const QString copied = plain + QStringLiteral("job.pdf");
  EXPECT_EQ(streams::readStream(copied, streams::afpResourceStream), fork);
  const std::optional<QByteArray> copiedInfo = streams::readStream(copied, streams::afpInfoStream);
  ASSERT_TRUE(copiedInfo);
  EXPECT_EQ(streams::AfpInfo::fromBytes(*copiedInfo).finderInfo(), finder);

  // The moved one leaves as an AppleDouble pair a Mac reads.
  EXPECT_EQ(readFile(delivered), QByteArray("%PDF-1.4 content"));
  const QByteArray companion = readFile(companionPath);
  const auto entries = streams::readAppleDoubleEntries(companion);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, std::uint32_t(streams::finderInfoEntry));
  EXPECT_EQ(streams::entryBytes(companion, entries[0]), finder);
  EXPECT_EQ(entries[1].id, std::uint32_t(streams::resourceForkEntry));
  EXPECT_EQ(streams::entryBytes(companion, entries[1]), fork);

  // Nothing of the file is left in work.
  EXPECT_TRUE(eventually([&] {
    return allFilesBelow(home.path(QStringLiteral("TEMP"))).filter(QStringLiteral("job")).isEmpty();
  })) << allFilesBelow(home.path(QStringLiteral("TEMP"))).join(u' ').toStdString();
  actiontest::ServiceHome::stop(vandrel);
}

// Files that come without Mac information are delivered without looking
// for a companion in work: the one that has it must still take it along.
TEST(MacForkService, AForkInWorkMovesWithItsFileByRename) {
  actiontest::ServiceHome home;
  const CheckCase arrive{"Mac", actiontest::noProjectCode, "macinfoconvert=\"1\"",
                         "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&arrive});
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);

  const QByteArray fork = forkBytes();
  testsupport::writeFile(home.path(QStringLiteral("in-Mac/._job.pdf")),
                         streams::writeAppleDouble({{streams::resourceForkEntry, fork}}));
  home.drop(QStringLiteral("job.pdf"), "%PDF-1.4 forked", "Mac");
  home.drop(QStringLiteral("plain.pdf"), "%PDF-1.4 plain", "Mac");

  const QString delivered = home.path(QStringLiteral("out/job.pdf"));
  const QString plain = home.path(QStringLiteral("out/plain.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered) && QFile::exists(plain); }, 60'000))
      << home.userLog().toStdString();
  EXPECT_EQ(readFile(delivered), QByteArray("%PDF-1.4 forked"));
  EXPECT_EQ(streams::readStream(delivered, streams::afpResourceStream), fork);
  EXPECT_FALSE(streams::readStream(plain, streams::afpResourceStream));
  EXPECT_FALSE(streams::hasCompanion(plain));
  EXPECT_TRUE(eventually([&] {
    return allFilesBelow(home.path(QStringLiteral("TEMP"))).filter(QStringLiteral(".pdf")).isEmpty();
  })) << allFilesBelow(home.path(QStringLiteral("TEMP"))).join(u' ').toStdString();
  actiontest::ServiceHome::stop(vandrel);
}

}  // namespace
