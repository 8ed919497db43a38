// The window's backend hands out the engine only once loading has finished:
// the window's timers run while the loader thread still builds the model.
#include "program/EngineBackend.h"

#include <gtest/gtest.h>

#include <future>

namespace {

TEST(EngineBackend, TheWindowSeesNoEngineWhileLoadingOrAfterAFailedLoad) {
  // Never dereferenced: the backend must not reach it in this test.
  auto* const halfBuilt = reinterpret_cast<VandrelEngine*>(alignof(std::max_align_t));
  for (const bool loadSucceeds : {false, true}) {
    std::promise<void> finishLoading;
    int engineAsked = 0;
    program::EngineBackend backend(
        [&, done = finishLoading.get_future().share()] {
          done.wait();
          return loadSucceeds;
        },
        [&] {
          ++engineAsked;
          return halfBuilt;
        },
        0);
    std::future<bool> loader = std::async(std::launch::async, [&] { return backend.load(); });
    EXPECT_EQ(backend.flowModel(), nullptr);
    EXPECT_FALSE(backend.schedulerRunning());
    EXPECT_EQ(engineAsked, 0);
    finishLoading.set_value();
    EXPECT_EQ(loader.get(), loadSucceeds);
    if (!loadSucceeds) {
      EXPECT_EQ(backend.rootSettings(), nullptr);
      EXPECT_EQ(engineAsked, 0);
    }
  }
}

}  // namespace
