/*
 * Copies a waiting file's temporary file into the backup folder, together with its list record in
 * an extended attribute, and then repeats this with a source that cannot be read. The copy goes
 * below backup/files, in a subfolder named after the one that holds the temporary file.
 */
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/quorvane/WaitFiles.h"

#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {

// Empty when the attribute is absent or longer than the 4096 bytes offered, as getxattr then
// returns -1.
QByteArray backupStream(const QString& path) {
  QByteArray stream(4096, '\0');
  const ssize_t length = ::getxattr(QFile::encodeName(path).constData(), "user.VandrelBackup", stream.data(), 4096);
  return length < 0 ? QByteArray() : stream.left(length);
}

TEST(WaitFileBackup, IsAWholeCopyWithItsRecordOrNothing) {
  testsupport::ProgramFolder folder;
  FlowModel model;
  CSave writer;
  waitFilesType list(model, writer);
  WaitFilesSettings settings;
  settings.backupFolder = folder.file(QStringLiteral("backup/"));
  list.setSettings(settings);

  WaitFile entry;
  entry.list = &list;
  entry.name = QStringLiteral("AB1.pdf");
  entry.folder = folder.file(QStringLiteral("hot/"));
  entry.tempPath = folder.file(QStringLiteral("temp/0001/AB1.pdf"));
  const QByteArray content = testsupport::randomBytes(350'000, 12);
  QDir().mkpath(folder.file(QStringLiteral("temp/0001")));
  testsupport::writeFile(entry.tempPath, content);

  ASSERT_TRUE(entry.copyToBackup());
  const QString copied = folder.file(QStringLiteral("backup/files/0001/AB1.pdf"));
  EXPECT_EQ(entry.getBackupPath(), copied);
  EXPECT_EQ(testsupport::readFile(copied), content);
  EXPECT_EQ(backupStream(copied), "1\r\n" + entry.recordLine().toUtf8() + "\r\n");
  // The copy is the only file there, so nothing written aside remains after success either.
  EXPECT_EQ(testsupport::filesIn(folder.file(QStringLiteral("backup/files/0001"))), QStringList{QStringLiteral("AB1.pdf")});

  // A source that fails while it is read: no backup under its name and
  // nothing written aside is left.
  entry.tempPath = QStringLiteral("/proc/self/mem");
  // This path can be opened, but a read from its start fails because no memory is mapped at
  // address 0. Its parent folder gives the subfolder name self.
  EXPECT_FALSE(entry.copyToBackup());
  EXPECT_TRUE(testsupport::filesIn(folder.file(QStringLiteral("backup/files/self"))).isEmpty());
}

}  // namespace
