/*
 * Takes files from a hot folder through intake and on to delivery, with real files on disk. Most
 * tests write a file into the hot folder, scan it with hooks that hand each find to
 * intake::processfile, and read the outcome from the active-files list; several then run the
 * move-or-copy action on the record. The scan has to come before the look at the list, and a File
 * pointer is good only while its record lives. The numbered checks and the rotation of the
 * temporary folder are called directly, without a scan. Every test builds its own fixture, so
 * lists, settings and folders do not carry over between tests.
 */
#include "IntakeFixture.h"

#include "app/CWException.h"
#include "app/cipher/Md5Crc.h"
#include "engine/MoveCopy.h"
#include "engine/copy/HashStream.h"
#include "engine/intake/Intake.h"
#include "model/scan/FoundFile.h"
#include "platform/GuiChannel.h"
#include "model/settings/MailSettings.h"
#include "model/flow/QuorvaneRecords.h"
#include "support/TextPdf.h"

#include <QDateTime>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <set>

using intaketest::IntakeFixture;

namespace {

// The hooks keep a reference to the fixture's services and the bare `failure` pointer, so both
// must outlive the scan. With no pointer given, a refusal shows only in the list and on disk.
ScanHooks intakeHooks(IntakeFixture& f, QString* failure = nullptr) {
  ScanHooks hooks;
  hooks.offer = [&intake = f.intakeServices, failure](FoundFile& entry, subFolderType& where) {
    // The captured variable does not hide the namespace of the same name, because a name before
    // "::" is looked up among namespaces and types only. The returned record is dropped; the tests
    // read the list instead.
    intake::processfile(intake, entry, *owningFolder(where), &where, failure);
  };
  return hooks;
}

QByteArray content(int size, char fill = 'x') { return QByteArray(size, fill); }

}  // namespace

TEST(Intake, AFoundFileIsMovedIntoTheTemporaryFolderAndQueued) {
  IntakeFixture f;
  // The fixture's pattern is "*.PDF", so taking in a lower-case name also shows that the match
  // ignores case.
  testsupport::writeFile(f.hotPath + QStringLiteral("a.pdf"), content(10'000));
  f.hot->process(intakeHooks(f));
  const std::vector<File*> files = f.activeFiles();
  ASSERT_EQ(files.size(), 1u);
  const File& file = *files[0];
  EXPECT_FALSE(QFile::exists(f.hotPath + QStringLiteral("a.pdf")));
  EXPECT_TRUE(file.tempName.startsWith(f.tempBase));
  EXPECT_EQ(testsupport::readFile(file.tempName), content(10'000));
  EXPECT_EQ(file.name, QStringLiteral("a.pdf"));
  EXPECT_EQ(file.folder, f.hotPath);
  EXPECT_EQ(file.size, 10'000u);
  EXPECT_EQ(file.fileTemplate(), f.templateNode);
  EXPECT_EQ(file.icon, 27) << "the picture of a PDF in the diagram's table";
  EXPECT_EQ(file.state(), fileReady);
  // A second scan of the emptied folder must neither find the file again nor queue it twice.
  f.hot->process(intakeHooks(f));
  EXPECT_TRUE(f.hot->rootSubFolder.scan.files.empty());  // the moved file left the listing
  EXPECT_EQ(f.activeFiles().size(), 1u);
}

TEST(Intake, TheWindowIsToldWhichTemplateTookAFileIn) {
  // The recorder is made before the fixture, so it is in place when intake reports and is
  // destroyed after the fixture.
  const testsupport::InstalledGuiRecorder recorder;
  testsupport::RecordingGuiChannel& gui = recorder.channel();
  IntakeFixture f;
  testsupport::writeFile(f.hotPath + QStringLiteral("a.pdf"), content(100));
  testsupport::writeFile(f.hotPath + QStringLiteral("empty.pdf"), QByteArray());
  f.hot->process(intakeHooks(f));
  const std::vector<logEntryType> captions = gui.records(platform::GuiRecord::nodeCaption);
  ASSERT_EQ(captions.size(), 1u) << "an empty file is not taken in";
  EXPECT_EQ(captions[0].node, f.templateNode);
  EXPECT_EQ(captions[0].text, QStringLiteral("a.pdf"));
}

TEST(Intake, FilesTakenInShareTheFoldersOfTheirPaths) {
  // What a file in work costs rests on this: the files of one temporary
  // folder and one fail folder keep one text for it, and the fail file's
  // name is the file's own name.
  IntakeFixture f;
  testsupport::writeFile(f.hotPath + QStringLiteral("a.pdf"), content(100));
  testsupport::writeFile(f.hotPath + QStringLiteral("b.pdf"), content(100));
  f.hot->process(intakeHooks(f));
  const std::vector<File*> files = f.activeFiles();
  ASSERT_EQ(files.size(), 2u);
  // The test compares addresses, not text: equal pointers prove that the strings share one buffer.
  // The references are const, and constData() does not detach, so looking does not split what is
  // shared.
  const File& a = *files[0];
  const File& b = *files[1];
  EXPECT_EQ(a.failFile, f.templateNode->failfolder + a.name);
  EXPECT_EQ(a.failFile.name().constData(), a.name.constData());
  EXPECT_EQ(a.failFile.folder().constData(), b.failFile.folder().constData());
  EXPECT_EQ(a.tempName.folder().constData(), b.tempName.folder().constData());
  EXPECT_EQ(a.folder.constData(), b.folder.constData());
}

TEST(Intake, AMovedFileReachesTheTargetWithItsHashRecord) {
  IntakeFixture f;
  // On one file system the move can be a plain rename, which reads no content and so makes no hash
  // to record.
  if (intaketest::sameFileSystem(f.tempBase, f.targetPath)) GTEST_SKIP() << "needs a second file system";
  const QByteArray data = content(123'456, 'q');
  testsupport::writeFile(f.hotPath + QStringLiteral("job.PDF"), data);
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File& file = *f.activeFiles()[0];
  // The path is copied before the action runs, so the check afterwards does not depend on what
  // delivery does to the record.
  const QString temp = file.tempName;
  EXPECT_TRUE(f.action->run(file));
  EXPECT_EQ(testsupport::readFile(f.targetPath + QStringLiteral("job.PDF")), data);
  EXPECT_FALSE(QFile::exists(temp));
  // The record is looked up by the path of the delivered file, and its MD5 is compared with one
  // made from the bytes the test wrote, not from the delivered copy.
  const auto record = copyengine::readHashStream(f.targetPath + QStringLiteral("job.PDF"));
  ASSERT_TRUE(record.has_value());
  EXPECT_EQ(record->md5, md5OfBytes(data));
}

TEST(Intake, AnExtractFontsFolderPutsTheEmbeddedFontsWhereTheModelSays) {
  IntakeFixture f;
  QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  // The test needs this font on the machine and fails without it; it does not skip.
  ASSERT_TRUE(font.open(QIODevice::ReadOnly));
  const QByteArray program = font.readAll();
  // The switch belongs to the hot folder, while the place for the fonts belongs to the model, so
  // both must be set before the scan.
  f.hot->settings.extractfonts = true;
  f.model.pdfFonts.fontsFolder = f.root + QStringLiteral("fonts");
  testsupport::writeFile(f.hotPath + QStringLiteral("fonts.pdf"), testsupport::embeddedFontPdf(program, "KLMNOP"));
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  // The font comes out byte for byte under its own name, with no trace of the "KLMNOP" that was
  // handed to the PDF builder.
  EXPECT_EQ(testsupport::readFile(f.root + QStringLiteral("fonts/DejaVuSans.ttf")), program);
}

TEST(Intake, ACopyActionLeavesTheTemporaryCopyForTheNextAction) {
  // With `true` the action copies. The temporary file must then outlast the run, since a later
  // action on the same file reads from it.
  IntakeFixture f(true);
  testsupport::writeFile(f.hotPath + QStringLiteral("c.pdf"), content(500));
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File& file = *f.activeFiles()[0];
  EXPECT_TRUE(f.action->run(file));
  EXPECT_EQ(testsupport::readFile(f.targetPath + QStringLiteral("c.pdf")), content(500));
  EXPECT_EQ(testsupport::readFile(file.tempName), content(500));
}

TEST(Intake, AFileTheTemplateRejectsStaysWithItsErrorNumber) {
  IntakeFixture f;
  f.definition->settings.nopccheck = false;  // the project code runs up to the first "_"
  f.definition->settings.pcfrom = {0, {}};
  f.definition->settings.pcto = {-1, QStringLiteral("_")};
  // The name has no "_", so the project code has no end and intake refuses the file before it
  // leaves the hot folder.
  testsupport::writeFile(f.hotPath + QStringLiteral("nocode.pdf"), content(10));
  QString failure;
  f.hot->process(intakeHooks(f, &failure));
  EXPECT_TRUE(f.activeFiles().empty());
  EXPECT_TRUE(QFile::exists(f.hotPath + QStringLiteral("nocode.pdf")));
  EXPECT_EQ(failure, QStringLiteral("Error 9: Could not extract project code from filename"));
}

TEST(Intake, AFileOpenForWritingIsLeftAloneUntilItIsClosed) {
  IntakeFixture f;
  QFile writer(f.hotPath + QStringLiteral("busy.pdf"));
  ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
  writer.write(content(100));
  // Flushing puts 100 bytes on disk. Without it the file could still be empty, and intake passes
  // over empty files anyway, so the refusal would say nothing about the open writer.
  writer.flush();
  EXPECT_EQ(intake::checkNotBeingWritten(writer.fileName()), intake::WriteCheck::busy);
  f.hot->process(intakeHooks(f));
  EXPECT_TRUE(f.activeFiles().empty());
  EXPECT_TRUE(QFile::exists(writer.fileName()));
  writer.write(content(100));
  writer.close();
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  // Both writes count, so the size belongs to the finished file and not to the one seen by the
  // first scan.
  EXPECT_EQ(f.activeFiles()[0]->size, 200u);
}

// A move by rename on one file system: the owner gets read and write access
// to the copy in work, a name already taken in the temporary folder is never
// replaced, and a temporary folder removed behind intake's back is made again.
TEST(Intake, ARenamedFileNeverReplacesANameAndSurvivesAVanishedTempFolder) {
  IntakeFixture f;
  intake::TempFolder& temp = f.intakeServices.tempFolder;
  const QString sameVolume = f.root + QStringLiteral("sametemp/");
  temp.setCurrent(sameVolume);

  const QString readOnly = f.hotPath + QStringLiteral("a.pdf");
  testsupport::writeFile(readOnly, content(10'000));
  // The owner may only read the source. A rename keeps permissions, so write access on the copy in
  // work has to be added by intake.
  ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner));
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File& first = *f.activeFiles()[0];
  EXPECT_TRUE(first.tempName.startsWith(sameVolume)) << first.tempName.path().toStdString();
  EXPECT_EQ(first.size, 10'000u);
  EXPECT_TRUE(QFile::permissions(first.tempName).testFlags(QFile::ReadOwner | QFile::WriteOwner));

  // The numbered name the next file would get is taken already.
  const QString clash = sameVolume + QStringLiteral("b.%1.pdf").arg(temp.number());
  // The number is read before the scan, so the clash hits the very next name: if it is 2, the file
  // made here is b.2.pdf.
  testsupport::writeFile(clash, "someone else's");
  testsupport::writeFile(f.hotPath + QStringLiteral("b.pdf"), content(500, 'b'));
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 2u);
  const File& second = *f.activeFiles()[1];
  // Intake must go on to another name. A rename on a POSIX system silently replaces an existing
  // target, so the clash has to be caught before or during the move.
  EXPECT_NE(second.tempName, clash);
  EXPECT_EQ(testsupport::readFile(clash), "someone else's");
  EXPECT_EQ(testsupport::readFile(second.tempName), content(500, 'b'));

  // Taking the first record off leaves the second at index 0, so the file taken in next is found
  // at index 1.
  f.finish(first);
  // This also deletes the second file's temporary copy. Its record stays on the list, but the test
  // does not read that content again.
  ASSERT_TRUE(QDir(sameVolume).removeRecursively());
  testsupport::writeFile(f.hotPath + QStringLiteral("c.pdf"), content(300, 'c'));
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 2u);
  const File& third = *f.activeFiles()[1];
  EXPECT_TRUE(third.tempName.startsWith(sameVolume));
  EXPECT_EQ(testsupport::readFile(third.tempName), content(300, 'c'));
  EXPECT_FALSE(QFile::exists(f.hotPath + QStringLiteral("c.pdf")));
}

// A symlink or FIFO swapped in between the scan and the intake: refused in
// every mirror mode, nothing reaches the temporary folder, no worker blocks.
TEST(Intake, ASymlinkOrFifoSwappedInAfterTheScanIsRefused) {
  for (const bool fifo : {false, true}) {
    for (const int mirror : {0, 1, 3}) {
      SCOPED_TRACE(std::string(fifo ? "fifo" : "symlink") + " mirror " + std::to_string(mirror));
      IntakeFixture f;
      f.hot->settings.mirror = MirrorMode(mirror);
      const QString secret = f.program.file(QStringLiteral("secret.txt"));
      testsupport::writeFile(secret, "root only");
      const QString name = f.hotPath + QStringLiteral("swap.pdf");
      testsupport::writeFile(name, content(100));
      ScanHooks hooks;
      // The hook runs after the scan has described a regular file and before intake opens it,
      // which is exactly the gap to be tested. The entry still describes the old file.
      hooks.offer = [&](FoundFile& entry, subFolderType& where) {
        QFile::remove(name);
        // The link leads to an existing, readable file, so an intake that followed it would
        // succeed and copy the secret.
        const bool swapped = fifo ? ::mkfifo(QFile::encodeName(name).constData(), 0600) == 0 : QFile::link(secret, name);
        // A failed ASSERT leaves only this lambda, not the test, so the checks after the scan
        // still run.
        ASSERT_TRUE(swapped);
        EXPECT_EQ(intake::checkNotBeingWritten(name), intake::WriteCheck::notRegular);
        // Opening a FIFO for reading normally blocks until a writer comes. There is none here, so
        // a blocking open would hang the test instead of failing it.
        EXPECT_EQ(intake::processfile(f.intakeServices, entry, *owningFolder(where), &where), nullptr);
      };
      f.hot->process(hooks);
      EXPECT_TRUE(f.activeFiles().empty());
      // QDir::System is needed to list FIFOs; without it one moved into the temporary folder would
      // go unseen.
      const QStringList inTemp =
          QDir(f.tempBase).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
      EXPECT_TRUE(inTemp.isEmpty()) << inTemp.join(u' ').toStdString();
      EXPECT_EQ(testsupport::readFile(secret), "root only");
    }
  }
}

TEST(Intake, ANewFileReplacesAWaitingOlderOneOfTheSameName) {
  IntakeFixture f;
  f.hot->settings.replaceexisting = replaceSameName;
  testsupport::writeFile(f.hotPath + QStringLiteral("r.pdf"), "first");
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File* older = f.activeFiles()[0];
  // The second scan may destroy the older record, so its path is copied now and `older` is not
  // used after that scan.
  const QString olderTemp = older->tempName;
  {
    // The state is changed under the list's lock, the same lock the fixture takes to read the
    // list.
    auto lock = f.model.activeFiles().lock();
    older->setState(fileWaiting);
  }
  testsupport::writeFile(f.hotPath + QStringLiteral("r.pdf"), "second");
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  EXPECT_EQ(testsupport::readFile(f.activeFiles()[0]->tempName), QByteArray("second"));
  EXPECT_FALSE(QFile::exists(olderTemp));
}

namespace {

// A project with pages 1 to 10 in `model`.
ProjectType& addPagedProject(FlowModel& model, const QString& code) {
  auto project = std::make_unique<ProjectType>();
  project->filename_text = code;
  project->pagefrom = {1};
  project->pageto = {10};
  model.projects.push_back(std::move(project));
  // The reference is to the project on the heap and not to a slot of the list, so it stays good
  // when more projects are added.
  return *model.projects.back();
}

struct IntakeCheckCase {
  const char* name;
  // Runs after the record has its normal values and before the checks, so a case can spoil the
  // settings as well as the record.
  std::function<void(IntakeFixture&, File&)> setup;
  // Null asks for the overlong name, which the loop builds.
  const char* fileName;
  const char* expected;  // the start of the message
};

}  // namespace

TEST(Intake, ChecksRejectWithTheirNumberedErrors) {

  // Cuts a name at "_" and ".": "P100_7a.pdf" gives the project code "P100" and the item code
  // "7a". Cases that change the settings further call this first.
  auto codeRule = [](IntakeFixture& f) {
    f.definition->settings.nopccheck = false;
    f.definition->settings.pcfrom = {0, {}};
    f.definition->settings.pcto = {-1, QStringLiteral("_")};
    f.definition->settings.pnall = false;
    f.definition->settings.pnfrom = {-1, QStringLiteral("_")};
    f.definition->settings.pnto = {-1, QStringLiteral(".")};
  };
  const std::vector<IntakeCheckCase> cases = {
      {"no project code", [&](IntakeFixture& f, File&) { codeRule(f); }, "nocode.pdf",
       "Error 9: Could not extract project code from filename"},
      {"no item code", [&](IntakeFixture& f, File&) {
         // The item code is to start at a "#", which "x.pdf" does not have, so no start is found.
         // That differs from the next case, where a range is given but holds nothing.
         f.definition->settings.pnall = false;
         f.definition->settings.pnfrom = {-1, QStringLiteral("#")};
         f.definition->settings.pnto = {-1, QStringLiteral(".")};
       }, "x.pdf", "Error 12: Could not extract itemcode/pagenumber"},
      {"empty item code", [&](IntakeFixture& f, File&) {
         // The range runs from position 3 back to position 1, so it is a valid rule that yields an
         // empty text.
         f.definition->settings.pnall = false;
         f.definition->settings.pnfrom = {3, {}};
         f.definition->settings.pnto = {1, {}};
         f.action->enableStatusWait = true;
       }, "abcdef.pdf", "Error 13: Itemcode/pagenumber cannot be empty"},
      {"unknown project", [&](IntakeFixture& f, File&) { codeRule(f); }, "NOPE_7.pdf",
       "Error 4: The file does not match any existing project"},
      {"illegal page character", [&](IntakeFixture& f, File&) {
         codeRule(f);
         f.definition->settings.checkpagenumber = true;
       }, "P100_7a.pdf", "Error 1: Illegal character in page number a, page number text : 7a"},
      {"page outside the project", [&](IntakeFixture& f, File&) {
         // "020" is reported as '20': the leading zero is gone before the number is held against
         // pages 1 to 10.
         codeRule(f);
         f.definition->settings.checkpagenumber = true;
       }, "P100_020.pdf", "Error 2: the page number '20' is not valid in this project"},
      {"template in error", [&](IntakeFixture& f, File&) { f.templateNode->errorMark = true; }, "a.pdf",
       "Error 3: Filename template is invalid"},
      {"status not valid", [&](IntakeFixture& f, File&) {
         // The loop gives the project an empty list of allowed status codes, so even code 0 is
         // refused.
         codeRule(f);
         f.action->waitStatusIndex = 0;
       }, "P100_3.pdf", "Error 5: the statuscode 0 (set in wait for status action) is not valid in this project"},
      {"unknown project group", [&](IntakeFixture& f, File&) {
         // Both positions count: 0 to 2 of "grp.pdf" gives the three letters "grp" that the
         // message quotes.
         f.definition->settings.pgcheck = true;
         f.definition->settings.pgfrom = {0, {}};
         f.definition->settings.pgto = {2, {}};
       }, "grp.pdf", "Error 7: The file does not match any project group (Project Group text grp)"},
      {"folder changed", [&](IntakeFixture&, File& file) { file.folder = QStringLiteral("/elsewhere/"); }, "a.pdf",
       "Error 8: The file's folder has been changed from /elsewhere/ to "},
      {"too old", [&](IntakeFixture& f, File& file) {
         // The limit is 1 and the file is dated three days back. Only the date is replaced; the
         // time of day stays that of now, so the age comes out as 3 days.
         f.hot->settings.vandrelmaxage = 1;
         const QDateTime old = QDateTime::currentDateTime().addDays(-3);
         file.created.year = std::uint16_t(old.date().year());
         file.created.month = std::uint16_t(old.date().month());
         file.created.day = std::uint16_t(old.date().day());
       }, "a.pdf", "Error 11: File is to old (3 days)"},
      {"name too long", [&](IntakeFixture&, File&) {}, nullptr, "Maximum filename length in Vandrel is 400"},
  };
  for (const IntakeCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    IntakeFixture f;
    // Project P100 exists in every case, so "unknown project" fails because NOPE does not match
    // and not because the list is empty.
    addPagedProject(f.model, QStringLiteral("P100")).allowedStatusCodes = {};
    File file;
    // No scan takes place, so the template, hot folder and creation time that the checks read are
    // filled in by hand.
    file.setFileTemplate(f.templateNode);
    file.hotFolder = f.hot;
    file.created = SystemTime::nowLocal();
    c.setup(f, file);
    // The long name has 401 letters plus ".pdf", 405 characters against a limit of 400.
    const QString name = c.fileName ? QString::fromUtf8(c.fileName) : QString(401, QLatin1Char('n')) + ".pdf";
    // checkProject() runs only when checkfile() has passed, so a case may fail in either of the
    // two, and the message tells which rule it was.
    const bool passed = intake::checkfile(file, name, &f.hot->rootSubFolder) && intake::checkProject(file);
    EXPECT_FALSE(passed);
    // Only the start is compared, because some messages go on with text that differs from run to
    // run, such as the hot folder's path in error 8.
    EXPECT_TRUE(file.failure().message.startsWith(QString::fromUtf8(c.expected))) << file.failure().message.toStdString();
    EXPECT_EQ(file.fileTemplate(), nullptr);  // a failed file
  }
}

TEST(Intake, PageNumbersLoseTheirLeadingZeros) {
  IntakeFixture f;
  const ProjectType* paged = &addPagedProject(f.model, QStringLiteral("P200"));
  f.definition->settings.nopccheck = false;
  f.definition->settings.pcfrom = {0, {}};
  f.definition->settings.pcto = {-1, QStringLiteral("_")};
  f.definition->settings.pnall = false;
  f.definition->settings.pnfrom = {-1, QStringLiteral("_")};
  f.definition->settings.pnto = {-1, QStringLiteral(".")};
  File file;
  file.setFileTemplate(f.templateNode);
  file.hotFolder = f.hot;
  file.created = SystemTime::nowLocal();
  // The order matters: checkfile() cuts "P200" and the page text out of the name, and
  // checkProject() then looks the project up by that code.
  EXPECT_TRUE(intake::checkfile(file, QStringLiteral("P200_007.pdf"), &f.hot->rootSubFolder));
  EXPECT_TRUE(intake::checkProject(file));
  EXPECT_EQ(file.projectCode, QStringLiteral("P200"));
  EXPECT_EQ(file.itemCode, QStringLiteral("7"));
  // The address is compared, so the record must point to the model's own project and not to a
  // copy.
  EXPECT_EQ(file.project, paged);
}

TEST(Intake, TempFolderRotationMakesADatedFolderAndGivesUpWhenItCannot) {
  IntakeFixture f;
  intake::TempFolder& temp = f.intakeServices.tempFolder;
  // Two leftovers of earlier runs: rotation clears away the empty one and must leave the one that
  // still holds a file.
  QDir(f.tempBase).mkdir(QStringLiteral("empty-old"));
  QDir(f.tempBase).mkdir(QStringLiteral("full-old"));
  testsupport::writeFile(f.tempBase + QStringLiteral("full-old/x"), "x");
  ASSERT_TRUE(temp.rotateTempFolder());
  EXPECT_TRUE(temp.current().startsWith(f.tempBase));
  EXPECT_TRUE(QDir(temp.current()).exists());
  EXPECT_FALSE(QDir(f.tempBase + QStringLiteral("empty-old")).exists());
  EXPECT_TRUE(QDir(f.tempBase + QStringLiteral("full-old")).exists());

  // A burst fills folder after folder within one minute: each rotation
  // takes the next free number at once instead of waiting.
  temp.retryDelayMs = 600'000;
  // The set starts with the folder of the first rotation. insert() reports false for a name seen
  // before, so a folder used twice fails the test.
  std::set<QString> made{temp.current()};
  for (int i = 0; i < 4; ++i) {
    // The file keeps this folder from being cleared away as an empty leftover, which would free
    // its name for the next round.
    testsupport::writeFile(temp.current() + QStringLiteral("in-work"), "x");
    // The callback answers false, which ends any waiting. A rotation that succeeds here has found
    // its folder without a wait.
    ASSERT_TRUE(temp.rotateTempFolder([] { return false; }));
    EXPECT_TRUE(made.insert(temp.current()).second) << temp.current().toStdString();
  }

  // A base that is a plain file: no folder can be made in it.
  testsupport::writeFile(f.root + QStringLiteral("plain"), "x");
  temp.setBase(f.root + QStringLiteral("plain"));
  const QString before = temp.current();
  temp.retryDelayMs = 5;
  temp.retryRounds = 3;
  // Three rounds at 5 ms keep the hopeless case short. It has to end with false instead of trying
  // for ever.
  EXPECT_FALSE(temp.rotateTempFolder());
  // A failed rotation leaves the current folder as it was, so intake does not end up with a path
  // that was never made.
  EXPECT_EQ(temp.current(), before);
  // A stop ends the waiting at once.
  temp.retryDelayMs = 600'000;
  // With a delay of ten minutes, a rotation that ignored the callback would hold up the test
  // instead of returning false.
  EXPECT_FALSE(temp.rotateTempFolder([] { return false; }));
}

namespace {

struct OverwriteCase {
  int overwrite;
  qint64 targetAgeSeconds;  // the existing target's time relative to the new file's
  const char* error;        // the start of the thrown text; null when delivered
  QByteArray targetAfter;
  const char* otherFile;    // where the old content went (relative to the target folder), or null
};

}  // namespace

// Modes 4 and 5 both end with two files but swap their roles: in 4 the old content moves to
// o-001.pdf and the new file takes the name, in 5 the old file keeps the name and the new one
// becomes o-001.pdf. Mode 2 appears twice because its outcome depends on which file is newer.
TEST(Intake, OverwriteModesReachTheTargetAsTheRuleSays) {
  const std::vector<OverwriteCase> cases = {
      {0, -100, "Error 20: Could not write file because target file exist and overwrite is false", "old", nullptr},
      {1, -100, nullptr, "new", nullptr},
      {2, +100, "Error 22: Target file exists and is newer", "old", nullptr},
      {2, -100, nullptr, "new", nullptr},
      {3, -100, nullptr, "new", ".VandrelBackup"},
      {4, -100, nullptr, "new", "o-001.pdf"},
      {5, -100, nullptr, "old", nullptr},
  };
  for (const OverwriteCase& c : cases) {
    SCOPED_TRACE(c.overwrite);
    IntakeFixture f;
    f.action->overwriteSetting = c.overwrite;
    const QString existing = f.targetPath + QStringLiteral("o.pdf");
    testsupport::writeFile(existing, "old");
    testsupport::writeFile(f.hotPath + QStringLiteral("o.pdf"), "new");
    f.hot->process(intakeHooks(f));
    ASSERT_EQ(f.activeFiles().size(), 1u);
    File& file = *f.activeFiles()[0];
    QFile old(existing);
    // The time can only be set now, because it is relative to the modification time that intake
    // has recorded. setFileTime() needs an open file, and ReadWrite keeps the content where
    // WriteOnly would empty it.
    ASSERT_TRUE(old.open(QIODevice::ReadWrite));
    ASSERT_TRUE(old.setFileTime(QDateTime::fromSecsSinceEpoch(file.modified + c.targetAgeSeconds),
                                QFileDevice::FileModificationTime));
    old.close();
    if (c.error) {
      try {
        f.action->run(file);
        ADD_FAILURE() << "no error";
      } catch (const CWException& e) {
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.error))) << e.message().toStdString();
        EXPECT_TRUE(e.failNow());
      }
    } else {
      EXPECT_TRUE(f.action->run(file));
    }
    EXPECT_EQ(testsupport::readFile(existing), c.targetAfter);
    if (c.otherFile && QString::fromUtf8(c.otherFile) == QStringLiteral(".VandrelBackup")) {
      // The name inside the backup folder is left open; the test asks for exactly one file there
      // with the old content.
      const QStringList backups = QDir(f.targetPath + c.otherFile).entryList(QDir::Files);
      ASSERT_EQ(backups.size(), 1);
      EXPECT_EQ(testsupport::readFile(f.targetPath + c.otherFile + "/" + backups[0]), QByteArray("old"));
    } else if (c.otherFile) {
      EXPECT_EQ(testsupport::readFile(f.targetPath + c.otherFile), QByteArray("old"));
    }
    // The row has no other file, as that column follows the old content only. The new content is
    // checked here.
    if (c.overwrite == 5) {
      EXPECT_EQ(testsupport::readFile(f.targetPath + QStringLiteral("o-001.pdf")), "new");
    }
  }
}

TEST(Intake, ANameFromOutsideNeverLeavesTheTargetFolder) {
  IntakeFixture f;
  testsupport::writeFile(f.hotPath + QStringLiteral("h.pdf"), "data");
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File& file = *f.activeFiles()[0];
  // From the target folder this name leads to escaped.pdf in the root, the path checked below.
  EXPECT_THROW(doMC(*f.action, file, QStringLiteral("../escaped.pdf")), CWException);
  // This one would stay below the target folder and is refused all the same: a name may not bring
  // a folder of its own.
  EXPECT_THROW(doMC(*f.action, file, QStringLiteral("sub/escaped.pdf")), CWException);
  EXPECT_FALSE(QFile::exists(f.root + QStringLiteral("escaped.pdf")));
  // The refusal comes before the source is touched, so the file is still there to be handled as
  // failed or tried again.
  EXPECT_TRUE(QFile::exists(file.tempName));
}

TEST(Intake, BranchesThatNeedMissingPartsFailTheFileClearly) {
  IntakeFixture f;
  testsupport::writeFile(f.hotPath + QStringLiteral("m.pdf"), "data");
  f.hot->process(intakeHooks(f));
  ASSERT_EQ(f.activeFiles().size(), 1u);
  File& file = *f.activeFiles()[0];
  const std::vector<std::function<void()>> setups = {
      [&] { file.editExtras().replacements.push_back(QStringLiteral("text")); },
  };
  for (std::size_t i = 0; i < setups.size(); ++i) {
    SCOPED_TRACE(i);
    // All turns share one action and one file, so whatever an earlier turn changed is put back
    // first.
    f.action->settings = {};
    f.action->enableStatusWait = false;
    f.action->waits = false;
    file.editExtras().replacements.clear();
    setups[i]();
    try {
      f.action->run(file);
      ADD_FAILURE() << "passed";
    } catch (const CWException& e) {
      // A change list that cannot be read fails the job; the changes stay
      // with the file for its retry.
      EXPECT_TRUE(e.message().contains(QStringLiteral("The replacements cannot be read"))) << e.message().toStdString();
      EXPECT_EQ(file.extras().replacements.size(), 1u);
    }
    EXPECT_FALSE(QFile::exists(f.targetPath + QStringLiteral("m.pdf")));
  }
  // Mail first: the file is held for like files, then queued for the send-mail worker.
  emailSendStruct mail;
  mail.enable = true;
  for (const bool collect : {false, true}) {
    f.action->settings = {};
    // The settings hold only a pointer, so `mail` must live as long as the action may run with it.
    // The next loop resets the settings before `mail` goes out of scope.
    f.action->settings.email = &mail;
    mail.collect = collect;
    // The run before left the file in another state, so it is made ready again; otherwise the
    // state checked below could be an old one.
    file.setState(fileReady);
    // The unreadable replacement is still on the file, yet nothing is thrown: the mail step
    // returns before the replacements are read.
    EXPECT_FALSE(f.action->run(file));
    EXPECT_EQ(file.state(), collect ? fileWaiting : fileSendMailQueue);
    // Only a collected mail waits for a time. Without collecting, the file goes straight to the
    // queue and no activation lies ahead.
    EXPECT_EQ(file.secondsToActivation() > 0, collect);
  }
  // The last turn collected and left an activation time behind, which would otherwise carry over
  // into the status holds.
  file.setActivationTick(File::noActivation);
  // The status-code holds are built: the file waits instead of moving.
  for (const bool statusWait : {true, false}) {
    f.action->settings = {};
    // The bad replacement must go now, or the run could fail on it instead of showing the hold.
    file.editExtras().replacements.clear();
    f.action->enableStatusWait = statusWait;
    // Exactly one of the two settings is on in each turn, so each has to hold the file by itself.
    f.action->waits = !statusWait;
    file.setState(fileReady);
    EXPECT_FALSE(f.action->run(file));
    // The test leaves open which state a hold uses. It asks only that the file is no longer ready
    // and that nothing has reached the target.
    EXPECT_NE(file.state(), fileReady);
    EXPECT_FALSE(QFile::exists(f.targetPath + QStringLiteral("m.pdf")));
  }
}
