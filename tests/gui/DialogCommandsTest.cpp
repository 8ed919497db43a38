// The menu's dialogs in the real window over the real engine, opened, filled
// and confirmed by the GUI driver's script: the lock dialog and the lock of
// the GUI, the flow's link; Cancel leaves Vandrel.XML as it was.
#include "GuiDriver.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The demo configuration with a lock password (in clear, as an older file has it).
QString lockableHome(const QTemporaryDir& folder) {
  // Must run before the driver is made, since the driver's engine reads the file when it loads.
  // The home lies in the given folder, which the caller has to keep alive as long as the driver.
  const QString home = guitest::demoHome(folder);
  const QString file = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  QByteArray settings = testsupport::readFile(file);
  // A plain text replacement: if the demo file no longer has type as the first attribute of the
  // vandrel element, nothing is replaced, no error is raised, and the lock dialog would ask for a
  // password to be set up first.
  settings.replace("<vandrel type=", "<vandrel guilockpassword=\"Secret\" type=");
  testsupport::writeFile(file, settings);
  return home;
}

TEST(DialogCommands, OnlyTheLockPasswordLocksTheGui) {
  QTemporaryDir folder;
  // Declared after the folder, so the driver is destroyed first and the files it works on are
  // removed after it.
  guitest::GuiDriver driver(lockableHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The password is compared with its case, so "secret" is refused for "Secret". The refusal
  // leaves the dialog open, which is why the script still has to cancel it, and samexml then
  // checks that nothing was stored.
  driver.play(QStringLiteral("menu 32912\n"
                             "set 1004 secret\n"
                             "ok\n"
                             "expectbox Incorrect lock password\n"
                             "shot lock\n"
                             "cancel\n"
                             "samexml\n"));
  EXPECT_FALSE(driver.backend().guiLocked());
  // The lock goes into Vandrel.XML as soon as the dialog is confirmed. The script then tries to
  // close the window while it is locked.
  driver.play(QStringLiteral("menu 32912\n"
                             "set 1004 Secret\n"
                             "ok\n"
                             "expectxml vandrel guilocked 1\n"
                             "close\n"));
  EXPECT_TRUE(driver.backend().guiLocked());
  EXPECT_FALSE(driver.closed()) << "a locked window refuses to close";
  // Locked, the link dialog does not open (an open dialog would fail the script).
  driver.play(QStringLiteral("menu 32956\n"
                             "menu 32912\n"
                             "set 1004 Secret\n"
                             "ok\n"));
  // The same menu entry and the same password take the lock off again.
  EXPECT_FALSE(driver.backend().guiLocked());
  // The refused password did bring up a message box, so an empty list means that expectbox took
  // that one and that no unexpected box came up, not even for the link dialog that stayed shut.
  EXPECT_TRUE(driver.boxes().isEmpty()) << driver.boxes().join(u'\n').toStdString();
}

TEST(DialogCommands, WithoutALockPasswordTheLockAsksForOne) {
  QTemporaryDir folder;
  // The demo configuration is used unchanged here, so it has no lock password and the menu entry
  // brings up a message in place of the dialog.
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32912\n"
                             "expectbox Please enter a password under options, miscellaneous setting\n"));
  EXPECT_FALSE(driver.backend().guiLocked());
}

TEST(DialogCommands, TheFlowsLinkIsSetAndOpenedOnlyAsAWebAddress) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32956\n"
                             "set 1011 example.com/jobs\n"
                             "cancel\n"
                             "samexml\n"
                             "menu 32956\n"
                             "set 1011 example.com/jobs\n"
                             "shot set-link\n"
                             "ok\n"
                             "expectxml group link http://example.com/jobs\n"
                             "menu 32957\n"));
  EXPECT_EQ(driver.prompts().opened, QStringList{QStringLiteral("http://example.com/jobs")});
}

TEST(DialogCommands, TheLayoutOptionsAreStoredOnlyOnOk) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The values are entered again after Cancel because the dialog was closed without storing them.
  // The stored flowdistance1 is the setting that decideRefresh turns into the step of automatic
  // places.
  driver.play(QStringLiteral("menu 32883\n"
                             "set 1209 350\n"
                             "check 1373 1\n"
                             "shot auto-layout-options\n"
                             "cancel\n"
                             "samexml\n"
                             "menu 32883\n"
                             "set 1209 350\n"
                             "set 1186 120\n"
                             "check 1373 1\n"
                             "ok\n"
                             "expectxml vandrel flowiterations 350\n"
                             "expectxml vandrel flowdistance1 120\n"
                             "expectxml vandrel flowalgorithm 2\n"));
}

TEST(DialogCommands, TheFlowMenusSwitchesAreStored) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // These entries act at once, without a dialog to confirm. Each first choice stores 0, and
  // choosing 32886 a second time brings animation back to 1, which shows that it toggles and does
  // not merely switch off.
  driver.play(QStringLiteral("menu 32886\n"
                             "menu 32900\n"
                             "menu 32940\n"
                             "expectxml vandrel flowanimation 0\n"
                             "expectxml vandrel flowshowtemplates 0\n"
                             "expectxml vandrel showitemdescription 0\n"
                             "menu 32886\n"
                             "expectxml vandrel flowanimation 1\n"));
}

TEST(DialogCommands, AStoredLinkThatIsNoWebAddressIsNotOpened) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  const QString file = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  QByteArray settings = testsupport::readFile(file);
  // The link is written straight into the file because the dialog is not the only way for one to
  // get there. Opening it therefore has to check the scheme again, whatever the dialog accepts.
  settings.replace("name=\"Demo flow\"", "name=\"Demo flow\" link=\"file:///etc/passwd\"");
  testsupport::writeFile(file, settings);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32957\n"
                             "expectbox Only http and https links can be opened\n"));
  // The refusal must come before anything is handed over to be opened, not just alongside a
  // message.
  EXPECT_TRUE(driver.prompts().opened.isEmpty());
}

}  // namespace
