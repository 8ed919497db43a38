// Creating a chain of missing folders.
#include "app/FolderChain.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Two levels, b and c, are missing here, and the path may end in a slash or not.
TEST(FolderChain, CreatesEveryMissingLevelBelowTheNearestExistingFolder) {
  testsupport::ProgramFolder folder;
  const QString a = folder.file(QStringLiteral("a"));
  ASSERT_TRUE(QDir().mkpath(a));
  EXPECT_TRUE(createFolderRecursively(a + "/b/c/"));
  EXPECT_TRUE(QFileInfo(a + "/b/c").isDir());
  EXPECT_TRUE(createFolderRecursively(a + "/b/c")) << "an existing folder is fine";
}

// A plain file blocks the chain both as a parent and as the last level: a path that exists but is
// no folder is a failure, not a folder that is already there.
TEST(FolderChain, ALevelThatCannotBeMadeIsReportedByTheResult) {
  testsupport::ProgramFolder folder;
  const QString file = folder.file(QStringLiteral("plain"));
  testsupport::writeFile(file, "x");
  EXPECT_FALSE(createFolderRecursively(file + "/b"));
  EXPECT_FALSE(createFolderRecursively(file));
  EXPECT_FALSE(QFileInfo::exists(file + "/b"));
}

}  // namespace
