// The Install dialog's Cancel in the real window: "Exit from Vandrel?"
// answered Yes ends the program (the window closes), No keeps the dialog.
#include "GuiDriver.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(InstallCancelDriver, YesToExitFromVandrelClosesTheWindowAndNoKeepsTheDialog) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.prompts().yesNo = {false, true};
  driver.play(QStringLiteral("menu 32990\n"
                             "cancel\n"
                             "expectcaption Install\n"
                             "cancel\n"));
  EXPECT_EQ(driver.prompts().messages, (QStringList{"Exit from Vandrel?", "Exit from Vandrel?"}));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

}  // namespace
