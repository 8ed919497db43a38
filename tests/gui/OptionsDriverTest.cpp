// File > Options and the Install dialog in the real window over the real
// engine: a page that was left keeps its value after Cancel while the page
// on top loses its edit, Cancel without leaving a page leaves Vandrel.XML
// as it was, and a changed password sends CONNECT to the local Quorvane
// fake when the Server page is left and once more on OK.
#include "GuiDriver.h"
#include "WaitWindowWatch.h"

#include "app/cipher/PasswordCipher.h"
#include "dialogs/forms/DialogForm.h"
#include "dialogs/options/CFailFoldersDlg.h"
#include "engine/EngineServices.h"
#include "engine/startup/VandrelEngine.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"
#include "platform/IniProfile.h"
#include "support/FakeSocketComponent.h"
#include "support/PeerProcess.h"
#include "support/InDesignDocument.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

// The cells 0 0 and 0 1 form one pair and are saved as one attribute value, joined by a question
// mark: /Volumes/Jobs and /srv/jobs become /Volumes/Jobs?/srv/jobs.
TEST(OptionsDriver, TheMacPathTableIsEditedInItsCells) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32868\n"
                             "page Edit\n"
                             "press 32840\n"
                             "setcell 1425 0 0 /Volumes/Jobs\n"
                             "setcell 1425 0 1 /srv/jobs\n"
                             "shot options-edit-cells\n"
                             "ok\n"
                             "expectxml vandrel macpaths /Volumes/Jobs?/srv/jobs\n"));
}

TEST(OptionsDriver, ALeftPageKeepsItsValueAfterCancelAndTheOneOnTopDoesNot) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32868\ncancel\nsamexml\n"));
  // Turning to Fail leaves the FTP page, which hands its host name to the settings, so Cancel
  // comes too late for it. The 3 typed on Fail is still just in the control and is dropped:
  // minretries stays at 10.
  driver.play(QStringLiteral("menu 32868\n"
                             "page FTP\n"
                             "set 1086 ftp.example.net\n"
                             "page Fail\n"
                             "set 1092 3\n"
                             "cancel\n"
                             "expectxml vandrel ftphostname ftp.example.net\n"
                             "expectxml vandrel minretries 10\n"));
  // The counterpart with OK: the same field does reach the file, so the 10 above comes from Cancel
  // and not from a field that is never stored.
  driver.play(QStringLiteral("menu 32868\npage Fail\nset 1092 4\nok\nexpectxml vandrel minretries 4\n"));
}

// A page that refuses to be left is asked before the next one shows: Ctrl+Tab
// on a refused value never paints the next page half filled.
TEST(OptionsDriver, APageIsAskedBeforeTheNextOneShows) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // With 12 the page refuses, and the first Ctrl+Tab stays on General. With 30, the value the
  // message names, the second one goes on to FTP, and Ctrl+Shift+Tab leads back.
  driver.play(QStringLiteral("menu 32868\n"
                             "set 1162 12\n"
                             "keys Ctrl+Tab\n"
                             "expectpage General\n"
                             "set 1162 30\n"
                             "keys Ctrl+Tab\n"
                             "expectpage FTP\n"
                             "keys Ctrl+Shift+Tab\n"
                             "expectpage General\n"
                             "cancel\n"));
  EXPECT_TRUE(driver.prompts().messages.contains(QStringLiteral("Maximum package size has been set to 30")))
      << driver.prompts().messages.join(u'|').toStdString();
}

TEST(OptionsDriver, TheSimpleServerPageHidesTheLabelsOfItsHiddenFields) {
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Set on the running engine's settings, hence after loading has finished, and before the menu
  // command below builds the sheet.
  driver.backend().rootSettings()->simplemode = true;
  // Maximum package size, and the Connect, Send and Receive timeouts.
  driver.play(QStringLiteral("menu 32868\nexpecthidden 1162\nexpecthidden 1211\nexpecthidden 1163\nexpecthidden 1164\ncancel\n"));
}

TEST(OptionsDriver, EveryTabAndTheInstallDialogArePictured) {
  QTemporaryDir folder, pictures, autostart;
  const QString home = guitest::demoHome(folder);
  // Picturing leaves every page, the Miscellaneous page's autostart with it.
  gui::FrameStart start;
  // An entry in a folder of the test's own keeps the run from changing the log-on programs of
  // whoever starts the tests.
  start.autostartEntry = QDir(autostart.path()).filePath(QStringLiteral("vandrel.desktop"));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString shots = guitest::picturesFolder(pictures);
  // The variable belongs to the whole process and is not reset at the end, so a later test that
  // takes pictures sets its own folder again.
  qputenv("VANDREL_SCREENSHOTS", shots.toLocal8Bit());
  driver.play(QStringLiteral("menu 32868\nshot options\ncancel\n"));
  // The sheet is opened a second time for this: the mode is changed between two openings, not
  // under an open sheet.
  driver.backend().rootSettings()->simplemode = true;
  driver.play(QStringLiteral("menu 32868\nshot options-simple\ncancel\n"));
  // Last: the Install dialog's Cancel, "Exit from Vandrel?" answered Yes, ends the program.
  driver.prompts().yesNo = {true};
  driver.play(QStringLiteral("menu 32990\nshot install\ncancel\n"));
  // One "shot options" pictures the sheet page by page, as options-1.png to options-11.png. The
  // checks below pin the simple sheet to six pages: number 6 exists and number 7 does not.
  for (int page = 1; page <= 11; ++page) {
    EXPECT_TRUE(QFile::exists(QDir(shots).filePath(QStringLiteral("options-%1.png").arg(page)))) << page;
  }
  EXPECT_TRUE(QFile::exists(QDir(shots).filePath(QStringLiteral("options-simple-6.png"))));
  EXPECT_FALSE(QFile::exists(QDir(shots).filePath(QStringLiteral("options-simple-7.png"))));
  EXPECT_TRUE(QFile::exists(QDir(shots).filePath(QStringLiteral("install.png"))));
}

// Three rounds on one program: Normal stores 1 and writes the entry, No Autostart deletes the file
// again, and the value 2 of an installed service survives a visit to the page without an entry
// being written.
TEST(OptionsDriver, AutostartWritesAndRemovesTheLogOnEntryAndKeepsAnInstalledService) {
  QTemporaryDir folder, autostart;
  const QString home = guitest::demoHome(folder);
  gui::FrameStart start;
  start.autostartEntry = QDir(autostart.path()).filePath(QStringLiteral("vandrel.desktop"));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("menu 32868\npage Miscellaneous\nchoose 1079 Normal\nok\nexpectxml vandrel autostart 1\n"));
  EXPECT_TRUE(testsupport::readFile(start.autostartEntry).contains("Exec="));
  driver.play(QStringLiteral("menu 32868\npage Miscellaneous\nchoose 1079 No Autostart\nok\n"));
  EXPECT_FALSE(QFile::exists(start.autostartEntry));
  // Put straight into the settings, as no choice on the page is used to reach it here.
  driver.backend().rootSettings()->autostart = 2;
  // Going on to FTP makes the Miscellaneous page write its value back, the step at which a 2 it
  // could not show would be lost.
  driver.play(QStringLiteral("menu 32868\npage Miscellaneous\npage FTP\nok\nexpectxml vandrel autostart 2\n"));
  EXPECT_FALSE(QFile::exists(start.autostartEntry));
}

TEST(OptionsDriver, TheEditPagesTestWritesTheExtractionLogOfADocument) {
  QTemporaryDir folder, work;
  const QString home = guitest::demoHome(folder);
  gui::FrameStart start;
  start.inDesignStandin = testsupport::binaryDir() + QStringLiteral("/src/vandrel-indesign-standin");
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString document = QDir(work.path()).filePath(QStringLiteral("tested.indd"));
  const QString log = QDir(work.path()).filePath(QStringLiteral("tested.log"));
  testsupport::writeFile(document, testsupport::twoPageInDesignDocument());
  // The Test button asks for two paths, first the document and then the log. The answers are
  // handed out in this order, so swapping them would make the test write over the document.
  driver.prompts().answers = {document, log};
  // The script waits for the Test's own window to close before it goes on; a cancel sent earlier
  // would hit that window and cut the test off instead of closing the sheet.
  driver.play(QStringLiteral("menu 32868\npage Edit\npress 1005\nwaitclosed\ncancel\n"));
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  EXPECT_TRUE(text.contains(QStringLiteral("Document has 2 pages"))) << text.toStdString();
}

// The Test waits under a window: while InDesign never answers the opening
// of the document, the windows keep answering, and Cancel ends InDesign and
// with it the wait at once (a call's limit is two minutes); the log says the
// test was cut off.
TEST(OptionsDriver, TheEditPagesTestWaitsUnderAWindowWhoseCancelEndsInDesign) {
  QTemporaryDir folder, work;
  const QString home = guitest::demoHome(folder);
  const QString faults = QDir(work.path()).filePath(QStringLiteral("faults"));
  testsupport::writeFile(faults, "hang-open\n");
  // The stand-in as the window starts it, with the fault switches added.
  const QString hanging = QDir(work.path()).filePath(QStringLiteral("indesign"));
  testsupport::writeFile(hanging, QStringLiteral("#!/bin/sh\nexec '%1' --faults '%2' \"$@\"\n")
                                      .arg(testsupport::binaryDir() + QStringLiteral("/src/vandrel-indesign-standin"), faults)
                                      .toUtf8());
  // The script is started like a program, which needs the execute bit for its owner.
  QFile(hanging).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  gui::FrameStart start;
  start.inDesignStandin = hanging;
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  const QString document = QDir(work.path()).filePath(QStringLiteral("tested.indd"));
  const QString log = QDir(work.path()).filePath(QStringLiteral("tested.log"));
  testsupport::writeFile(document, testsupport::twoPageInDesignDocument());
  driver.prompts().answers = {document, log};
  // Follows the window with this caption and counts the turns of the event loop during the wait,
  // the evidence that the windows were not frozen.
  const guitest::WaitWindowWatch watch(QStringLiteral("Test"));
  // More than 25 turns are asked for before the script goes on, so the Cancel arrives in the
  // middle of a wait that has proved to be live.
  driver.addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 25; });
  QElapsedTimer waited;
  waited.start();
  // The first cancel goes to the wait window, and the caption Options after it shows that the
  // sheet is still open; the second cancel closes the sheet.
  driver.play(QStringLiteral("menu 32868\npage Edit\npress 1005\nexpectcaption Test\n"
                             "waittext 1000 Testing tested.indd in InDesign\nwaitfor answered\nexpectcaption Test\n"
                             "shot wait-indesign-test\ncancel\nexpectcaption Options\ncancel\n"));
  // Twenty seconds lie far above what a prompt Cancel takes and far below the two minutes of a
  // call's limit, so a wait that simply ran out would fail here.
  EXPECT_LT(waited.elapsed(), 20'000) << "Cancel ends the wait";
  const QString text = QString::fromUtf8(testsupport::readFile(log));
  // A Cancel that ends the application while it still starts fails its
  // start; one that ends it opening the document fails the open.
  EXPECT_TRUE(text.contains(QStringLiteral("Indesign error")) || text.contains(QStringLiteral("Could not init InDesign")))
      << text.toStdString();
  // The page count is logged for a document that was opened; its absence shows that the test did
  // not get through after all.
  EXPECT_FALSE(text.contains(QStringLiteral("Document has"))) << text.toStdString();
}

TEST(OptionsDriver, TheFailFoldersListChangesAFolderInEveryTemplate) {
  QTemporaryDir folder, pictures;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The list names the folder with its closing slash, so the text chosen below needs it too. The
  // new folder is typed without one and is stored with it.
  const QString failed = QDir(home).filePath(QStringLiteral("demo/Failed/"));
  const QString moved = QDir(home).filePath(QStringLiteral("demo/Moved"));
  qputenv("VANDREL_SCREENSHOTS", guitest::picturesFolder(pictures).toLocal8Bit());
  // Button 1277 is pressed first with no row chosen, which must give the message checked below.
  // Then the row is chosen and the button opens the folder's dialog; the three ok close that
  // dialog, the list and the sheet. Waiting for Yes lets the count finish before the picture is
  // taken.
  driver.play(QStringLiteral("menu 32868\npage Fail\npress 1404\nwaititem 1027 Yes\nshot fail-folders\npress 1277\n"
                             "choose 1027 %1\npress 1277\nset 1011 %2\nok\nok\nok\n")
                  .arg(failed, moved));
  EXPECT_EQ(driver.prompts().messages.value(0), QStringLiteral("Please select a fail folder"));
  EXPECT_TRUE(QFile::exists(QDir(guitest::picturesFolder(pictures)).filePath(QStringLiteral("fail-folders.png"))));
  const std::vector<templateType*> templates = driver.backend().flowModel()->templateNodes();
  // Ends the test here if there is no template, since front() of an empty vector is undefined.
  ASSERT_FALSE(templates.empty());
  EXPECT_EQ(templates.front()->failfolder, moved + u'/');
}

// The fail folders are counted on the dialog's worker: while a count is
// held (a folder on a stalled share; here a gate of the test) the list shows
// the folders without their contents and the windows keep answering; the
// contents show once the count reports.
TEST(OptionsDriver, TheFailFoldersAreCountedOnAWorkerWhileTheWindowsAnswer) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // One file of a known size, so the count at the end has exact numbers to match: 1 file, 3000
  // bytes.
  testsupport::writeFile(QDir(home).filePath(QStringLiteral("demo/Failed/broken.pdf")), QByteArray(3'000, 'x'));
  std::mutex gate;
  // The _any form is needed because the wait below also takes a stop token, which the plain
  // condition variable does not support.
  std::condition_variable_any opened;
  bool open = false;
  // Atomic because the worker sets it while the script's condition reads it on the window's side
  // without taking the gate.
  std::atomic<bool> held = false;
  // Wraps the real count. It first reports that the worker has arrived, then blocks at the gate
  // and, once let through, counts as usual with the same stop token.
  const auto heldCount = [&](const QString& path, const std::stop_token& stop) {
    held = true;
    {
      std::unique_lock lock(gate);
      // A stop request ends the wait as well as the open gate, so closing the dialog cannot leave
      // the worker blocked when the script fails before it opens the gate. The lock is given back
      // before the counting starts.
      opened.wait(lock, stop, [&open] { return open; });
    }
    return dialogs::countFailFolder(path, stop);
  };
  const guitest::WaitWindowWatch watch(QStringLiteral("Fail folders"));
  // Declared after the gate and the driver and therefore destroyed before them, while the things
  // its worker and its callbacks use still exist.
  std::unique_ptr<dialogs::CFailFoldersDlg> dialog;
  driver.addCondition(QStringLiteral("held"), [&held] { return held.load(); });
  driver.addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  // A row without content is one whose folder has not been counted yet. The check for an empty
  // list comes first, as front() needs a row.
  driver.addCondition(QStringLiteral("uncounted"), [&dialog] {
    return !dialog->rows().empty() && !dialog->rows().front().content.has_value();
  });
  // Not a real condition but a way for the script to act: asking for it opens the gate, and it
  // answers true at once. Asked again, it would change nothing.
  driver.addCondition(QStringLiteral("released"), [&] {
    // open is set under the gate's lock; otherwise the worker could test it, miss the notification
    // and then sleep on.
    const std::lock_guard lock(gate);
    open = true;
    opened.notify_all();
    return true;
  });
  // The order carries the test: held, answered and uncounted are checked while the gate is shut,
  // and released opens it. If the gate opened earlier, the row could be counted before uncounted
  // was looked at and the script would wait in vain.
  driver.playWith(QStringLiteral("expectcaption Fail folders\n"
                                 "waitfor held\n"
                                 "waitfor answered\n"
                                 "waitfor uncounted\n"
                                 "waitfor released\n"
                                 "waititem 1027 Yes\n"
                                 "ok\n"),
                  [&] {
                    // Built here instead of through the menu, because the held count has to be
                    // handed to the constructor. The callback for the inner dialog answers Cancel,
                    // so no folder is changed.
                    dialog = std::make_unique<dialogs::CFailFoldersDlg>(
                        *driver.backend().flowModel(), driver.prompts(),
                        [](dialogs::CToolTipDlg&) { return dialogs::IDCANCEL; }, heldCount);
                    // The dialog object outlives its run, which lets the checks below read its
                    // rows after the script's ok has closed it.
                    dialogs::runDialog(*dialog, driver, driver.prompts(), &driver.frame());
                  });
  ASSERT_FALSE(dialog->rows().empty());
  const std::optional<dialogs::FailFolderContent> content = dialog->rows().front().content;
  ASSERT_TRUE(content.has_value());
  // The numbers come from the real count behind the gate, so the wrapper has held it up without
  // replacing it.
  EXPECT_TRUE(content->found);
  EXPECT_EQ(content->files, 1);
  EXPECT_EQ(content->bytes, 3'000);
}

TEST(OptionsDriver, TheCleanUpDeletesWhatNoListUsesAndShowsItsResult) {
  // Its progress names paths wider than the screen: they lose their
  // middle, the dialog keeps its width and its page does not scroll sideways.
  QTemporaryDir folder(QDir::tempPath() + u'/' + QString(230, u'w') + QStringLiteral("-XXXXXX"));
  QTemporaryDir pictures;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // A file in the temporary folder that belongs to no job in the program's lists, and so one the
  // clean-up is free to delete.
  const QString stale = QDir(home).filePath(QStringLiteral("TEMP/7/stale.pdf"));
  testsupport::writeFile(stale, QByteArray(2'000'000, 'x'));
  qputenv("VANDREL_SCREENSHOTS", guitest::picturesFolder(pictures).toLocal8Bit());
  // The result text is waited for before the picture and the ok, since these must follow the
  // deleting. One file of 2'000'000 bytes has to read "Deleted 1 files (2 MB)". The ok closes the
  // clean-up and the cancel the sheet.
  driver.play(QStringLiteral("menu 32868\npage Temporary\npress 1277\nwaittext 1085 Deleted 1 files (2 MB)\n"
                             "shot options-cleanup\nok\ncancel\n"));
  EXPECT_FALSE(QFile::exists(stale));
  EXPECT_TRUE(QFile::exists(QDir(guitest::picturesFolder(pictures)).filePath(QStringLiteral("options-cleanup.png"))));
}

TEST(OptionsDriver, ScanFolderRebuildsTheFontLibraryOnAWorkerOfTheEditPage) {
  QTemporaryDir folder, fonts;
  const QString home = guitest::demoHome(folder);
  // The library's list lives in the program's database folder, as installed.
  ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("DB files")));
  // Just one font is copied into an otherwise empty folder, which makes the expected count exactly
  // 1. The machine must have the DejaVu font at this path, or the test stops here.
  ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                          QDir(fonts.path()).filePath(QStringLiteral("DejaVuSans.ttf"))));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Answers the question for the folder, so the path reaches the page from a prompt and not from a
  // typed field.
  driver.prompts().answers = {fonts.path()};
  // The waittext holds back the ok until the worker has reported its result. The folder is
  // answered without a closing slash and stored with one.
  driver.play(QStringLiteral("menu 32868\npage Edit\npress 1024\npress 1390\n"
                             "waittext 1391 Font folder scanned: 1 fonts found\nok\nexpectxml vandrel indesignfonts %1/\n")
                  .arg(fonts.path()));
  const QString library = QString::fromUtf8(testsupport::readFile(QDir(home).filePath(QStringLiteral("DB files/fontlist.dat"))));
  // The library lists the font in lower case, so DejaVuSans is looked up as dejavusans.
  EXPECT_TRUE(library.contains(QStringLiteral("dejavusans"))) << library.toStdString();
}

TEST(OptionsDriver, TheAlertPagesMailAccountIsStoredOnOkWithItsPasswordCiphered) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Cancel drops the edit of the page on top. (Leaving the General page
  // once first stores its folder rule's form of the demo's empty folder.)
  driver.play(QStringLiteral("menu 32868\npage Alert\ncancel\n"));
  // The page is on top when Cancel comes, so neither the server nor the password may reach the
  // file; the check after it looks at the settings in memory as well.
  driver.play(QStringLiteral("menu 32868\npage Alert\nset 1212 smtp.example.org\nset 1004 mailsecret\ncancel\nsamexml\n"));
  EXPECT_TRUE(driver.backend().rootSettings()->alertMail.server.isEmpty());
  driver.play(QStringLiteral("menu 32868\npage Alert\nset 1212 smtp.example.org\nset 1088 587\ncheck 1078 1\n"
                             "set 1004 mailsecret\nset 1188 ops@example.org\nok\n"
                             "expectxml vandrel emailserver smtp.example.org\nexpectxml vandrel emailport 587\n"
                             "expectxml vandrel emailssl 1\nexpectxml vandrel emailto ops@example.org\n"));
  const QByteArray saved = testsupport::readFile(QDir(home).filePath(QStringLiteral("Vandrel.XML")));
  // The password has two forms: clear in the running settings, where the mail is sent from, and
  // ciphered in the file.
  EXPECT_FALSE(saved.contains("mailsecret"));
  EXPECT_EQ(driver.backend().rootSettings()->alertMail.password, QStringLiteral("mailsecret"));
  // The leading space makes this match a whole attribute name and not the tail of a longer one.
  EXPECT_TRUE(saved.contains(" emailpasswordc2=\""));
}

TEST(OptionsDriver, TheExternalIisTestConnectsTheSocketLinkWithTheValuesTyped) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  testsupport::ProgramFolder peer;
  testsupport::FakeSocketComponent component(peer, QJsonArray{});
  gui::FrameStart start;
  start.uploadToDll = true;
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Both %1 are filled by the one arg call, so the port tried by the Test and the port expected in
  // the file are the same. The typed values are used before the ok stores them, and waitclosed
  // keeps that ok from reaching the Test's window.
  driver.play(QStringLiteral("menu 32868\npage External IIS\nset 1212 127.0.0.1\nset 1089 %1\npress 1005\n"
                             "waitclosed\nok\nexpectxml vandrel listenport %1\n")
                  .arg(component.port()));
  EXPECT_EQ(driver.prompts().messages.value(0), QStringLiteral("Test result:\nConnection succeeded!"));
  component.result();
}

// Nothing listens on the link's port and the web server that would start
// the component accepts and never answers: the test waits under a window
// whose Cancel ends it at once (the request's limit is half a minute) and
// shows no result.
TEST(OptionsDriver, TheExternalIisTestWaitsUnderAWindowWhoseCancelEndsTheWait) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  // The mail fault peer can play the web server because it never sends a byte: which protocol it
  // would speak makes no difference to the program waiting for it.
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  gui::FrameStart start;
  start.uploadToDll = true;
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"), start);
  ASSERT_TRUE(driver.waitUntilLoaded());
  QElapsedTimer waited;
  waited.start();
  // Port 1, where nothing listens.
  driver.play(QStringLiteral("menu 32868\npage External IIS\nset 1212 127.0.0.1\nset 1089 1\nset 1213 %1\n"
                             "press 1005\nexpectcaption Test\nwaittext 1000 Connecting to 127.0.0.1:1\n"
                             "shot wait-iis-test\ncancel\ncancel\n")
                  .arg(silent.port()));
  EXPECT_LT(waited.elapsed(), 20'000) << "Cancel ends the wait";
  // A wait the user ended is no result, so neither success nor failure may be announced.
  EXPECT_TRUE(driver.prompts().messages.isEmpty()) << driver.prompts().messages.join(u'\n').toStdString();
}

struct ProxyTestCase {
  bool throughProxy;  // the "Site" proxy fake, else "No proxy"
  // Compared twice: as the text shown on the page and as the start of the message.
  QString result;     // what the result starts with
};

class OptionsFtpProxyTest : public ::testing::TestWithParam<ProxyTestCase> {};

TEST_P(OptionsFtpProxyTest, DownloadsTheVersionFileFromTheNamedServerThroughTheProxyAsTyped) {
  QTemporaryDir folder, root;
  const QString home = guitest::demoHome(folder);
  // The file lies in the server's own root and not in the program's home, so a copy found in the
  // home later must have come by download.
  testsupport::writeFile(QDir(root.path()).filePath(QStringLiteral("version.txt")), "4.2");
  testsupport::PeerProcess server(QStringLiteral("ftp_peer.py"), {QStringLiteral("--root"), root.path()});
  const QString record = QDir(folder.path()).filePath(QStringLiteral("proxy.txt"));
  testsupport::PeerProcess proxy(QStringLiteral("ftp_proxy_fake.py"), {QStringLiteral("--record"), record});
  // Written before the driver exists, so the program finds the test server's address and account
  // at its start.
  platform::IniProfile ini(QDir(home).filePath(QStringLiteral("Vandrel.ini")));
  const QString settings = QStringLiteral("Settings");
  ini.writeString(settings, QStringLiteral("proxytesthost"), QStringLiteral("127.0.0.1"));
  ini.writeInt(settings, QStringLiteral("proxytestport"), server.port());
  ini.writeString(settings, QStringLiteral("proxytestuser"), QStringLiteral("vandrel"));
  // Typed in clear, stored ciphered when the sheet opens.
  ini.writeString(settings, QStringLiteral("proxytestpassword"), QStringLiteral("secret"));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Nothing is typed for the direct case, so the sheet is tested as it opens, without a proxy. For
  // the other case the proxy's fields are filled first and Site is chosen last.
  const QString typed = GetParam().throughProxy
                            ? QStringLiteral("set 1086 127.0.0.1\nset 1088 %1\nset 1004 proxysecret\nchoose 1190 Site\n")
                                  .arg(proxy.port())
                            : QString();
  // The arg call binds to the last literal alone; the typed part has had its own port filled in
  // already. Cancel then closes the sheet with the proxy's page on top.
  driver.play(QStringLiteral("menu 32868\npage FTP Proxy\n") + typed +
              QStringLiteral("press 1005\nwaittext 1006 %1\ncancel\n").arg(GetParam().result));
  const QString shown = driver.prompts().messages.value(0);
  EXPECT_TRUE(shown.startsWith(GetParam().result)) << shown.toStdString();
  // One search covers both passwords, as "proxysecret" contains "secret".
  EXPECT_FALSE(shown.contains(QStringLiteral("secret")));
  // The two checks are opposites: a direct run brings the version file into the home, while a run
  // through the proxy leaves none there and shows itself by the SITE command in the proxy's
  // record.
  EXPECT_EQ(testsupport::readFile(QDir(home).filePath(QStringLiteral("version.txt"))) == "4.2", !GetParam().throughProxy);
  EXPECT_EQ(testsupport::readFile(record).contains("SITE 127.0.0.1"), GetParam().throughProxy);
  EXPECT_FALSE(testsupport::readFile(ini.path()).contains("secret"));
  // A second profile on the same path, to look at the values as the program left them and not at
  // those written above.
  const platform::IniProfile after(ini.path());
  EXPECT_EQ(decodePassword(after.getString(settings, QStringLiteral("proxytestpasswordc2"))), QStringLiteral("secret"));
  // The stored proxy is not the one tested.
  EXPECT_TRUE(driver.backend().rootSettings()->ftpProxy.host.isEmpty());
}

// The fake proxy records what it is told but delivers no file, so the error is the expected
// outcome of the second case, and the recorded command is what proves the route.
INSTANTIATE_TEST_SUITE_P(Options, OptionsFtpProxyTest,
                         ::testing::Values(ProxyTestCase{false, QStringLiteral("No Error")},
                                           ProxyTestCase{true, QStringLiteral("error : Error downloading")}));

// Starts the program against a local Quorvane fake and counts the CONNECT posts the fake receives.
// Tests compare counts before and after an action, so what the engine sends by itself at the start
// does not matter.
class OptionsQuorvane : public ::testing::Test {
 protected:
  // Replaces the demo's settings file by one that points at the fake. The port is known only once
  // the fake runs, so the file cannot be prepared in advance.
  QString prepare() {
    const QString home = guitest::demoHome(folder_);
    testsupport::QuorvaneFlowSettings flow;
    flow.port = fake_.port();
    flow.definition = "<template name=\"All files\" id=\"1\" extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"/>";
    testsupport::writeFile(QDir(home).filePath(QStringLiteral("Vandrel.XML")),
                           testsupport::quorvaneSettingsFile(home, flow));
    return home;
  }
  int connects() const {
    int sent = 0;
    for (const QJsonObject& post : fake_.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
      // Other posts go to the same address, so the body's beginning tells a CONNECT from the rest.
      if (testsupport::FakeService::body(post).startsWith("<vandrel type=\"CONNECT\"")) ++sent;
    }
    return sent;
  }

  testsupport::FakeService fake_;
  QTemporaryDir folder_;
  // Members are initialised in the order they are declared, and prepare() uses both fake_ and
  // folder_: this line has to stay below them.
  QString home_ = prepare();
};

TEST_F(OptionsQuorvane, AChangedPasswordSendsConnectWhenLeftAndOnOkAnUnchangedPageNothing) {
  guitest::GuiDriver driver(home_, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  const int atStart = connects();
  // The page is left and the sheet confirmed, but with no edit: neither step may send anything.
  driver.play(QStringLiteral("menu 32868\npage FTP\nok\n"));
  EXPECT_EQ(connects(), atStart);
  // Leaving the page sends one CONNECT and the Cancel after it none, hence atStart + 1.
  driver.play(QStringLiteral("menu 32868\nset 1004 changed\npage FTP\nwaitclosed\ncancel\n"));
  EXPECT_EQ(connects(), atStart + 1);
  // Two more are sent here, one on leaving the page and one on OK: 1 + 2 gives atStart + 3. Each
  // waitclosed lets a CONNECT finish before the next command, which would otherwise go to the wait
  // window.
  driver.play(QStringLiteral("menu 32868\nset 1004 again\npage FTP\nwaitclosed\nok\nwaitclosed\n"));
  EXPECT_EQ(connects(), atStart + 3);
  const QList<QJsonObject> posts = fake_.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"));
  // The newest post must carry the password typed last, not the "changed" of the cancelled round.
  EXPECT_EQ(testsupport::FakeService::query(posts.last(), QStringLiteral("password")), QStringLiteral("again"));
}

struct ConnectWaitCase {
  // Used for the test's name and for the picture's, so it must keep to letters, digits and
  // underscores, which GoogleTest asks of parameter names.
  const char* name;
  const char* opening;  // opens the dialog, points it at the silent server (%1) and sends CONNECT
  const char* closing;  // after the wait's Cancel: the dialog is still open
};

// The fixture already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class OptionsConnectWait : public OptionsQuorvane, public ::testing::WithParamInterface<ConnectWaitCase> {};

// CONNECT to a server that accepts and never answers waits under a window:
// the windows keep answering, and Cancel ends the wait at once (the reply
// time-out is two minutes), keeps the dialog open and says nothing.
TEST_P(OptionsConnectWait, WaitsUnderAWindowWhoseCancelEndsTheWaitAndKeepsTheDialog) {
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  guitest::GuiDriver driver(home_, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // Long time-outs make sure that it is the Cancel, and not a time-out of the request, that ends
  // the wait within the limit checked below.
  driver.backend().rootSettings()->httpTimeOuts.receive = 120;
  driver.backend().rootSettings()->httpTimeOuts.send = 120;
  // Needed by the install case, whose closing cancel asks whether to exit.
  driver.prompts().yesNo = {true};
  // The peer reports the accepted connection in its output. Waiting for that puts the Cancel into
  // the wait for a reply and not into the connecting.
  driver.addCondition(QStringLiteral("accepted"), [&silent] { return silent.output().contains(QStringLiteral("ACCEPTED")); });
  const guitest::WaitWindowWatch watch(QStringLiteral("Connect to Quorvane"));
  driver.addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  QElapsedTimer waited;
  waited.start();
  // The opening gets its port by an arg call of its own. In the middle part the first arg replaces
  // %1 and the second %2, which names the picture, for example wait-connect-server.
  driver.play(QString::fromLatin1(GetParam().opening).arg(silent.port()) +
              QStringLiteral("expectcaption Connect to Quorvane\nwaittext 1000 Connecting to 127.0.0.1:%1\n"
                             "waitfor accepted\nwaitfor answered\nshot wait-connect-%2\ncancel\n")
                  .arg(silent.port())
                  .arg(QString::fromLatin1(GetParam().name)) +
              QString::fromLatin1(GetParam().closing));
  EXPECT_LT(waited.elapsed(), 20'000) << "Cancel ends the wait";
  EXPECT_GT(watch.turns(), 0) << "the event loop ran during the wait";
  QStringList messages = driver.prompts().messages;
  // The exit question belongs to the Install dialog's own Cancel and is taken out; whatever is
  // left would be a message about the connection, and none is allowed.
  messages.removeAll(QStringLiteral("Exit from Vandrel?"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// The two ways to a CONNECT: on the sheet, leaving the page with a changed password sends it; in
// the Install dialog, ok does. Each closing part first checks by the caption that its dialog has
// survived the Cancel.
INSTANTIATE_TEST_SUITE_P(
    Options, OptionsConnectWait,
    ::testing::Values(ConnectWaitCase{"server", "menu 32868\nset 1088 %1\nset 1004 changed\npage FTP\n",
                                      "expectcaption Options\ncancel\n"},
                      ConnectWaitCase{"install", "menu 32990\nset 1088 %1\nok\n", "expectcaption Install\ncancel\n"}),
    [](const ::testing::TestParamInfo<ConnectWaitCase>& param) { return std::string(param.param.name); });

// On a first start without a Quorvane host, the host named on the Options
// page makes the engine build its client on OK; the client's first CONNECT
// is the page's, on its worker under the wait window, so the windows keep
// answering while the server is silent, and Cancel keeps the sheet open.
TEST(OptionsDriver, AHostFirstNamedOnOkConnectsUnderTheWaitWindow) {
  testsupport::PeerProcess silent(QStringLiteral("mail_fault_peer.py"),
                                  {QStringLiteral("--protocol"), QStringLiteral("smtp"), QStringLiteral("--fault"),
                                   QStringLiteral("silent")});
  QTemporaryDir folder;
  guitest::GuiDriver driver(guitest::demoHome(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  // The test stands on this: with a host already set, the engine could have its client before the
  // sheet opens, and the first CONNECT would not be the page's.
  ASSERT_TRUE(driver.backend().rootSettings()->hostname.isEmpty());
  driver.backend().rootSettings()->httpTimeOuts.receive = 120;
  driver.backend().rootSettings()->httpTimeOuts.send = 120;
  const QString caption = QStringLiteral("Connect to Quorvane");
  const guitest::WaitWindowWatch watch(caption);
  driver.addCondition(QStringLiteral("accepted"), [&silent] { return silent.output().contains(QStringLiteral("ACCEPTED")); });
  driver.addCondition(QStringLiteral("answered"), [&watch] { return watch.turns() > 10; });
  QElapsedTimer waited;
  waited.start();
  // Host, port and password are typed on the page the sheet opens with, and no other page is
  // visited, so it is the ok that sends CONNECT. The first cancel goes to the wait window and
  // leaves Options in front, the second closes the sheet. One arg call fills both %1 with the
  // port.
  driver.play(QStringLiteral("menu 32868\n"
                             "set 1086 127.0.0.1\n"
                             "set 1088 %1\n"
                             "set 1004 secret\n"
                             "ok\n"
                             "expectcaption %2\n"
                             "waittext 1000 Connecting to 127.0.0.1:%1\n"
                             "waitfor accepted\n"
                             "waitfor answered\n"
                             "cancel\n"
                             "expectcaption Options\n"
                             "cancel\n")
                  .arg(silent.port())
                  .arg(caption));
  EXPECT_LT(waited.elapsed(), 20'000) << "Cancel ends the wait";
  QStringList messages = driver.prompts().messages;
  // The same filter as above: an exit question would be no fault of the connection, while any
  // other message would show that the cancelled wait was reported.
  messages.removeAll(QStringLiteral("Exit from Vandrel?"));
  EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

}  // namespace
