// The Tools dialogs in the real window over the real engine: the
// regular-expression test with its groups, the watchdog's list, the
// dialog monitor with its window search on a window tree of the test's own,
// the activation of scanned files, and the support upload and upgrade
// against a real FTP server; Cancel leaves Vandrel.XML as it was, OK writes
// the settings.
#include "GuiDriver.h"

#include "app/Version.h"
#include "app/cipher/PasswordCipher.h"
#include "controls/CPngImageList.h"
#include "dialogs/forms/Balloon.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/mainframe/CMainFrame.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "gui/presenters/MainMenu.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "support/FakeWindowTree.h"
#include "support/PeerProcess.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDialog>
#include <QColor>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The script leaves the dialog open at its first stop so that the list can be read from the widget
// itself; a second script then cancels it and compares the XML.
TEST(ToolsDriver, TheRegularExpressionTestShowsTheGroupsOfEachChange) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Braces mark the groups of the pattern. On the text 12-ab the first takes the digits 12 and the
  // second the letters ab, while the hyphen lies outside both.
  driver.play(QStringLiteral("menu 32913\n"
                             "set 1301 {\\d+}-{\\a+}\n"
                             "set 1299 12-ab\n"
                             "shot regex-test\n"));
  QDialog* window = driver.frame().findChild<QDialog*>(QStringLiteral("dialog410"));
  ASSERT_NE(window, nullptr);
  auto* groups = window->findChild<QListWidget*>(QStringLiteral("1320"));
  ASSERT_NE(groups, nullptr);
  // The count is asserted before the items are read, because item() returns null for a row that
  // does not exist. Two also means that the whole match 12-ab is not listed as an entry of its
  // own.
  ASSERT_EQ(groups->count(), 2);
  EXPECT_EQ(groups->item(0)->text(), QStringLiteral("12"));
  EXPECT_EQ(groups->item(1)->text(), QStringLiteral("ab"));
  driver.play(QStringLiteral("cancel\nsamexml\n"));
}

// Runs the same dialog twice, first ended by Cancel and then by OK, and looks at the XML and the
// menu's check mark after each stage.
TEST(ToolsDriver, TheWatchdogListIsStoredOnlyOnOk) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The item must start unchecked, or the check mark found at the end would prove nothing.
  EXPECT_FALSE(driver.menuItemChecked(gui::mainMonitorProcesses));
  // The first round enters /usr/bin/x and cancels. Had that row survived, the second round would
  // store two processes; the expected count of 1, with the render command at index 0, shows that
  // the list started empty again.
  driver.play(QStringLiteral("menu 32944\npress 32840\nsetcell 1027 0 0 /usr/bin/x\ncheck 1227 1\ncancel\nsamexml\n"
                             "menu 32944\npress 32840\nsetcell 1027 0 0 /opt/server/bin/render -p 9\ncheck 1227 1\n"
                             "shot monitor-processes\nok\n"
                             "expectxml vandrel nummonitorexternalprocesses 1\n"
                             "expectxml vandrel monitorexternalprocess0 /opt/server/bin/render -p 9\n"
                             "expectxml vandrel enablemonitorexternalprocesses 1\n"));
  EXPECT_TRUE(driver.menuItemChecked(gui::mainMonitorProcesses)) << "the watchdog is on: its item is checked";
  EXPECT_FALSE(driver.menuItemChecked(gui::mainMonitorDialogs));
}

// The window search runs against a tree built here, so the result does not depend on what is open
// on the desktop that runs the test.
TEST(ToolsDriver, TheDialogMonitorSearchesTheWindowTreeAndStoresOnlyOnOk) {
  QTemporaryDir folder;
  testsupport::FakeWindowTree windows;
  // The first argument is the parent: 0 makes a top-level window, and the returned id hangs the
  // text and the button below the warning.
  const platform::WindowId warning = windows.add(0, QStringLiteral("Warning"), QStringLiteral("#32770"));
  windows.add(warning, QStringLiteral("Do you want to save changes?"));
  windows.add(warning, QStringLiteral("&Yes"), QStringLiteral("Button"), 6);
  windows.add(0, QStringLiteral("Editor"), QStringLiteral("Main"));
  gui::FrameStart start;
  // The driver gets a pointer to the tree. The tree is declared before the driver and therefore
  // destroyed after it, an order that must be kept.
  start.windowSystem = &windows;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The first round edits and cancels. In the second, the inner cancel closes the search window,
  // and the lines after it go on in the monitor dialog. Several values are stored differently from
  // how they were entered: a wait of 100 becomes 500, "&Yes" loses its ampersand, and the message
  // text is stored in lower case. The class #32770 is not typed anywhere in the script, so it must
  // have come from the tree.
  driver.play(QStringLiteral("menu 32943\npress 1012\nsetcell 1006 0 2 OK\npress 1013\nclickcell 1007 0 1\ncancel\nsamexml\n"
                             "menu 32943\n"
                             "press 1011\n"
                             "press 1011\n"
                             "choose 1006 Warning\n"
                             "choose 1007 Do you want to save changes?\n"
                             "press 1013\n"
                             "press 1012\n"
                             "shot search-windows\n"
                             "cancel\n"
                             "set 1010 100\n"
                             "check 1009 1\n"
                             "setcell 1006 0 2 &Yes\n"
                             "setcell 1007 0 2 /bin/true\n"
                             "clickcell 1007 0 1\n"
                             "expectcell 1007 0 1 1\n"
                             "shot monitor-dialogs\n"
                             "ok\n"
                             "expectxml monitordialogs waitclick 500\n"
                             "expectxml monitordialogs enable 1\n"
                             "expectxml dialog class #32770\n"
                             "expectxml dialog defaultbutton Yes\n"
                             "expectxml dialogtext text do you want to save changes?\n"
                             "expectxml dialogtext all 1\n"
                             "expectxml dialogtext commandline /bin/true\n"));
  EXPECT_TRUE(driver.menuItemChecked(gui::mainMonitorDialogs)) << "the dialog monitor is on: its item is checked";
}

// Takes the close box through four cases: an unchanged copy, then a changed one answered with
// Cancel, No and Yes.
TEST(ToolsDriver, TheDialogMonitorsCloseBoxAsksToSaveAChangedCopy) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Unchanged: the close box asks nothing.
  driver.play(QStringLiteral("menu 32943\nclosebox\nsamexml\n"));
  EXPECT_TRUE(driver.prompts().messages.isEmpty());
  // Changed: Cancel keeps the dialog, No closes without a change, Yes saves.
  driver.prompts().yesNoCancel = {std::nullopt, false};
  driver.play(QStringLiteral("menu 32943\n"
                             "check 1009 1\n"
                             "closebox\n"
                             "expectbox Save settings?\n"
                             "closebox\n"
                             "expectbox Save settings?\n"
                             "samexml\n"));
  // Yes is tried on a newly opened dialog. The check box is set again there, because the change
  // answered with No was dropped.
  driver.prompts().yesNoCancel = {true};
  driver.play(QStringLiteral("menu 32943\n"
                             "check 1009 1\n"
                             "closebox\n"
                             "expectbox Save settings?\n"
                             "expectxml monitordialogs enable 1\n"));
}

// The demo's program folder with a Quorvane host (or none) and the first-run
// value of its Vandrel.ini.
QString firstRunHome(const QTemporaryDir& folder, const char* host, int firstRun) {
  // Both files are written before a driver is built on this folder, since the first-run value
  // decides what happens at the start.
  const QString home = guitest::demoHome(folder);
  const QString settings = QDir(home).filePath(QStringLiteral("Vandrel.XML"));
  // Works on the file's text, so it depends on the demo settings holding an empty hostname
  // attribute written exactly like this. With an empty host the text stays as it was.
  testsupport::writeFile(settings, testsupport::readFile(settings).replace("hostname=\"\"",
                                                                           QByteArray("hostname=\"") + host + "\""));
  // The section and key are the ones a test later reads back through the driver's profile.
  testsupport::writeFile(QDir(home).filePath(QStringLiteral("Vandrel.ini")),
                         "[FirstRun]\nvalue=" + QByteArray::number(firstRun) + "\n");
  return home;
}

// Returns the guide only while it is visible and null otherwise, because a closed dialog may still
// exist as a child of the frame. The same call therefore serves to wait for the guide and to check
// that it has gone.
QDialog* firstRunGuide(guitest::GuiDriver& driver) {
  QDialog* guide = driver.frame().findChild<QDialog*>(QStringLiteral("dialog543"));
  return guide && guide->isVisible() ? guide : nullptr;
}

TEST(ToolsDriver, TheFirstRunGuideShowsAtStartOpensALinkOnceAndKeepsTheValueZero) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(firstRunHome(folder, "127.0.0.1", 0), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The guide may come up after loading has finished, so the test lets events run until it is
  // visible instead of looking once.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return firstRunGuide(driver) != nullptr; }));
  auto* text = firstRunGuide(driver)->findChild<QTextBrowser*>(QStringLiteral("1310"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("F1")));
  const QUrl link(QStringLiteral("https://vandrel.example/introduction/new-flow"));
  Q_EMIT text->anchorClicked(link);
  // The signal is emitted directly, twice in a row, as a double click on the link would do.
  Q_EMIT text->anchorClicked(link);
  EXPECT_EQ(driver.prompts().opened, QStringList{link.toString()}) << "a double click opens the page once";
  // The box is checked and unchecked again before OK, so the stored value has to follow its final
  // state and not the fact that it was touched.
  driver.play(QStringLiteral("check 1076 1\n"
                             "check 1076 0\n"
                             "shot first-run\n"
                             "ok\n"
                             "samexml\n"));
  EXPECT_EQ(firstRunGuide(driver), nullptr);
  // The default of -1 tells a stored zero from an absent key, which would also look like zero with
  // a default of 0.
  EXPECT_EQ(driver.profile().getInt(QStringLiteral("FirstRun"), QStringLiteral("value"), -1), 0);
}

TEST(ToolsDriver, TheFirstRunGuideStaysAwayOnceTheOperatorSaidSo) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(firstRunHome(folder, "127.0.0.1", 1), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Delivers what the start has queued. Without this the guide could be absent merely because its
  // turn had not come yet.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(firstRunGuide(driver), nullptr);
}

// Vandrel works without Quorvane: the first start opens the window and the
// guide, which says how to connect Quorvane; closing the guide leaves the
// operator in the window.
TEST(ToolsDriver, AFirstStartWithoutQuorvaneHostLeavesTheWindowWorkingWithTheGuide) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(firstRunHome(folder, "", 0), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return firstRunGuide(driver) != nullptr; }));
  auto* text = firstRunGuide(driver)->findChild<QTextBrowser*>(QStringLiteral("1310"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains(QStringLiteral("Help > Install...")));
  // Closes the guide and then takes one file through a complete run, from the drop to demo/Out,
  // which shows that processing works with an empty host name.
  driver.play(QStringLiteral("ok\nstart\ndrop first.pdf first day\nwaitfile demo/Out/first.pdf\nstop\nwaitstopped\n"));
  EXPECT_FALSE(driver.closed());
  // A start that treated the empty host as a reason to quit would have asked this question.
  EXPECT_FALSE(driver.prompts().messages.contains(QStringLiteral("Exit from Vandrel?")));
}

// The guide's "Connect to Quorvane..." runs the Install dialog with its
// check, under the wait window: an account Quorvane does not accept (a
// wrong port) keeps the dialog open with the client's message and its own,
// the mended one closes it.
TEST(ToolsDriver, TheGuideConnectsQuorvaneThroughTheInstallDialogsCheck) {
  // Starts before the driver, so its port is known when the script is put together and it still
  // answers while the driver shuts down.
  testsupport::FakeService fake;
  QTemporaryDir folder;
  guitest::GuiDriver driver(firstRunHome(folder, "", 0), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return firstRunGuide(driver) != nullptr; }));
  // Port 1 makes the first check fail. The dialog is still open after the two messages, so the
  // second attempt corrects the port alone and relies on the other fields having kept their text.
  // Each "waitclosed" lets the wait window go before the script reads the outcome.
  driver.play(QStringLiteral("press 1074\n"
                             "set 1086 127.0.0.1\n"
                             "set 1088 1\n"
                             "set 1005 vandrel\n"
                             "set 1003 printshop\n"
                             "set 1004 secret\n"
                             "ok\n"
                             "waitclosed\n"
                             "expectbox Could not check Quorvane username/password\n"
                             "expectbox Vandrel could not be authenticated, please check the information you have entered\n"
                             "set 1088 %1\n"
                             "ok\n"
                             "waitclosed\n")
                  .arg(fake.port()));
  int connects = 0;
  for (const QJsonObject& post : fake.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
    // Other posts may go to the same target; those whose body does not begin as a CONNECT message
    // are passed over.
    if (!testsupport::FakeService::body(post).startsWith("<vandrel type=\"CONNECT\"")) continue;
    ++connects;
    EXPECT_EQ(testsupport::FakeService::query(post, QStringLiteral("password")), QStringLiteral("secret"));
  }
  // Needed beside the loop: with no CONNECT post at all, the password check inside it would not
  // run and the test would still pass.
  EXPECT_GE(connects, 1);
  // The corrected port has reached the settings, not the 1 of the refused attempt.
  EXPECT_EQ(driver.backend().rootSettings()->port, fake.port());
  ASSERT_NE(firstRunGuide(driver), nullptr) << "the guide stays beside the window";
  driver.play(QStringLiteral("ok\nexpectxml vandrel hostname 127.0.0.1\n"));
  EXPECT_FALSE(driver.closed());
}

TEST(ToolsDriver, TheFirstRunStepsImportTheSampleFlowsThenShowTheGuide) {
  QTemporaryDir folder;
  // The value 1 keeps the guide away at the start, so the guide seen further down must come from
  // the import steps.
  const QString home = firstRunHome(folder, "127.0.0.1", 1);
  const QDir samples(testsupport::sourceDir() + QStringLiteral("/samples/Flows"));
  QDir(home).mkpath(QStringLiteral("Flows"));
  for (const QString& name : samples.entryList(QDir::Files)) {
    // The samples are copied into the temporary home, so the import works on copies and the source
    // tree stays as it is.
    ASSERT_TRUE(QFile::copy(samples.filePath(name), QDir(home).filePath(QStringLiteral("Flows/") + name)));
  }
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Code 26 imports the first sample through the wizard and posts code 27, which imports the next and shows the guide.
  driver.playWith(QStringLiteral("press 12324\npress 12324\nok\npress 12324\npress 12324\nok\n"), [&] {
    driver.frame().firstRunImport();
    QCoreApplication::sendPostedEvents();
  });
  auto* balloon = driver.frame().findChild<dialogs::Balloon*>(QStringLiteral("firstRunBalloon"));
  ASSERT_NE(balloon, nullptr);
  EXPECT_EQ(balloon->title(), QStringLiteral("Tooltip help"));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return firstRunGuide(driver) != nullptr; }));
  driver.play(QStringLiteral("ok\n"));
  const FlowModel& model = *driver.backend().flowModel();
  QStringList names;
  for (const FlowGroup* flow : model.flows()) names << flow->name;
  // The demo's own flow stays first and the samples follow in the order of their import.
  EXPECT_EQ(names, (QStringList{QStringLiteral("Demo flow"), QStringLiteral("Single Actions"),
                                QStringLiteral("Multiple Actions")}));
  EXPECT_EQ(model.currentFlow->name, QStringLiteral("Single Actions")) << "only the first sample becomes current";
  // The second sample got its working folders although it did not become the current flow.
  EXPECT_TRUE(QDir(home).exists(QStringLiteral("Vandrel Data/Workflow/Multiple Actions/Archive")));
}

// The flow's background is a pipe nobody writes yet, as a picture on a
// stalled share would be: it is decoded on a worker and the window answers
// meanwhile. The pipe is written at the latest after the deadline, so a
// window that decodes it itself fails the test instead of hanging it.
TEST(ToolsDriver, TheBackgroundPictureIsDecodedOnAWorkerWhileTheWindowAnswers) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The flow names its background by file name alone, so the pipe must lie in the flows folder to
  // be found.
  const QString stalled = QDir(driver.backend().flowsFolder()).filePath(QStringLiteral("stalled.png"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(stalled).path()));
  // Opening a pipe for reading blocks until somebody opens it for writing, which makes whichever
  // thread decodes the picture wait here for as long as the test wants.
  ASSERT_EQ(::mkfifo(QFile::encodeName(stalled).constData(), 0600), 0);
  QImage sky(64, 48, QImage::Format_RGB32);
  sky.fill(QColor(200, 225, 255));
  QByteArray bytes;
  {
    // The inner block ends the buffer before `bytes` is used by the writer.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(sky.save(&buffer, "PNG"));
  }
  // Opening for writing blocks in the same way until a reader has the pipe open, so this returns
  // once the decoder has really taken up the file.
  const auto write = [&] {
    QFile writer(stalled);
    if (writer.open(QIODevice::WriteOnly)) writer.write(bytes);
  };
  std::atomic<bool> writtenByDeadline = false;
  std::binary_semaphore answered{0};
  // Waits up to 20 seconds for the sign that the window answered. If the sign comes, the thread
  // ends without writing; if not, it feeds the pipe so that a blocked window gets free, and
  // records that it had to.
  std::jthread deadline([&] {
    if (answered.try_acquire_for(std::chrono::seconds(20))) return;
    writtenByDeadline = true;
    write();
  });
  FlowModel& model = *driver.backend().flowModel();
  ASSERT_NE(model.currentFlow, nullptr);
  model.currentFlow->background = QStringLiteral("stalled.png");
  // Makes the view draw afresh, which brings the new background name into use.
  driver.frame().flowView().Refresh(gui::CFlowView::clearOrdinary);
  bool handled = false;
  // A queued call runs only when the window's thread gets back to its event loop, so the flag
  // stays false as long as that thread is stuck reading the pipe.
  QMetaObject::invokeMethod(&driver.frame(), [&] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return handled; })) << "the window's events are handled";
  // The order matters: the sign goes out first, so the deadline thread does not write as well,
  // then the pipe is fed to release the worker, and the flag is read after the join, when it can
  // no longer change.
  answered.release();
  write();
  deadline.join();
  EXPECT_FALSE(writtenByDeadline) << "the window waited for the picture";
  // The name is taken away before the driver shuts down; another read of the pipe would wait for a
  // writer that does not come.
  model.currentFlow->background.clear();
  driver.frame().flowView().Refresh(gui::CFlowView::clearOrdinary);
}

}  // namespace

namespace {

// Opens the dialog three times: Cancel must leave neither a file nor a setting behind, OK must
// leave both, and the last round takes the picture away again.
TEST(ToolsDriver, ABackgroundPictureIsCopiedIntoTheFlowsFolderOnlyOnOk) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  QImage picture(240, 160, QImage::Format_RGB32);
  for (int y = 0; y < picture.height(); ++y) {
    // A gentle gradient, so that stretching is visible in the screenshots. Red runs from 200 to
    // 229 (239 / 8 = 29) and blue from 255 down to 216 (159 / 4 = 39), which stays within the 0 to
    // 255 a colour allows.
    for (int x = 0; x < picture.width(); ++x) picture.setPixelColor(x, y, QColor(200 + x / 8, 225, 255 - y / 4));
  }
  // Lies outside the Flows folder, so a copy found there later can only have been made by the
  // dialog.
  const QString chosen = QDir(folder.path()).filePath(QStringLiteral("pictures/sky.png"));
  ASSERT_TRUE(QDir().mkpath(QFileInfo(chosen).path()));
  ASSERT_TRUE(picture.save(chosen));
  // Answers the file question that button 1075 raises. One answer serves one question, which is
  // why the same path is pushed again before the second round.
  driver.prompts().answers.push_back(chosen);
  driver.play(QStringLiteral("menu 32958\n"
                             "press 1075\n"
                             "expecttext 1185 sky.png\n"
                             "cancel\n"
                             "samexml\n"));
  // The dialog already showed the name sky.png, yet the file itself must not have been copied
  // before OK.
  EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("Flows/sky.png"))));
  driver.prompts().answers.push_back(chosen);
  driver.play(QStringLiteral("menu 32958\n"
                             "press 1075\n"
                             "check 1076 1\n"
                             "shot background-picture\n"
                             "ok\n"
                             "expectxml group background sky.png\n"
                             "expectxml group stretchbackground 1\n"
                             "shot diagram-background\n"));
  EXPECT_TRUE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("Flows/sky.png"))));
  // The name shown on reopening comes from the stored setting. Button 1077 empties it, and after
  // OK the attribute is expected with an empty value.
  driver.play(QStringLiteral("menu 32958\n"
                             "expecttext 1185 sky.png\n"
                             "press 1077\n"
                             "ok\n"
                             "expectxml group background \n"));
}

}  // namespace

namespace {

// Runs the scan from the folder question to the written activation files, then once more with an
// empty pattern and Cancel.
TEST(ToolsDriver, ActivateFilesScansAFolderAndActivatesTheCheckedFiles) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  // The demo flow's In folder becomes the hot folder of an activation import.
  QByteArray settings = testsupport::readFile(home + QStringLiteral("/Vandrel.XML"));
  // Replaces text, so the type, priority and move attributes must stand in the demo settings
  // exactly in this order; otherwise the folder would remain an ordinary one.
  settings.replace("type=\"MoveCopyFolder\" priority=\"1\" move=\"1\"", "type=\"Import\" importtype=\"4\"");
  testsupport::writeFile(home + QStringLiteral("/Vandrel.XML"), settings);
  // Three files share the name page.pdf at different depths. The other two are there to be left
  // out: a name beginning with "._" and a file that does not match *.pdf.
  for (const char* file : {"jobs/a/page.pdf", "jobs/b/page.pdf", "jobs/b/c/page.pdf", "jobs/._page.pdf", "jobs/none/x.txt"}) {
    testsupport::writeFile(home + u'/' + QString::fromUtf8(file), "x");
  }
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // One answer for each time button 1032 asks for a folder, once in each of the two scripts below.
  driver.prompts().answers = {home + QStringLiteral("/jobs"), home + QStringLiteral("/jobs")};
  // Folders show the diagram's folder picture, files their type's, at 16 pixels.
  const gui::DiagramImages& table = driver.frame().flowView().images();
  // Sends the expected picture through the same kind of 16-pixel list and into the same pixel
  // format as the icon read from the tree; without that, scaling or the alpha channel would make
  // equal pictures compare as different.
  const auto listPicture = [](const QImage& image) {
    controls::CPngImageList list(16, 16);
    list.addImage(image);
    return list.image(0).convertToFormat(QImage::Format_RGB32);
  };
  const QImage folderPicture = listPicture(table.image(gui::DiagramImages::localFolder));
  const QImage pdfPicture = listPicture(table.image(27));
  // If the two pictures were equal, the condition below could not tell a folder's icon from a
  // file's.
  ASSERT_NE(folderPicture, pdfPicture);
  // Serves the script's "waitfor pictured", as the rows and their icons may not be there at once.
  // The counts start from zero at each call, so one call does not add to the result of another.
  driver.addCondition(QStringLiteral("pictured"), [&] {
    int folders = 0, files = 0;
    for (QWidget* widget : QApplication::allWidgets()) {
      auto* tree = qobject_cast<QTreeWidget*>(widget);
      // Looks through the widgets of the whole application, so hidden trees and other controls
      // have to be sorted out by name and visibility.
      if (!tree || tree->objectName() != QLatin1String("1163") || !tree->isVisible()) continue;
      for (QTreeWidgetItemIterator item(tree); *item; ++item) {
        const QImage shown = (*item)->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_RGB32);
        if ((*item)->text(0) == QLatin1String("b") && shown == folderPicture) ++folders;
        if ((*item)->text(0) == QLatin1String("page.pdf") && shown == pdfPicture) ++files;
      }
    }
    // Folder b appears once, and page.pdf three times: in a, in b and in b/c.
    return folders == 1 && files == 3;
  });
  driver.play(QStringLiteral("menu 32948\n"
                             "expecttext 1034 demo/In\n"
                             "press 1032\n"
                             "set 1175 *.pdf\n"
                             "press 1362\n"
                             "checkitem 1163 b\n"
                             "checkitem 1163 page.pdf\n"
                             "waitfor pictured\n"
                             "shot activate-files-scan\n"
                             "ok\n"
                             "cancel\n"
                             "samexml\n"));
  // The three pages have the same name, so the second and third activation files carry the numbers
  // _002 and _003 instead of replacing page.xml.
  EXPECT_EQ(testsupport::filesIn(home + QStringLiteral("/demo/In")),
            (QStringList{"page.xml", "page_002.xml", "page_003.xml"}));
  EXPECT_TRUE(driver.frame().stateStatusBar().paneText(0).startsWith(QStringLiteral("Wrote activation file for ")));
  // An empty pattern searches every file; nothing checked is refused and the list stays.
  driver.play(QStringLiteral("menu 32948\npress 1032\nset 1175 \npress 1362\ncheckitem 1163 x.txt\n"
                             "cancel\ncancel\n"));
  // Still the three files of the first round: checking an item without OK writes nothing.
  EXPECT_EQ(testsupport::filesIn(home + QStringLiteral("/demo/In")).size(), 3);
}

}  // namespace

namespace {

// The prefix, "upload" or "upgrade", goes in front of each key, so both accounts can stand side by
// side in one section. The tests call this before they open the dialog, which starts from these
// values.
void setSupportAccount(platform::IniProfile& profile, const QString& prefix, int port) {
  const QString section = QStringLiteral("Support");
  profile.writeString(section, prefix + QStringLiteral("host"), QStringLiteral("127.0.0.1"));
  profile.writeInt(section, prefix + QStringLiteral("port"), port);
  profile.writeString(section, prefix + QStringLiteral("user"), QStringLiteral("vandrel"));
  // Stored in encoded form, as the key's reader expects, and not as plain text.
  profile.writeString(section, prefix + QStringLiteral("passwordc2"), encodePassword(QStringLiteral("secret")));
}

// The text of the OK button of the window open beside the main window.
QString shownOkText(guitest::GuiDriver& driver) {
  // Takes the first visible dialog that has a button named "1", so it suits a moment when one such
  // window is open. Without one the text is empty, which fails a comparison with a label instead
  // of crashing.
  for (const QDialog* dialog : driver.frame().findChildren<QDialog*>()) {
    const auto* ok = dialog->isVisible() ? dialog->findChild<QAbstractButton*>(QStringLiteral("1")) : nullptr;
    if (ok) return ok->text();
  }
  return {};
}

TEST(ToolsDriver, TheSupportUploadSendsADroppedFolderWhileTheWindowStaysOpen) {
  QTemporaryDir folder, root;
  // Serves a temporary folder, so what the upload sent can be checked as ordinary files. The port
  // is read from the running process and put into the account below.
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  setSupportAccount(driver.profile(), QStringLiteral("upload"), server.port());
  // Two levels below the dropped folder, to show that the upload keeps the path from the folder's
  // own name downwards.
  testsupport::writeFile(folder.filePath(QStringLiteral("report/sub/notes.txt")), "notes");
  testsupport::writeFile(folder.filePath(QStringLiteral("chosen.txt")), "chosen");
  driver.prompts().answers = {folder.filePath(QStringLiteral("chosen.txt"))};
  // Uses both ways in: button 1398 takes the file from the prepared answer, and the drop brings
  // the folder.
  driver.play(QStringLiteral("menu 32953\nexpecttext 1 Close\npress 1398\ndropfiles %1\n").arg(folder.filePath(QStringLiteral("report"))));
  const auto arrived = [&] {
    QStringList files;
    for (QDirIterator found(root.path(), QDir::Files, QDirIterator::Subdirectories); found.hasNext();) {
      // Cuts off the first part of the path, the folder the upload goes into on the server, so the
      // test does not depend on its name: x/report/sub/notes.txt becomes report/sub/notes.txt.
      files << QDir(root.path()).relativeFilePath(found.next()).section(u'/', 1);
    }
    // A directory is read in no fixed order, so the list is sorted before it is compared with the
    // expected one.
    files.sort();
    return files;
  };
  const QStringList expected{QStringLiteral("chosen.txt"), QStringLiteral("report/sub/notes.txt")};
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return arrived() == expected; })) << arrived().join(u' ').toStdString();
  // A file's name can be on the server before its content is complete, so the script also waits
  // for the closing message and for the button to read Close again.
  driver.play(QStringLiteral("waititem 1027 All files have been uploaded\nwaittext 1 Close\nshot upload-files\n"));
  EXPECT_EQ(shownOkText(driver), QStringLiteral("Close"));
  EXPECT_FALSE(driver.closed());
  driver.play(QStringLiteral("ok\nsamexml\n"));
}

// While a file goes up (here at 50 bytes a second, some two minutes) the
// button reads Abort, and pressing it ends the upload at once.
TEST(ToolsDriver, TheSupportUploadsButtonAbortsARunningUpload) {
  QTemporaryDir folder, root;
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"),
                                  {QStringLiteral("--root"), root.path(), QStringLiteral("--slow"), QStringLiteral("50")});
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  setSupportAccount(driver.profile(), QStringLiteral("upload"), server.port());
  // The size sets the time: 6000 bytes at 50 a second take 120 seconds, long enough for the script
  // to press the button in the middle.
  testsupport::writeFile(folder.filePath(QStringLiteral("large.txt")), QByteArray(6000, 'x'));
  // Waiting for the label Abort makes sure the upload is running; pressed earlier, the same button
  // would merely close the dialog.
  driver.play(QStringLiteral("menu 32953\ndropfiles %1\nwaittext 1 Abort\n").arg(folder.filePath(QStringLiteral("large.txt"))));
  EXPECT_EQ(shownOkText(driver), QStringLiteral("Abort"));
  driver.play(QStringLiteral("ok\n"));
  for (const QDialog* dialog : driver.frame().findChildren<QDialog*>()) EXPECT_FALSE(dialog->isVisible());
  // The dialog closed with the file only partly sent: Abort ended the upload
  // rather than waiting for its two minutes.
  qint64 sent = 0;
  // Adds up whatever has arrived. No file at all gives 0, which is also a valid result of an early
  // abort.
  for (QDirIterator found(root.path(), QDir::Files, QDirIterator::Subdirectories); found.hasNext();) {
    sent += QFileInfo(found.next()).size();
  }
  EXPECT_LT(sent, 6000) << "Abort ends the upload before the file is sent";
  EXPECT_FALSE(driver.closed());
}

TEST(ToolsDriver, TheUpgradeOfTheSameVersionDownloadsNothing) {
  QTemporaryDir folder, root;
  // The server offers exactly the version of the running program, with a line end after it that
  // must not make the two look different.
  testsupport::writeFile(root.filePath(QStringLiteral("quorvaneversion.txt")), QByteArray(programBuildString()) + "\r\n");
  // The archive does exist on the server, so its absence on this side at the end follows from the
  // version check and not from a failed download.
  testsupport::writeFile(root.filePath(QStringLiteral("vandrel.zip")), "zip");
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  setSupportAccount(driver.profile(), QStringLiteral("upgrade"), server.port());
  driver.play(QStringLiteral("menu 32952\nwaititem 1027 No new version found on Quorvane server\nshot download-upgrade\n"
                             "ok\nsamexml\n"));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("vandrel_upgrade/vandrel.zip"))));
  EXPECT_FALSE(driver.closed());
}

}  // namespace
