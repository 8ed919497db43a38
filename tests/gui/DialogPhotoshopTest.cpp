// The Photoshop worker the node dialogs start, without a window: the
// engine's when it has one, else one of their own that runs the given
// program and is stopped when the dialogs let it go.
#include "FakeBackend.h"

#include "gui/presenters/DialogPhotoshop.h"
#include "indesign/CPhotoShop.h"
#include "platform/IniProfile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

class PhotoshopBackend : public guitest::FakeBackend {
 public:
  std::shared_ptr<CPhotoShop> photoshopWorker() override { return engineWorker; }

  std::shared_ptr<CPhotoShop> engineWorker;
};

class DialogPhotoshopTest : public testing::Test {
 protected:
  std::shared_ptr<CPhotoShop> worker() {
    return gui::dialogPhotoshopWorker(backend_, home_.path(), profile_,
                                      testsupport::binaryDir() + QStringLiteral("/src/vandrel-photoshop"));
  }

  testsupport::ProgramFolder home_;
  platform::IniProfile profile_{home_.file(QStringLiteral("Vandrel.ini"))};
  PhotoshopBackend backend_;
};

TEST_F(DialogPhotoshopTest, TheEnginesWorkerIsTakenAsItIs) {
  backend_.engineWorker = std::make_shared<CPhotoShop>(PhotoshopEnvironment{});
  EXPECT_EQ(worker(), backend_.engineWorker);
  EXPECT_EQ(worker(), backend_.engineWorker);
}

TEST_F(DialogPhotoshopTest, WithoutOneEachDialogRunsItsOwnWorkerUntilItLetsItGo) {
  std::shared_ptr<CPhotoShop> own = worker();
  ASSERT_NE(own, nullptr);
  EXPECT_NE(worker(), own) << "every opening makes its own";
  EXPECT_FALSE(own->isRunning()) << "the settings start it";
  own->start();
  ASSERT_TRUE(testsupport::eventually([&] { return own->readyEvent().isSet(); }));
  EXPECT_TRUE(own->isRunning()) << "the program started and the worker waits for files";
  // The running thread holds the worker: only the stop lets it go.
  const std::weak_ptr<CVandrelThread> alive = own->weak_from_this();
  own.reset();
  EXPECT_TRUE(testsupport::eventually([&] { return alive.expired(); }));
}

}  // namespace
