// The convert and import pages through the real window and the GUI driver:
// for every convert and import type, "Add new action" -> type -> Properties
// -> one field -> OK -> OK writes the field to Vandrel.XML, and Cancel at
// either level leaves Vandrel.XML as it was. The `shot` lines write the
// pages and dialogs.
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/GuiDriver.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "support/TestSupport.h"
#include "FlowFixture.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The name is appended unchanged, so it has to match the built program's file name exactly. The
// result is a path that can be started or put into a script.
QString standin(const char* name) { return testsupport::binaryDir() + QStringLiteral("/src/") + QLatin1String(name); }

// Whether a window shows a label holding `text`.
bool windowShows(const QString& text) {
  // Hidden windows are skipped because a closed dialog can live on as an object with its label
  // text intact. The label search goes through nested widgets, and a part of the label's text is
  // enough to match.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (label->text().contains(text)) return true;
    }
  }
  return false;
}

// A stand-in that starts only once the file `gate` exists, and what opens
// it: a timer of the GUI thread that fires while the message window says
// the page waits. A page that held the GUI thread while it waits would
// never see its application answer.
struct GatedStandin {
  // Declared first because `gate` and `program` are built from its path, and members are
  // initialised in the order of declaration. Its destructor removes the script and the gate file.
  QTemporaryDir folder;
  QString gate = QDir(folder.path()).filePath(QStringLiteral("open"));
  QString program = QDir(folder.path()).filePath(QStringLiteral("gated"));
  QTimer timer;
  // Counts the timer ticks that found the waiting text on screen. It stays 0 if the GUI thread was
  // blocked during the wait, so the tests check it for being above 0.
  int ticksWhileWaiting = 0;

  GatedStandin(const char* name, const QString& waitingText) {
    testsupport::writeFile(program, QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.01; done\nexec '%2' \"$@\"\n")
                                        .arg(gate, standin(name))
                                        .toUtf8());
    // The script is started as a program of its own, which needs the execute bit.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // `waitingText` is captured by value because the timer fires long after the constructor's
    // argument is gone. `this` stays valid because the timer is a member and dies with the struct.
    timer.callOnTimeout([this, waitingText] {
      // The order of the two conditions matters: ticks before the message appears are not counted.
      // The first tick that sees it finds the counter at 0 and creates the gate file; later ticks
      // only count.
      if (windowShows(waitingText) && ticksWhileWaiting++ == 0) testsupport::writeFile(gate, "");
    });
    // The timer starts before the window under test exists. Early ticks find no matching label and
    // change nothing.
    timer.start(10);
  }
};

// The demo program in a real window, with the template and destination folder that the scripts
// work on. If loading fails, the three pointers stay null, so a test has to check `fileTemplate`
// and `out` before it plays anything. They point into the running program's model and are of no
// use once `driver` is gone.
struct ConvertWindow {
  // Declared before `driver` and so destroyed after it: the program folder is still on disk while
  // the window shuts down.
  QTemporaryDir folder;
  std::unique_ptr<guitest::GuiDriver> driver;
  gui::CFlowView* view = nullptr;
  templateType* fileTemplate = nullptr;
  FolderNode* out = nullptr;

  // The stand-ins of InDesign and Photoshop the pages start.
  explicit ConvertWindow(QString inDesign = standin("vandrel-indesign-standin"),
                         QString photoshop = standin("vandrel-photoshop")) {
    gui::FrameStart start;
    start.inDesignStandin = std::move(inDesign);
    start.photoshopStandin = std::move(photoshop);
    driver = std::make_unique<guitest::GuiDriver>(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"), start);
    if (!driver->waitUntilLoaded()) return;
    view = &driver->frame().flowView();
    // Tells the folders apart by their children. The first folder with children supplies the
    // template, taken from its first child by an unchecked cast, so that child has to be a
    // template. A folder without children becomes the destination; with several of them the last
    // one would win.
    for (const auto& hot : view->model()->folders()) {
      if (!hot->children().empty() && !fileTemplate) fileTemplate = static_cast<templateType*>(hot->children().front());
      else if (hot->children().empty()) out = hot.get();
    }
  }
  ~ConvertWindow() {
    // Closing is played like a user's action, and events are then processed until the window
    // reports that it has closed. Without that wait the members would be destroyed while the
    // closing is still under way.
    if (!driver) return;
    driver->play(QStringLiteral("close"));
    guitest::eventuallyWithEvents([&] { return driver->closed(); });
  }

  // "Add new action" `command` on the template, the destination chosen
  // first in the folder list, then `script` (file and folder answers queued in `answers`).
  void addAction(int command, const QString& script, const QStringList& answers = {}) {
    // Queued before the script runs, because its Browse presses ask for these answers while the
    // dialogs are open.
    for (const QString& answer : answers) driver->prompts().answers.push_back(answer);
    // Stands in for the user's pick from the menu. The number is captured by value, since the
    // callback stays installed after this method returns.
    view->reporting().chooseCommand = [command](const gui::NodeMenu&) { return command; };
    // The folder path is filled in before `script` is appended, so percent signs in the script
    // remain as they are. The leading `ok` closes the folder list, and the script then starts on
    // the page itself.
    driver->playWith(QStringLiteral("press 1031\nchoose 1027 %1\nok\n").arg(out->path()) + script,
                     [&] { view->doNodeCommand({}, fileTemplate); });
  }

  // Reads what was written to disk and not the model in memory, so a change that was never saved
  // does not count as stored.
  QByteArray settingsFile() { return driver->settingsOnDisk(); }
};

struct TypeCase {
  const char* type;      // the combo text
  const char* fill;      // the settings' lines ending before their OK ("$folder": the destination folder); empty: no settings
  const char* expected;  // in Vandrel.XML after OK, OK
  const char* answer;    // the file the settings' Browse chooses
};

// Plays every case: Cancel, Cancel and OK, Cancel leave the file as it
// was; OK, OK writes the field.
void playTypes(ConvertWindow& w, int command, int typeCombo, const std::vector<TypeCase>& cases, const char* shotPrefix) {
  // A case with settings is played three times, each time on a new action: Cancel at both levels,
  // OK in the settings but Cancel on the page, and OK at both. The middle run shows that OK in the
  // settings reaches no further than the page. A case without settings plays just the last run.
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(c.type);
    const QString choose = QStringLiteral("choose %1 %2\n").arg(typeCombo).arg(QString::fromLatin1(c.type));
    // Replaces just this one marker. Others, such as `$out` and `$in` in the external program's
    // command line, are typed into the field literally.
    const QString fill = QString::fromLatin1(c.fill).replace(QStringLiteral("$folder"), w.out->path());
    QStringList answers;
    if (c.answer) answers << QString::fromLatin1(c.answer);
    if (!fill.isEmpty()) {
      // `press 1241` opens the settings from the page, so the first `cancel` closes the settings
      // and the second one the page.
      w.addAction(command, choose + QStringLiteral("press 1241\n") + fill + QStringLiteral("\ncancel\ncancel\nsamexml"), answers);
      w.addAction(command, choose + QStringLiteral("press 1241\n") + fill + QStringLiteral("\nok\ncancel\nsamexml"), answers);
    }
    // The page with a type chosen, once per table.
    const QString shot = &c == &cases.front() ? QStringLiteral("shot %1-page\n").arg(QString::fromLatin1(shotPrefix)) : QString();
    // Empty for a type without settings; OK on the page alone must then be enough to store the
    // action.
    const QString settings = fill.isEmpty() ? QString() : QStringLiteral("press 1241\n") + fill + QStringLiteral("\nok\n");
    // This action stays in the flow, so the cases after it start from a file that already holds
    // it.
    w.addAction(command, choose + shot + settings + QStringLiteral("ok"), answers);
    // The search covers the whole file, including actions stored by earlier cases. A new row
    // therefore needs an expected text that no earlier row has written, or it would pass without
    // storing anything.
    EXPECT_TRUE(w.settingsFile().contains(c.expected)) << c.expected;
  }
}

TEST(ConvertDriver, EveryConvertTypeStoresItsSettingsOnOkAndCancelLeavesTheFile) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // Rows without settings are recognised by `converttype`, which equals the row's position counted
  // from 0: "Compare earlier version" is row 14, "Encrypt PDF" row 19. Some values differ from
  // what is typed: the zip name `archive` is stored as `archive.zip`, and clearing box 1076 of the
  // merge settings stores a "1". The InDesign row waits for a preset to be offered before it goes
  // on, because that list is filled by another program.
  const std::vector<TypeCase> cases = {
      {"Create PDF", "check 1354 1\nshot create-pdf-settings", "writemetadata=\"1\"", nullptr},
      {"Acrobat Distiller", "check 1400 1\nshot distiller", "savewarninglog=\"1\"", nullptr},
      {"External program", "press 1023\nset 1267 -o $out $in\nshot external-program", "commandline=\"-o $out $in\"",
       "/bin/cat"},
      {"Render", "set 1255 150\nshot render", "dpi=\"150\"", nullptr},
      {"Split PDF", "choose 1263 Acrobat\nshot split", "splittype=\"1\"", nullptr},
      {"Compare image", "choose 1196 Imagecompare\nshot compare-settings", "comparetype=\"1\"", nullptr},
      {"Create XML", "check 1227 1\nshot create-xml", "enablestyling=\"1\"", nullptr},
      {"Insert preview in EPSF", "check 1304 1\nshot epsf-preview", "alwaysrendereps=\"1\"", nullptr},
      {"Correct CMYK equivalence", "press 1031\nchoose 1027 $folder\nok\nshot cmyk-equivalence", "altdestinationfolderid=", nullptr},
      {"Acrobat save as", "check 1411 1\nshot acrobat-save-as", "convertaltspace=\"1\"", nullptr},
      {"Merge PDFs", "check 1076 0\nshot merge", "mergeusewholefilename=\"1\"", nullptr},
      {"ZIP files or folders", "set 1125 archive\ncheck 1342 0\nshot zip", "filepath=\"archive.zip\"", nullptr},
      {"Insert watermark in PDF", "check 1347 1\nshot watermark", "insertontop=\"1\"", nullptr},
      {"Create PDF from InDesign document",
       "waitoffer 1190 [PDF/X-1a:2001]\npage Itemcode properties\nset 1134 6\nshot indesign-pdf-settings",
       "indesignpagenumlength=\"6\"", nullptr},
      {"Compare earlier version", "", "converttype=\"14\"", nullptr},
      {"Render SWF (flash movie)", "choose 1190 PNG\nshot render-swf", "renderto=\"2\"", nullptr},
      {"Execute Script", "set 1310 x=1\nshot execute-script", "script=\"x=1\"", nullptr},
      {"Execute Photoshop Action", "", "converttype=\"17\"", nullptr},
      {"Pitstop Preflight", "page Report\ncheck 1076 1\nshot pitstop", "pitstopreportsuccess=\"1\"", nullptr},
      {"Encrypt PDF", "", "converttype=\"19\"", nullptr},
  };
  playTypes(w, gui::cmdConvert, 1190, cases, "convert");
}

// The sheet refuses at OK what the configuration check would refuse of a
// zip action, in the check's words, with the balloon on the field; a
// destination folder missing on disk is offered and made at OK.
TEST(ConvertDriver, TheZipSheetRefusesWhatTheCheckRefusesAndOffersAMissingFolder) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // The first OK is pressed on the page with no settings made, so the balloon points at the
  // Properties button 1241. Inside the settings the balloon moves to the name field 1125. Only "/"
  // is refused there: `job:*?<>` passes, and the settings close. The second of the two successive
  // `ok` lines is the page's, which then reports three conditions of the source folder together,
  // all at 1241.
  w.addAction(gui::cmdConvert,
              QStringLiteral("choose 1190 ZIP files or folders\n"
                             "ok\n"
                             "expectballoon 1241 Convert - zip needs the name of the zip file\n"
                             "press 1241\n"
                             "expecttext 1125 $filetitle.zip\n"
                             "set 1125 ../$filetitle:*?<>\n"
                             "ok\n"
                             "expectballoon 1125 Convert - zip name ../$filetitle:*?<>.zip cannot name a file in the "
                             "destination folder: it holds \"/\"\n"
                             "set 1125\n"
                             "ok\n"
                             "expectballoon 1125 Convert - zip needs the name of the zip file\n"
                             "set 1125 job:*?<>\n"
                             "check 1342 1\n"
                             "ok\n"
                             "ok\n"
                             "expectballoon 1241 Convert - zip when zip folders is enabled mirror type (mirror tab in "
                             "folder options) on source folder must be Leave File\n"
                             "expectballoon 1241 Convert - zip when zip folders is enabled folder must read files "
                             "recursively (advanced tab in folder options)\n"
                             "expectballoon 1241 Convert - zip when zip folders is enabled folder must read hidden and "
                             "system files (advanced tab in folder options)\n"
                             "cancel\n"
                             "samexml"));
  // The destination is gone from the disk when OK is pressed: OK offers it and makes it.
  ASSERT_TRUE(QDir(w.out->path()).removeRecursively());
  // Drops messages from the first run, so the comparison below sees those of the second run alone.
  w.driver->prompts().messages.clear();
  // The name is left as the settings offer it, which is why `$filetitle.zip` is expected in the
  // file. Box 1342 is cleared to keep the folder conditions of the first run out of this one.
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 ZIP files or folders\n"
                                              "press 1241\n"
                                              "check 1342 0\n"
                                              "ok\n"
                                              "ok"));
  // Comparing the whole list also proves that the question came once and that nothing else was
  // asked.
  EXPECT_EQ(w.driver->prompts().messages,
            QStringList{QStringLiteral("Folder %1 does not exist. Create it?").arg(w.out->path())});
  EXPECT_TRUE(QFileInfo(w.out->path()).isDir());
  EXPECT_TRUE(w.settingsFile().contains("filepath=\"$filetitle.zip\"")) << w.settingsFile().toStdString();
}

TEST(ConvertDriver, EveryImportTypeStoresItsSettingsOnOkAndCancelLeavesTheFile) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // As in the convert table, a row without settings is checked by its position: "Activation XML"
  // is row 4 and stores `importtype="4"`.
  const std::vector<TypeCase> cases = {
      {"ZI Zavevazo", "", "importtype=\"0\"", nullptr},
      {"Medienet 2.0", "set 1125 order.txt\nshot medienet", "importfilename=\"order.txt\"", nullptr},
      {"Store Link", "set 1321 5\nshot store-link", "storeid=\"5\"", nullptr},
      {"InDesign Document", "set 1134 6\nshot change-indesign-document", "indesignpagenumlength=\"6\"", nullptr},
      {"Activation XML", "", "importtype=\"4\"", nullptr},
      {"Activate other file", "page Find\nset 1301 ^x.*\nshot activate-other-file", "regex=\"^x.*\"", nullptr},
      {"Import font", "", "importtype=\"6\"", nullptr},
      {"InDesign insert language ID", "set 1068 2\nset 1408 _\nshot language-code", "separator=\"_\"", nullptr},
      {"Activate InDesign page", "", "importtype=\"8\"", nullptr},
  };
  // The import page has its type combo under 1306, where the convert page uses 1190.
  playTypes(w, gui::cmdImport, 1306, cases, "import");
}

TEST(ConvertDriver, TheSwfDialogRefusesAZoomBelowZeroWithItsMessage) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // The refused OK leaves the settings open, so two cancels are needed: one for the settings and
  // one for the page.
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 Render SWF (flash movie)\n"
                                              "press 1241\n"
                                              "set 1411 -1\n"
                                              "ok\n"
                                              "expectbox Zoom should be a positive number\n"
                                              "cancel\n"
                                              "cancel\n"
                                              "samexml"));
}

TEST(ConvertDriver, ThePitstopSettingsRefuseOkWithoutAProfileAtTheTree) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // Three levels are open when OK is refused: the page, its settings and the dialog behind button
  // 1023. Hence the three cancels before the file is compared.
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 Pitstop Preflight\n"
                                              "press 1241\n"
                                              "press 1023\n"
                                              "shot pitstop-settings\n"
                                              "ok\n"
                                              "expectballoon 1163 Please select a PDF profile\n"
                                              "cancel\n"
                                              "cancel\n"
                                              "cancel\n"
                                              "samexml"));
}

TEST(ConvertDriver, ThePdfProfilePageListsInDesignsPresetsAndOkStoresTheChosenOne) {
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // The presets come from InDesign after the page has opened. Without `waitoffer` the script could
  // choose an entry that is not in the list yet.
  const QString open =
      QStringLiteral("choose 1190 Create PDF from InDesign document\npress 1241\nwaitoffer 1190 [PDF/X-1a:2001]\n");
  w.addAction(gui::cmdConvert, open + QStringLiteral("choose 1190 [PDF/X-1a:2001]\ncheck 1083 1\ncancel\ncancel\nsamexml"));
  w.addAction(gui::cmdConvert, open + QStringLiteral("choose 1190 [PDF/X-1a:2001]\nok\ncancel\nsamexml"));
  // The run that is kept changes both the preset and box 1083, which are stored as `pdfprofile`
  // and `erroroutput`. The two runs before it ended in a cancel and had to leave the file alone.
  w.addAction(gui::cmdConvert, open + QStringLiteral("shot pdf-profile\nchoose 1190 [PDF/X-1a:2001]\ncheck 1083 1\nok\nok"));
  EXPECT_TRUE(w.settingsFile().contains("pdfprofile=\"[PDF/X-1a:2001]\"")) << w.settingsFile().toStdString();
  EXPECT_TRUE(w.settingsFile().contains("erroroutput=\"1\""));
}

TEST(ConvertDriver, ThePdfProfilePageWaitsForInDesignWhileTheWindowsTimersRun) {
  // Made before the window and so destroyed after it; the script and its folder exist for as long
  // as the page may use them.
  GatedStandin inDesign("vandrel-indesign-standin", QStringLiteral("Starting InDesign"));
  ConvertWindow w(inDesign.program);
  ASSERT_TRUE(w.fileTemplate && w.out);
  // The gate opens just when the timer sees the message. A page that blocked the thread would
  // therefore never get its presets, and `waitoffer` could not succeed.
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 Create PDF from InDesign document\npress 1241\n"
                                              "expectwindow Starting InDesign\nwaitoffer 1190 [PDF/X-1a:2001]\n"
                                              "cancel\ncancel\nsamexml"));
  EXPECT_GT(inDesign.ticksWhileWaiting, 0);
  // The wait must also end without a message box; the boxes' texts are printed if there were some.
  EXPECT_TRUE(w.driver->boxes().isEmpty()) << w.driver->boxes().join(u'|').toStdString();
}

TEST(ConvertDriver, ThePhotoshopPageWaitsForPhotoshopWhileTheWindowsTimersRun) {
  testsupport::ProgramFolder home;
  testsupport::writeFile(home.file(QStringLiteral("PhotoshopActions.txt")), "Small = resize 50%\nPrint = cmyk\n");
  GatedStandin photoshop("vandrel-photoshop", QStringLiteral("Starting photoshop"));
  ConvertWindow w(standin("vandrel-indesign-standin"), photoshop.program);
  ASSERT_TRUE(w.fileTemplate && w.out);
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 Execute Photoshop Action\npress 1241\n"
                                              "expectwindow Starting photoshop\nwaitoffer 1412 Print\n"
                                              "cancel\ncancel\nsamexml"));
  EXPECT_GT(photoshop.ticksWhileWaiting, 0);
  EXPECT_TRUE(w.driver->boxes().isEmpty()) << w.driver->boxes().join(u'|').toStdString();
}

TEST(ConvertDriver, ThePhotoshopPageSaysPhotoshopStartsThenOffersItsActions) {
  // The Photoshop stand-in reads its actions from the program folder of the environment.
  testsupport::ProgramFolder home;
  testsupport::writeFile(home.file(QStringLiteral("PhotoshopActions.txt")), "Small = resize 50%\nPrint = cmyk\n");
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  const QString open = QStringLiteral("choose 1190 Execute Photoshop Action\npress 1241\nexpectwindow Starting photoshop\n");
  // Closed before Photoshop is ready.
  w.addAction(gui::cmdConvert, open + QStringLiteral("cancel\ncancel\nsamexml"));
  // Waiting for "Print", the second action in the file, shows that the list has been filled before
  // something is chosen from it.
  const QString filled = open + QStringLiteral("waitoffer 1412 Print\n");
  w.addAction(gui::cmdConvert, filled + QStringLiteral("choose 1412 Print\ncheck 1371 1\ncancel\ncancel\nsamexml"));
  w.addAction(gui::cmdConvert, filled + QStringLiteral("choose 1412 Print\nok\ncancel\nsamexml"));
  w.addAction(gui::cmdConvert, QStringLiteral("choose 1190 Execute Photoshop Action\npress 1241\nshot photoshop-starting\n"
                                              "waitoffer 1412 Print\nshot photoshop\nchoose 1412 Print\ncheck 1371 1\n"
                                              "choose 1324 PNG\nok\nok"));
  EXPECT_TRUE(w.settingsFile().contains("filepath=\"Print\"")) << w.settingsFile().toStdString();
  EXPECT_TRUE(w.settingsFile().contains("usepsaction=\"1\""));
  // The format is chosen by its text "PNG" but stored as a number.
  EXPECT_TRUE(w.settingsFile().contains("pssaveformat=\"1347307334\""));
  EXPECT_TRUE(w.driver->boxes().isEmpty()) << w.driver->boxes().join(u'|').toStdString();
}

TEST(ConvertDriver, APitstopPrefixEntryTakesItsProfileFromTheSettingsDialog) {
  QTemporaryDir files;
  const QString profile = QDir(files.path()).filePath(QStringLiteral("Press.ppp"));
  testsupport::writeFile(profile, "profile");
  ConvertWindow w;
  ASSERT_TRUE(w.fileTemplate && w.out);
  // The sheet, Use, Prefixes, New; the entry's target in the settings dialog (an external profile).
  const QString entry = QStringLiteral(
      "choose 1190 Pitstop Preflight\npress 1241\ncheck 1372 1\npress 1198\npress 32840\n"
      "set 1185 AB\nset 1066 1\nset 1067 2\npress 1031\ncheck 1372 1\npress 1423\nok\n"
      "expecttext 1034 Press\n");
  // After the entry's settings have closed, four levels are still open. The two OKs accept the
  // entry and the prefix list, and the two cancels drop the sheet and the page, so nothing may
  // reach the file. The entry shows the profile as `Press`, the file name without its folder and
  // suffix.
  w.addAction(gui::cmdConvert, entry + QStringLiteral("ok\nok\ncancel\ncancel\nsamexml"), {profile});
  w.addAction(gui::cmdConvert, entry + QStringLiteral("shot pitstop-prefix-entry\nok\nok\nok\nok"), {profile});
  // The file holds the profile's full path, not the short name shown in the entry. It is converted
  // to UTF-8 because the settings are compared as bytes.
  EXPECT_TRUE(w.settingsFile().contains(QStringLiteral("pitstoppdf=\"%1\"").arg(profile).toUtf8()))
      << w.settingsFile().toStdString();
}

}  // namespace
