// Descriptors handed to a BackgroundClose are all closed by the time it is
// gone, by its thread or (queue full, none on the thread) by the caller.
#include "platform/BackgroundClose.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <vector>

namespace {

// A pipe whose write end is handed over: its read end sees the end of the
// stream once that end is closed.
struct Pipe {
  Pipe() {
    int ends[2] = {-1, -1};
    EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    read = platform::UniqueFd(ends[0]);
    write = platform::UniqueFd(ends[1]);
  }
  bool writeEndClosed() const {
    pollfd ready{read.get(), POLLIN, 0};
    if (::poll(&ready, 1, 0) != 1) return false;
    char byte = 0;
    return ::read(read.get(), &byte, 1) == 0;
  }
  platform::UniqueFd read, write;
};

TEST(BackgroundClose, WithoutOneOnTheThreadTheDescriptorClosesAtOnce) {
  Pipe pipe;
  platform::closeInBackground(std::move(pipe.write));
  EXPECT_TRUE(pipe.writeEndClosed());
}

TEST(BackgroundClose, ItsThreadClosesWhatIsHandedOver) {
  const platform::BackgroundClose closes;
  Pipe pipe;
  platform::closeInBackground(std::move(pipe.write));
  EXPECT_FALSE(pipe.write.valid());
  EXPECT_TRUE(testsupport::eventually([&] { return pipe.writeEndClosed(); }));
}

TEST(BackgroundClose, EveryDescriptorIsClosedWhenItGoesAlsoBeyondItsLimit) {
  std::vector<Pipe> pipes(100);
  {
    const platform::BackgroundClose closes(2, 8);
    for (Pipe& pipe : pipes) platform::closeInBackground(std::move(pipe.write));
  }
  for (const Pipe& pipe : pipes) EXPECT_TRUE(pipe.writeEndClosed());
}

TEST(BackgroundClose, AnInnerOneHandsBackToTheOuterOne) {
  const platform::BackgroundClose outer;
  { const platform::BackgroundClose inner; }
  Pipe pipe;
  platform::closeInBackground(std::move(pipe.write));
  EXPECT_TRUE(testsupport::eventually([&] { return pipe.writeEndClosed(); }));
  EXPECT_TRUE(testsupport::eventually([&] { return outer.waiting() == 0; }));
}

}  // namespace
