// The real program in service mode splits PDFs dropped into hot folders: each
// engine writes one checked file per page, named from the item code; broken
// and refused files go to the fail folder with the action's numbered errors,
// whole and alone.
#include "actions/CheckCases.h"

#include "pdf/PdfWriter.h"
#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::makePdf;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

// The item code stands between "_" and the extension.
const QByteArray itemCodeTemplate = "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"0\" pnfrom=\"_\" pnto=\".\"";
// The names sent through this template, SPR_1-2.pdf and AUT_8-9.pdf, begin with the filename_text
// of a project in Projects.XML, and the errors they expect depend on the pages of that project.
const QByteArray projectTemplate =
    "extension=\"*.PDF\" pcfrom=\"0\" pcto=\"2\" nopccheck=\"0\" pnall=\"0\" pnfrom=\"_\" pnto=\".\"";

// The extra text goes in as raw XML attributes, so it must not repeat an attribute already written
// here. The flows use 0, 1 and 2 for the three engines, and 3 for a number no engine has.
QByteArray splitAction(int splitter, const QByteArray& extra = {}) {
  return "<action type=\"SplitFile\" destinationfolderid=\"1\" pageseparator=\"-\" replacepagenumber=\"1\" splitter=\"" +
         QByteArray::number(splitter) + "\" " + extra + "/>";
}

const CheckCase internalFlow{"Internal", itemCodeTemplate, "", splitAction(0), {}};
const CheckCase acrobatFlow{"Acrobat", itemCodeTemplate, "", splitAction(1), {}};
const CheckCase toolkitFlow{"Toolkit", itemCodeTemplate, "", splitAction(2), {}};
// The page number belongs before the text XYZ. The name plain_1.pdf has no such text, which is why
// Error 103 is expected for it.
const CheckCase insertFlow{"Insert", itemCodeTemplate, "",
                           "<action type=\"SplitFile\" destinationfolderid=\"1\" replacepagenumber=\"0\" pnto=\"XYZ\"/>",
                           {}};
const CheckCase projectFlow{"Project", projectTemplate, "nopccheck=\"0\"", splitAction(0, "multipageall=\"0\""), {}};

// The guide's template: the whole name is the item code.
const CheckCase wholeNameFlow{"Whole", "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"1\"", "", splitAction(0), {}};

// This flow and the next differ only in renamesingle. With 0, the one-page one_7.pdf keeps its
// name, and with 1, solo_7.pdf becomes solo_0007.pdf.
const CheckCase singleFlow{"Single", itemCodeTemplate, "", splitAction(0, "renamesingle=\"0\""), {}};
const CheckCase renameFlow{"Rename", itemCodeTemplate, "", splitAction(0, "renamesingle=\"1\""), {}};
const CheckCase unknownEngineFlow{"Unknown", itemCodeTemplate, "", splitAction(3), {}};
// With overwrite off, a page whose target name is already taken stops the whole split, not just
// that page.
const CheckCase keepFlow{"Keep", itemCodeTemplate, "", splitAction(0, "overwrite=\"0\""), {}};

// Spring has no pages; Autumn has pages 1 to 8.
const QByteArray projects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\"/>\n"
    " <PROJECT name=\"Autumn\" filename_text=\"AUT\" id=\"12\" project_group_id=\"7\"/>\n"
    " <PAGE pagefrom=\"1\" pageto=\"8\"/>\n"
    "</Quorvane>\n";

// Runs one real service process per test inside a temporary program folder. A test calls start
// with its flows, drops files into their hot folders, then polls the out and fail folders and the
// user log, since the service works on its own time. The call to start has to come first because
// it makes the staging and hot folders that drop and encryptedPdf write to. Each flow name doubles
// as a folder name, so flow Internal reads from in-Internal.
class SplitService : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return home_.file(name); }
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }

  // Folders, projects and settings are all in place before the process is created, so it finds a
  // complete setup at its first look.
  void start(const std::vector<const CheckCase*>& cases) {
    for (const char* folder : {"out", "notify", "fail", "TEMP", "staging"}) QDir().mkpath(path(QLatin1String(folder)));
    for (const CheckCase* c : cases) QDir().mkpath(path(QStringLiteral("in-") + QLatin1String(c->flow)));
    testsupport::writeFile(path(QStringLiteral("Projects.XML")), projects);
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")),
                           actiontest::checkSettingsFile(home_.path(), cases, "itemcodeunique=\"0\""));
    vandrel_ = std::make_unique<VandrelProcess>(home_.path(), serviceArguments);
  }
  // There is no process if start never ran or if killWhileWriting has already ended it and reset
  // the pointer. Otherwise the exit code must be 0, so tests that use the fixture also check an
  // orderly stop.
  void TearDown() override {
    if (!vandrel_) return;
    vandrel_->terminate();
    EXPECT_EQ(vandrel_->waitForExit(), 0);
  }
  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const char* flow, const QString& name, const QByteArray& content) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    testsupport::writeFile(staged, content);
    // A failed ASSERT_TRUE returns from drop alone. The calling test runs on with the failure
    // recorded.
    ASSERT_TRUE(QFile::rename(staged, path(QStringLiteral("in-%1/%2").arg(QLatin1String(flow), name))));
  }
  // Makes a four-page PDF that cannot be opened without a password and returns its path in
  // staging, outside the hot folders. The plain copy is removed and the locked one stays for the
  // caller to read.
  QString encryptedPdf() const {
    const QString plain = path(QStringLiteral("staging/plain.pdf"));
    const QString locked = path(QStringLiteral("staging/locked.pdf"));
    testsupport::writeFile(plain, makePdf(4));
    pdf::encryptFile(plain, locked, pdf::Encryption{"secret", "owner", {}});
    QFile::remove(plain);
    return locked;
  }

  // Members are destroyed in reverse order, so the process object goes before the folder the
  // process works in.
  testsupport::ProgramFolder home_;
  std::unique_ptr<VandrelProcess> vandrel_;
};

// The same four pages go through three engines, and each must give the same names and content. The
// flow name is part of the file name, which keeps the results apart in the shared out folder.
TEST_F(SplitService, EveryEngineSplitsAnItemCodeRangeIntoCheckedPages) {
  start({&internalFlow, &acrobatFlow, &toolkitFlow});
  const QByteArray fourPages = makePdf(4);
  for (const char* flow : {"Internal", "Acrobat", "Toolkit"}) {
    drop(flow, QStringLiteral("%1_12-15.pdf").arg(QLatin1String(flow)), fourPages);
  }
  QStringList expected;
  // The flows stand in alphabetical order here, unlike in the loop above, because the list is
  // compared with the folder listing as a whole.
  for (const char* flow : {"Acrobat", "Internal", "Toolkit"}) {
    for (int page = 12; page <= 15; ++page) expected << QStringLiteral("%1_00%2.pdf").arg(QLatin1String(flow)).arg(page);
  }
  // Waiting for equality rather than for a count means that a missing, surplus or wrongly named
  // file keeps the wait going until it fails, and the message then shows the folder and the log.
  ASSERT_TRUE(eventually([&] { return filesIn(path(QStringLiteral("out"))) == expected; }))
      << filesIn(path(QStringLiteral("out"))).join(u' ').toStdString() << "\n" << userLog().toStdString();
  for (const QString& name : expected) {
    const QString file = path(QStringLiteral("out/") + name);
    EXPECT_EQ(testsupport::qpdfCheckFailure(file), QString()) << name.toStdString();
    // The last six characters of Internal_0012.pdf are 12.pdf, so the two taken are 12, and 12 -
    // 11 gives page 1 of the source. Number 15 gives page 4 in the same way.
    const int page = name.mid(name.size() - 6, 2).toInt() - 11;
    EXPECT_EQ(testsupport::pdfPageText(file, 1), QStringLiteral("Page %1").arg(page)) << name.toStdString();
    EXPECT_EQ(pdf::PdfDocument::open(file).pageCount(), 1);
  }
  // The split file is gone from work; nothing failed.
  EXPECT_TRUE(eventually([&] { return filesIn(path(QStringLiteral("TEMP"))).isEmpty(); }));
  EXPECT_TRUE(filesIn(path(QStringLiteral("fail"))).isEmpty());
}

// Splitting must not drop the owner's restrictions: a page taken out of a PDF that denies printing
// has to deny it too.
TEST_F(SplitService, PagesOfAPdfWhoseOwnerDeniesPrintingCannotBePrintedEither) {
  start({&internalFlow});
  const QString plain = path(QStringLiteral("staging/plain.pdf"));
  const QString restricted = path(QStringLiteral("staging/restricted_1-2.pdf"));
  testsupport::writeFile(plain, makePdf(2));
  // qpdf makes the restricted copy, so the input does not depend on the program's own PDF writer.
  // It is written to staging and reaches the hot folder by a rename, as in drop.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"),
                                    {"--encrypt", "", "owner", "256", "--print=none", "--", plain, restricted})
                .exitCode,
            0);
  ASSERT_TRUE(QFile::rename(restricted, path(QStringLiteral("in-Internal/restricted_1-2.pdf"))));
  const QStringList expected{"restricted_0001.pdf", "restricted_0002.pdf"};
  ASSERT_TRUE(eventually([&] { return filesIn(path(QStringLiteral("out"))) == expected; }))
      << filesIn(path(QStringLiteral("out"))).join(u' ').toStdString() << "\n" << userLog().toStdString();
  for (const QString& name : expected) {
    // The restriction is read back from each page file with qpdf as well, so an output page
    // without encryption would fail here.
    const auto shown = testsupport::runProgram(QStringLiteral("qpdf"), {"--show-encryption", path("out/" + name)});
    EXPECT_TRUE(shown.output.contains("print low resolution: not allowed")) << shown.output.toStdString();
  }
}

// In the first flow the item code is all of job_1-3.pdf, and the range is found around the dash.
// In the second it is just 2-4, cut out between the underscore and the dot, so the dash in my-job
// plays no part.
TEST_F(SplitService, TheRangeIsReadBesideItsSeparatorWhereverTheItemCodeStarts) {
  start({&wholeNameFlow, &internalFlow});
  drop("Whole", QStringLiteral("job_1-3.pdf"), makePdf(3));
  drop("Internal", QStringLiteral("my-job_2-4.pdf"), makePdf(3));
  // The whole name gives way to each page number.
  const QStringList expected{"0001", "0002", "0003", "my-job_0002.pdf", "my-job_0003.pdf", "my-job_0004.pdf"};
  ASSERT_TRUE(eventually([&] { return filesIn(path(QStringLiteral("out"))) == expected; }))
      << filesIn(path(QStringLiteral("out"))).join(u' ').toStdString() << "\n" << userLog().toStdString();
  EXPECT_EQ(testsupport::pdfPageText(path(QStringLiteral("out/0003")), 1), QStringLiteral("Page 3"));
  // File numbers come from the range and content from the position in the source: the range 2-4
  // starts at 2, so my-job_0002.pdf holds the source's first page.
  EXPECT_EQ(testsupport::pdfPageText(path(QStringLiteral("out/my-job_0002.pdf")), 1), QStringLiteral("Page 1"));
  EXPECT_TRUE(filesIn(path(QStringLiteral("fail"))).isEmpty());
}

// One file that must be refused. The content is a function so that it can be made inside the
// running test, after start has created the staging folder that encryptedPdf needs. The message is
// the text that follows "because:" in the user log.
struct Refused {
  const char* flow;
  const char* name;
  std::function<QByteArray()> content;
  const char* message;
};

// All the bad files are dropped together, so each must be refused on its own account without
// holding up the others.
TEST_F(SplitService, RefusedFilesGoWholeToTheFailFolderWithTheirErrors) {
  start({&internalFlow, &insertFlow, &projectFlow});
  const QByteArray four = makePdf(4);
  // Some cases turn on numbers. The range 12-15 names four pages for a PDF of three, 8-9 runs past
  // Autumn's last page 8, and 15-12 runs backward. SPR_1-2.pdf has two pages while Spring has
  // none.
  const std::vector<Refused> cases{
      {"Internal", "cut_1-4.pdf", [&] { return four.left(four.size() / 3); },
       "Error 100: PDF file is probably corrupt could not open the pdf file"},
      {"Internal", "text_1-4.pdf", [] { return QByteArray("not a PDF at all\n"); },
       "Error 100: PDF file is probably corrupt could not open the pdf file"},
      {"Internal", "locked_1-4.pdf", [this] { return testsupport::readFile(encryptedPdf()); },
       "Error 100: PDF file needs a password, could not open the pdf file"},
      {"Internal", "none_1-2.pdf", [] { return makePdf(0); },
       "Error 101: Could not read number of pages in pdf"},
      {"Project", "SPR_1-2.pdf", [] { return makePdf(2); },
       "Error 102: Only singlepage PDF files are allowed in projects without any pages"},
      {"Insert", "plain_1.pdf", [] { return makePdf(2); }, "Error 103: Could not insert page number"},
      {"Internal", "few_12-15.pdf", [] { return makePdf(3); },
       "Error 104: PDF file contains 3 pages and cannot be split to more pages, pagetext : 12-15"},
      {"Project", "AUT_8-9.pdf", [] { return makePdf(2); },
       "Error 105: page number 9 is not valid in this project"},
      {"Internal", "back_15-12.pdf", [] { return makePdf(4); },
       "Error 108: (itemcode 15-12) Page number before separator (15) cannot be greater than number after separator "
       "(12) and only positive numbers are allowed"},
      // One page named for a PDF of several: the file is the only copy of its pages.
      {"Internal", "one_5-5.pdf", [] { return makePdf(3); },
       "PDF file contains 3 pages but the page text 5-5 names only one page"},
  };
  // The dropped bytes are kept by name, so the file in the fail folder is compared with exactly
  // what went in and the content is not made a second time.
  std::map<QString, QByteArray> dropped;
  for (const auto& c : cases) {
    const QString name = QLatin1String(c.name);
    dropped[name] = c.content();
    drop(c.flow, name, dropped[name]);
  }
  // Only the number of files is awaited. Names and bytes are checked one by one below, which gives
  // a message for the file at fault.
  const auto failed = [&] { return filesIn(path(QStringLiteral("fail"))).size() == qsizetype(cases.size()); };
  ASSERT_TRUE(eventually(failed)) << filesIn(path(QStringLiteral("fail"))).join(u' ').toStdString() << "\n"
                                  << userLog().toStdString();
  for (const auto& c : cases) {
    const QString name = QLatin1String(c.name);
    EXPECT_EQ(testsupport::readFile(path(QStringLiteral("fail/") + name)), dropped[name]) << c.name;
    // The log line reports the move, so it follows the file's arrival.
    const QString line = QStringLiteral("%1 because:%2").arg(name, QLatin1String(c.message));
    EXPECT_TRUE(eventually([&] { return userLog().contains(line); })) << c.name;
  }
  // No refused split may leave a page behind, not even few_12-15.pdf, where three of the four
  // numbers had a page.
  EXPECT_TRUE(filesIn(path(QStringLiteral("out"))).isEmpty());
}

TEST_F(SplitService, SinglePagesMoveAndEngineOrTargetFailuresStopTheSplitBeforeAnyPage) {
  // The faults are set only around start, so that the service can inherit them while processes
  // started later by this test program do not. They belong to the Toolkit and Acrobat flows, whose
  // engines must report that they cannot be used.
  qputenv("VANDREL_STANDIN_FAULTS", "activepdf.load,acrobat.create");
  start({&singleFlow, &renameFlow, &keepFlow, &toolkitFlow, &acrobatFlow, &unknownEngineFlow});
  qunsetenv("VANDREL_STANDIN_FAULTS");
  // The split of keep_1-2.pdf would write keep_0001.pdf and keep_0002.pdf. Only the second name is
  // taken, so the absence of keep_0001.pdf from the delivered list shows that targets are checked
  // before the first page is written.
  testsupport::writeFile(path(QStringLiteral("out/keep_0002.pdf")), "older");
  const QByteArray one = makePdf(1);
  drop("Single", QStringLiteral("one_7.pdf"), one);
  drop("Rename", QStringLiteral("solo_7.pdf"), one);
  drop("Keep", QStringLiteral("keep_1-2.pdf"), makePdf(2));
  drop("Toolkit", QStringLiteral("tool_1-2.pdf"), makePdf(2));
  drop("Acrobat", QStringLiteral("acro_1-2.pdf"), makePdf(2));
  drop("Unknown", QStringLiteral("odd_1-2.pdf"), makePdf(2));
  const QStringList delivered{"keep_0002.pdf", "one_7.pdf", "solo_0007.pdf"};
  const QStringList failed{"acro_1-2.pdf", "keep_1-2.pdf", "odd_1-2.pdf", "tool_1-2.pdf"};
  // Both folders are tested in one condition because the six files finish in no fixed order.
  ASSERT_TRUE(eventually([&] {
    return filesIn(path(QStringLiteral("out"))) == delivered && filesIn(path(QStringLiteral("fail"))) == failed;
  })) << userLog().toStdString();
  // A single page that keeps its name is delivered byte for byte, not written anew.
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("out/one_7.pdf"))), one);
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("out/keep_0002.pdf"))), "older");
  // The log lines report the moves, so they may follow the files' arrival.
  const QStringList lines{
      QStringLiteral("keep_1-2.pdf because:Error 20: Could not write file because target file exist and overwrite is "
                     "false"),
      QStringLiteral("tool_1-2.pdf because:ActivePDF splitter not loaded please select a diffent splitter in split "
                     "action"),
      QStringLiteral("acro_1-2.pdf because:Could initialize Acrobat interface Class not registered"),
      QStringLiteral("odd_1-2.pdf because:Splitter method not supported")};
  for (const QString& line : lines) {
    EXPECT_TRUE(eventually([&] { return userLog().contains(line); })) << line.toStdString() << "\n"
                                                                      << userLog().toStdString();
  }
}

// One way of splitting to put through the kills. Both texts with %1 take a page number: the trace
// line tells when to kill, and the page name gives the files to expect. The name "convert" also
// selects three-digit numbers.
struct KilledSplit {
  const char* name;
  QByteArray action;    // splits into folder 5, the hot folder of the pages
  const char* writing;  // the trace line of a page being written, by number
  const char* pageName; // the name of a page, by number
};

// The service is killed (SIGKILL) while it writes the pages of a split into
// a hot folder whose flow moves them on, several times, then runs to the
// end: every page arrives exactly once (a second copy would take a versioned
// name), nothing stays hidden, and the user log names no file put back.
class KilledSplitService : public SplitService {
 protected:
  // Needs a fixture that has not been started, since it calls start itself, and leaves no process
  // behind when it runs to its end.
  void killWhileWriting(const KilledSplit& kind);
};

void KilledSplitService::killWhileWriting(const KilledSplit& kind) {
  const CheckCase split{"Split", itemCodeTemplate, "", kind.action, {}};
  // The second flow moves pages on to the out folder while the split is still going, so a kill can
  // catch a page half written, waiting in in-Pages or on its way out. Its overwrite mode 5 keeps a
  // second copy under another name, which makes duplicates visible.
  const CheckCase pages{"Pages", actiontest::noProjectCode, "",
                        "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" overwrite=\"5\"/>", {}};
  constexpr int pageCount = 150;
  start({&split, &pages});
  drop("Split", QStringLiteral("doc_1-%1.pdf").arg(pageCount), makePdf(pageCount));
  const auto trace = [&] { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("debugLog.txt")))); };
  // Each kill falls while pages are written: the split of this run has begun.
  // VANDREL_SPLIT_KILLS sets how many (4 unless set; the acceptance run takes 15).
  const int kills = std::clamp(qEnvironmentVariableIntValue("VANDREL_SPLIT_KILLS"), 0, 30);
  // An unset, unreadable or negative value ends up as 0 and gives the default of 4. Larger values
  // are capped at 30.
  const int killCount = kills > 0 ? kills : 4;
  for (int kill = 0; kill < killCount; ++kill) {
    // The kills are spread over the split. With 4 kills the step is 130 / 4 = 32, so they wait for
    // pages 10, 42, 74 and 106; with 15 the step is 8 and the last is page 122.
    const QString writing = QString::fromLatin1(kind.writing).arg(10 + (pageCount - 20) / killCount * kill);
    // The trace may still hold this line from an earlier run. Only a rise in the count shows that
    // the present run is writing the page.
    const qsizetype before = trace().count(writing);
    ASSERT_TRUE(eventually([&] { return trace().count(writing) > before; }, 60'000)) << kill;
    vandrel_->kill();
    // The old process must be gone before the next one starts on the same folder. Its exit code is
    // not checked, as it was killed.
    vandrel_->waitForExit();
    vandrel_ = std::make_unique<VandrelProcess>(home_.path(), serviceArguments);
  }
  // The name is a const char*, so it is compared through std::string; comparing the pointers would
  // not compare the text.
  const bool convertNames = kind.name == std::string("convert");
  QStringList expected;
  for (int page = 1; page <= pageCount; ++page) {
    // Page 7 becomes doc_0007.pdf for the action and doc_1-150_007.pdf for the conversion.
    expected << QString::fromLatin1(kind.pageName).arg(page, convertNames ? 3 : 4, 10, QLatin1Char('0'));
  }
  expected.sort();
  const auto settled = [&] {
    // The count is tested with >= so that duplicates also end the wait, and the comparison below
    // then shows their names. The work and hot folders must be empty too, or a late copy could
    // still arrive.
    return filesIn(path(QStringLiteral("out"))).size() >= pageCount && filesIn(path(QStringLiteral("TEMP"))).isEmpty() &&
           filesIn(path(QStringLiteral("in-Pages"))).isEmpty() && filesIn(path(QStringLiteral("in-Split"))).isEmpty();
  };
  ASSERT_TRUE(eventually(settled, 120'000))
      << filesIn(path(QStringLiteral("out"))).size() << " " << filesIn(path(QStringLiteral("TEMP"))).join(u' ').toStdString()
      << " " << filesIn(path(QStringLiteral("in-Pages"))).join(u' ').toStdString() << " "
      << filesIn(path(QStringLiteral("in-Split"))).join(u' ').toStdString() << "\n" << userLog().toStdString();
  EXPECT_EQ(filesIn(path(QStringLiteral("out"))).join(u' ').toStdString(), expected.join(u' ').toStdString());
  for (const int page : {1, pageCount / 2, pageCount}) {
    // Zero padding makes text order equal page order, so after the sort entry page - 1 is the file
    // of that page.
    const QString name = path(QStringLiteral("out/") + expected[page - 1]);
    EXPECT_EQ(testsupport::pdfPageText(name, 1), QStringLiteral("Page %1").arg(page));
  }
  EXPECT_TRUE(filesIn(path(QStringLiteral("fail"))).isEmpty());
  // Judged once the service has ended: a running one may be rewriting its journal.
  vandrel_->terminate();
  EXPECT_EQ(vandrel_->waitForExit(), 0);
  // With the pointer cleared, TearDown does not try to stop the process a second time.
  vandrel_.reset();
  const QStringList hidden = testsupport::hiddenTemporaryFilesBelow(home_.path());
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
  // One summary line per start, the names in the trace.
  EXPECT_FALSE(userLog().contains(QStringLiteral("put back as"))) << userLog().toStdString();
}

TEST_F(KilledSplitService, PagesOfTheSplitActionArriveExactlyOnceAcrossHardKills) {
  // The trace texts end with a line break so that waiting for page 10 is not satisfied by page 100
  // or 106.
  killWhileWriting({"action",
                    "<action type=\"SplitFile\" destinationfolderid=\"5\" pageseparator=\"-\" replacepagenumber=\"1\" "
                    "splitter=\"0\" overwrite=\"5\"/>",
                    "splitting page %1\n", "doc_%1.pdf"});
}

TEST_F(KilledSplitService, PagesOfTheSplitPdfConversionArriveExactlyOnceAcrossHardKills) {
  killWhileWriting({"convert", "<action type=\"Convert\" converttype=\"4\" splittype=\"0\" destinationfolderid=\"5\"/>",
                    "AConvert::splitToPDF page %1\n", "doc_1-150_%1.pdf"});
}

}  // namespace
