// A Start refused by the configuration check, in the real window over the
// real engine: once Create Folders has made what was missing, Check Again
// goes on with the Start and the moved file arrives. A hot folder whose
// probe hangs (as on a hung mount) leaves the window answering meanwhile.
#include "GuiDriver.h"
#include "HeldProbe.h"

#include "gui/mainframe/CMainFrame.h"
#include "gui/presenters/ErrorListCheck.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

QAbstractButton& button(QDialog& list, const char* id) {
  auto* found = list.findChild<QAbstractButton*>(QString::fromLatin1(id));
  if (!found) throw std::runtime_error(std::string("no button ") + id);
  return *found;
}

// The demo with its destination folder gone from the disk.
class ErrorListStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(driver_.waitUntilLoaded());
    ASSERT_TRUE(QDir(home_).rmdir(QStringLiteral("demo/Out")));
  }
  // The list that `command` opened, its Create Folders pressed, then Check Again.
  void createFoldersAndCheckAgain(const QString& command) {
    driver_.play(command);
    QDialog* list = driver_.frame().errorList();
    ASSERT_NE(list, nullptr);
    const QRect checkAgainAt = button(*list, "1074").geometry();
    button(*list, "1").click();
    ASSERT_TRUE(QDir(home_).exists(QStringLiteral("demo/Out")));
    // Create Folders hides; the button under it stays where the pointer is.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_FALSE(button(*list, "1").isVisible());
    EXPECT_EQ(button(*list, "1074").geometry(), checkAgainAt);
    button(*list, "1074").click();
  }

  QTemporaryDir folder_;
  QString home_ = guitest::demoHome(folder_);
  guitest::GuiDriver driver_{home_, QStringLiteral("demo/In")};
};

TEST_F(ErrorListStart, CheckAgainAfterCreateFoldersGoesOnWithTheRefusedStart) {
  guitest::GuiDriver& driver = driver_;
  createFoldersAndCheckAgain(QStringLiteral("start\n"));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.frame().connected(); }));
  EXPECT_EQ(driver.frame().errorList(), nullptr);
  driver.play(QStringLiteral("drop job.pdf second day\n"
                             "waitfile demo/Out/job.pdf\n"
                             "stop\n"
                             "waitstopped\n"));
}

// Check Again of a list that Check for errors opened only checks.
TEST_F(ErrorListStart, CheckAgainOfTheMenusListDoesNotStart) {
  guitest::GuiDriver& driver = driver_;
  createFoldersAndCheckAgain(QStringLiteral("menu 32901\n"));
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.frame().errorList() == nullptr; }));
  EXPECT_FALSE(driver.frame().connected());
}

// The hot folder's probe hangs: the Start waits for its check without
// holding the window, which handles its events and the driver's lines and
// says that it checks; once the folder answers, the check's list shows and
// processing stays off, as without the wait.
TEST_F(ErrorListStart, AStartWaitsForAHungHotFolderWhileTheWindowAnswers) {
  guitest::HeldProbe held(QDir(home_).filePath(QStringLiteral("demo/In")));
  gui::ErrorListCheck& check = driver_.frame().configurationCheck();
  check.setProbe(held.probe());
  driver_.waitForChecks(false);
  driver_.play(QStringLiteral("start\n"));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&held] { return held.reached(); }));
  EXPECT_TRUE(check.waiting());
  bool handled = false;
  QMetaObject::invokeMethod(&driver_.frame(), [&handled] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(guitest::eventuallyWithEvents([&handled] { return handled; })) << "the window handles its events";
  driver_.play(QStringLiteral("waitpane 0 Checking the flows and their folders...\n"));
  EXPECT_TRUE(check.waiting()) << "the folder still hangs";
  EXPECT_EQ(driver_.frame().errorList(), nullptr);
  EXPECT_FALSE(driver_.frame().connected());

  held.release();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&check] { return !check.waiting(); }));
  QDialog* list = driver_.frame().errorList();
  ASSERT_NE(list, nullptr) << "the check's result is shown";
  EXPECT_FALSE(driver_.frame().connected());
  driver_.play(QStringLiteral("waitpane 0 Vandrel stopped\n"));
}

// A window closed while a hot folder's probe hangs closes: the probe keeps
// only its own thread.
TEST_F(ErrorListStart, TheWindowClosesWhileAHotFoldersProbeHangs) {
  guitest::HeldProbe held(QDir(home_).filePath(QStringLiteral("demo/In")));
  driver_.frame().configurationCheck().setProbe(held.probe());
  driver_.waitForChecks(false);
  driver_.play(QStringLiteral("menu 32901\n"));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&held] { return held.reached(); }));
  driver_.play(QStringLiteral("close\n"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return driver_.closed(); }));
  EXPECT_FALSE(driver_.frame().connected());
}

}  // namespace
