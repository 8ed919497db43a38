// The program ignores SIGPIPE, so a write to a peer that went away fails
// with EPIPE; programs it starts get the default back.
#include "platform/BrokenPipes.h"
#include "platform/Spawn.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

// The SigIgn mask of /proc/<pid>/status as the text that follows the field.
bool ignoresSigpipe(const QByteArray& status) {
  const qsizetype at = status.indexOf("SigIgn:");
  if (at < 0) return false;
  const QByteArray mask = status.mid(at + 7, status.indexOf('\n', at) - at - 7).trimmed();
  return (mask.toULongLong(nullptr, 16) & (1ull << (SIGPIPE - 1))) != 0;
}

TEST(BrokenPipes, AWriteToAClosedPipeFailsAndChildrenGetTheDefaultBack) {
  platform::ignoreBrokenPipes();
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::close(ends[0]);
  errno = 0;
  EXPECT_EQ(::write(ends[1], "x", 1), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(ends[1]);

  int output[2];
  ASSERT_EQ(::pipe(output), 0);
  platform::SpawnRequest request;
  request.program = QStringLiteral("/bin/cat");
  request.arguments = {QStringLiteral("/proc/self/status")};
  request.standardOutput = output[1];
  platform::SpawnedProcess child(request);
  ::close(output[1]);
  ASSERT_TRUE(child.started());
  QByteArray status;
  char buffer[4096];
  for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) status.append(buffer, got);
  ::close(output[0]);
  EXPECT_EQ(child.waitForEnd(), 0);
  ASSERT_TRUE(status.contains("SigIgn:")) << status.constData();
  EXPECT_FALSE(ignoresSigpipe(status)) << status.constData();

  std::signal(SIGPIPE, SIG_DFL);  // the rest of this test program as it was
}

}  // namespace
