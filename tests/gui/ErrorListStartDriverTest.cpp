// A Start refused by the configuration check, in the real window over the
// real engine: once Create Folders has made what was missing, Check Again
// goes on with the Start and the moved file arrives.
#include "GuiDriver.h"

#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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

}  // namespace
