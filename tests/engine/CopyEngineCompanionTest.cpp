// The copy engine carries a file in work's AppleDouble companion (its streams
// too long for an attribute): along with a rename, beside a copy on another
// file system, and a companion of a file it replaces goes.
#include "engine/copy/CopyEngine.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/StreamStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

namespace streams = platform::streams;

const QByteArray fork(30'000, 'k');

struct Case {
  const char* name;
  bool otherFileSystem;
  bool move;
};

class CopyEngineCompanion : public ::testing::TestWithParam<Case> {};

TEST_P(CopyEngineCompanion, TheCompanionTravelsAndAReplacedOneGoes) {
  QTemporaryDir work;
  QTemporaryDir shm(QStringLiteral("/dev/shm/vandrel-companion-XXXXXX"));
  ASSERT_TRUE(work.isValid());
  QTemporaryDir& targets = GetParam().otherFileSystem && shm.isValid() ? shm : work;
  const QString source = work.filePath(QStringLiteral("in-work.pdf"));
  const QString target = targets.filePath(QStringLiteral("delivered.pdf"));
  testsupport::writeFile(source, "content");
  ASSERT_TRUE(streams::writeStream(source, streams::afpResourceStream, fork));
  ASSERT_TRUE(streams::hasCompanion(source));

  copyengine::CopyRequest request;
  request.source = source;
  request.target = target;
  request.move = GetParam().move;
  copyengine::copyFile(request);
  EXPECT_EQ(streams::readStream(target, streams::afpResourceStream), fork);
  EXPECT_EQ(streams::hasCompanion(source), !GetParam().move);

  // A file without companion delivered over it takes the old one away.
  const QString plain = work.filePath(QStringLiteral("plain.pdf"));
  testsupport::writeFile(plain, "other");
  request.source = plain;
  copyengine::copyFile(request);
  EXPECT_FALSE(streams::hasCompanion(target));
  EXPECT_EQ(testsupport::readFile(target), QByteArray("other"));
}

// A file in work renamed to a free name looks no companion up there: one
// lying at that name without its file belonged to no file it replaces, and
// stays.
TEST(CopyEngineCompanion, AMoveToAFreeNameLeavesAStrayCompanionThere) {
  QTemporaryDir work;
  ASSERT_TRUE(work.isValid());
  const QString target = work.filePath(QStringLiteral("delivered.pdf"));
  testsupport::writeFile(streams::companionPath(target), "stray");
  const QString source = work.filePath(QStringLiteral("in-work.pdf"));
  testsupport::writeFile(source, "new");

  copyengine::CopyRequest request;
  request.source = source;
  request.target = target;
  request.move = true;
  copyengine::copyFile(request);
  EXPECT_EQ(testsupport::readFile(target), QByteArray("new"));
  EXPECT_EQ(testsupport::readFile(streams::companionPath(target)), QByteArray("stray"));
}

INSTANTIATE_TEST_SUITE_P(Ways, CopyEngineCompanion,
                         ::testing::Values(Case{"RenameOnOneFileSystem", false, true},
                                           Case{"CopyOnOneFileSystem", false, false},
                                           Case{"MoveToAnotherFileSystem", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
