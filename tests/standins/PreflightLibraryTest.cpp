// The preflight stand-in: its rule files, the outcomes its checks give on
// real PDFs, the report it writes, a stop through the progress callback, and
// the codes of its failures.
#include "standins/PreflightLibrary.h"

#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform::standin;

namespace {

struct RuleCase {
  const char* name;
  QByteArray text;
  QString error;  // empty: the text is a rule file
};

class PreflightRulesCase : public ::testing::TestWithParam<RuleCase> {};

// A rule text either gives rules and leaves the error empty, or gives no rules and an error; the
// two are never mixed.
TEST_P(PreflightRulesCase, ParsesOrRefusesWithTheLine) {
  QString error;
  const auto rules = parsePreflightRules(GetParam().text, &error);
  EXPECT_EQ(rules.has_value(), GetParam().error.isEmpty());
  EXPECT_EQ(error, GetParam().error);
}

// Most refusals sit just past a boundary. 99999999999 does not fit in 32 bits, 3600001 is one
// millisecond more than an hour, and 65537 hash signs would be a harmless comment but for their
// size. The binary case passes its length of 6 explicitly, since otherwise the array would end
// before the zero byte. The names become part of the test names, so they must be unique and hold
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Texts, PreflightRulesCase,
    ::testing::Values(
        RuleCase{"Empty", "", {}},
        RuleCase{"Every", "# all\r\nmaxpages 3 warning\n  embeddedfonts  \nnorgb error\nfail open 2500\nsleep 10 # ms\n", {}},
        RuleCase{"UnknownWord", "maxpages 3\nnorgb\nshout\n", QStringLiteral("line 3: not a rule: shout")},
        RuleCase{"NegativeNumber", "sleep -1", QStringLiteral("line 1: not a rule: sleep -1")},
        RuleCase{"HugeNumber", "maxpages 99999999999", QStringLiteral("line 1: not a rule: maxpages 99999999999")},
        RuleCase{"LongSleep", "sleep 3600001", QStringLiteral("line 1: not a rule: sleep 3600001")},
        RuleCase{"UnknownStep", "fail nowhere 3", QStringLiteral("line 1: not a rule: fail nowhere 3")},
        RuleCase{"CodeZero", "fail open 0", QStringLiteral("line 1: not a rule: fail open 0")},
        RuleCase{"ExtraWord", "norgb warning twice", QStringLiteral("line 1: not a rule: norgb warning twice")},
        RuleCase{"Binary", QByteArray("norgb\0", 6), QStringLiteral("the file is not text")},
        RuleCase{"TooLarge", QByteArray(64 * 1024 + 1, '#'), QStringLiteral("the file is larger than 64 KiB")}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(PreflightRules, MergingKeepsTheStrongerSeverityAndTheFirstFailure) {
  auto rules = *parsePreflightRules("embeddedfonts warning\nfail open 2500\nsleep 5\n", nullptr);
  // Each rule has its own way of merging. A bare "embeddedfonts" means error and so replaces the
  // warning, norgb is taken over because the first set lacks it, the open failure stays 2500
  // rather than 2600, the sleep stays 5 rather than 3, and the page limit is added to an empty
  // list.
  rules.merge(*parsePreflightRules("embeddedfonts\nnorgb warning\nfail open 2600\nsleep 3\nmaxpages 1\n", nullptr));
  EXPECT_EQ(rules.embeddedFonts, PreflightSeverity::error);
  EXPECT_EQ(rules.noRgb, PreflightSeverity::warning);
  EXPECT_EQ(rules.failures.at(PreflightStep::open), 2500u);
  EXPECT_EQ(rules.sleepMs, 5u);
  EXPECT_EQ(rules.pageLimits.size(), 1u);
}

// A library started on a server folder of the test's own.
class PreflightLibraryTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a started
  // library.
  void SetUp() override {
    EPL_InitRecord init;
    init.identity = &identity;
    init.serverFolder = dir.path();
    ASSERT_EQ(library.EPL_Initialize(init), eplOk);
  }
  // Names are reused, so a second run in one test overwrites the rules and the PDF of the first.
  // The report shows these same file names.
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  // Configures the rules, opens `pdf` and processes it; the codes of the
  // steps up to the first that fails.
  EPL_Result run(const QByteArray& rules, const QByteArray& pdf) {
    EPL_Result code = library.EPL_CreateConfiguration(&configuration);
    // The rule file is written only if the step before succeeded, and the PDF further down
    // likewise.
    if (code == eplOk) code = library.EPL_SetFilePathToSetting(configuration, eplProfileSetting,
                                                              EPL_Text::of(write(QStringLiteral("p.ppp"), rules)));
    if (code == eplOk) code = library.EPL_SetAsCurrentConfiguration(configuration);
    if (code == eplOk) code = library.EPL_CreatePdfHandle(EPL_Text::of(write(QStringLiteral("in.pdf"), pdf)), &document);
    // Any code but eplOk ends the run here, warnings included, and the report handle then keeps
    // its earlier value.
    if (code != eplOk) return code;
    EPL_ProcessRecord process;
    // The record takes the addresses of the handles: the document is read through its pointer, and
    // the new report's handle comes back through the other.
    process.document = &document;
    process.report = &report;
    return library.EPL_Process(process);
  }
  EPL_ReportStats stats() {
    EPL_ReportStats s;
    s.report = &report;
    // EXPECT is used because ASSERT needs a function that returns nothing. Tests that want a
    // failing code call the library directly.
    EXPECT_EQ(library.EPL_GetReportStatsForReport(s), eplOk);
    return s;
  }

  // The folder is declared before the library, so it is removed only after the library has been
  // destroyed.
  QTemporaryDir dir;
  const EPL_AppIdentity identity;
  PreflightLibrary library;
  // Zero stands for no handle, which lets a test see that no report was made.
  EPL_Handle configuration = 0, document = 0, report = 0;
};

TEST_F(PreflightLibraryTest, ChecksGiveErrorsAndWarningsAndTheReportListsThem) {
  // A limit of 0 is exceeded by the fixture's single page, which gives the page-limit warning.
  ASSERT_EQ(run("maxpages 0 warning\nembeddedfonts\nnorgb warning\n", testsupport::makeResourcePdf()), eplOk);
  const EPL_ReportStats s = stats();
  EXPECT_EQ(s.errors, 2u);    // Helvetica and Courier
  EXPECT_EQ(s.warnings, 4u);  // the page limit and three RGB images
  const QString path = dir.filePath(QStringLiteral("report.pdf"));
  ASSERT_EQ(library.EPL_SaveReport(report, EPL_Text::of(path)), eplOk);
  EXPECT_EQ(testsupport::qpdfCheckFailure(path), QString());
  const QString text = testsupport::pdfPageText(path, 1);
  for (const char* line : {"Document: in.pdf", "Checked with: p.ppp", "Errors: 2, warnings: 4",
                           "Error: Font Helvetica (page 1) is not embedded",
                           "Warning: Image Rgb (page 1) uses the RGB colour space DeviceRGB",
                           "Warning: The document has 1 pages, more than 0"}) {
    EXPECT_TRUE(text.contains(QLatin1String(line))) << line << "\n" << text.toStdString();
  }
  const QString saved = dir.filePath(QStringLiteral("out.pdf"));
  ASSERT_EQ(library.EPL_SavePdf(document, EPL_Text::of(saved)), eplOk);
  EXPECT_EQ(testsupport::qpdfCheckFailure(saved), QString());
  EXPECT_EQ(library.EPL_DeleteReportHandle(report), eplOk);
  EXPECT_EQ(library.EPL_DeletePdfHandle(document), eplOk);
  // A deleted handle is forgotten, so deleting it twice gives a code instead of touching the
  // document again.
  EXPECT_EQ(library.EPL_DeletePdfHandle(document), eplUnknownHandle);
}

TEST_F(PreflightLibraryTest, AFontIsOneFindingHoweverManyPagesAndObjectsCarryIt) {
  // Every page shares one of two dictionaries of 40 fonts; in the second
  // file each page has a font object of its own named Again.
  ASSERT_EQ(run("embeddedfonts\n", testsupport::makeSharedFontsPdf(60, 40)), eplOk);
  // Two dictionaries of 40 fonts make 80 findings; counting by page would give 60 times 40, or
  // 2400.
  EXPECT_EQ(stats().errors, 80u);
  QList<testsupport::PdfPage> pages(2);
  for (testsupport::PdfPage& page : pages) page.resources = "/Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Again >> >>";
  ASSERT_EQ(run("embeddedfonts\n", testsupport::makePdf(pages)), eplOk);
  // The two font objects share the name Again, so findings are told apart by font name and not by
  // object.
  EXPECT_EQ(stats().errors, 1u);
}

TEST_F(PreflightLibraryTest, ACleanFileHasNeitherErrorsNorWarnings) {
  // Three pages against a limit of 3 give no finding, since only more pages than the limit count.
  ASSERT_EQ(run("maxpages 3\nnorgb\n", testsupport::makePdf(3)), eplOk);
  EXPECT_EQ(stats().errors, 0u);
  EXPECT_EQ(stats().warnings, 0u);
}

TEST_F(PreflightLibraryTest, AStopAskedByTheCallbackEndsProcessingAtOnce) {
  int calls = 0;
  EPL_ProgressRecord progress;
  // The first two calls return 0 and let the work go on; the third returns 1, which asks for the
  // stop. The count staying at 3 shows that the callback is not called again afterwards.
  progress.callback = [&calls](double) { return ++calls >= 3 ? 1 : 0; };
  ASSERT_EQ(library.EPL_RegisterProgressCallback(progress), eplOk);
  QElapsedTimer timer;
  timer.start();
  // The rule asks for ten minutes of sleep, so returning within one minute shows that the stop
  // cuts the sleep short instead of waiting for its end.
  EXPECT_EQ(run("sleep 600000\n", testsupport::makePdf(1)), eplStopped);
  EXPECT_LT(timer.elapsed(), 60'000);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(report, 0u);
}

TEST_F(PreflightLibraryTest, TheProfileForcesAFailureAtEachStep) {
  EXPECT_EQ(run("fail open 2500\n", testsupport::makePdf(1)), 2500u);
  EXPECT_EQ(run("fail process 2600\n", testsupport::makePdf(1)), 2600u);
  // Failures set for later steps do not disturb opening and processing, so the run succeeds and
  // leaves valid handles for the three calls below.
  ASSERT_EQ(run("fail stats 1500\nfail report 2700\nfail save 2800\n", testsupport::makePdf(1)), eplOk);
  EPL_ReportStats s;
  s.report = &report;
  EXPECT_EQ(library.EPL_GetReportStatsForReport(s), 1500u);
  EXPECT_EQ(library.EPL_SaveReport(report, EPL_Text::of(dir.filePath(QStringLiteral("r.pdf")))), 2700u);
  EXPECT_EQ(library.EPL_SavePdf(document, EPL_Text::of(dir.filePath(QStringLiteral("o.pdf")))), 2800u);
  EPL_Text text;
  // A forced code is handed back as it stands and has no text of its own.
  EXPECT_EQ(library.EPL_GetErrorString(2800, &text), eplNoErrorText);
}

TEST_F(PreflightLibraryTest, BadInputGetsItsCode) {
  EXPECT_EQ(run("maxpages 1\n", "not a PDF at all"), eplNotPdf);
  EXPECT_EQ(run("loud\n", testsupport::makePdf(1)), eplUnreadableRules);
  // The configuration handle left by the run above is used again here. The path exists, so it is
  // the setting's number that is refused.
  EXPECT_EQ(library.EPL_SetFilePathToSetting(configuration, 6002, EPL_Text::of(dir.path())), eplUnknownSetting);
  EXPECT_EQ(library.EPL_SetFilePathToSetting(configuration, eplProfileSetting, EPL_Text::of(dir.filePath(QStringLiteral("none")))),
            eplFileNotFound);
  EXPECT_EQ(library.EPL_SetAsCurrentConfiguration(9999), eplUnknownHandle);
  EXPECT_EQ(library.EPL_SavePdf(9999, EPL_Text::of(dir.filePath(QStringLiteral("x.pdf")))), eplUnknownHandle);
  // A damaged file is repaired with a warning.
  testsupport::PdfFixtureOptions broken;
  broken.brokenXref = true;
  // A repaired file gives a code of its own and not eplOk, so a caller that accepts only eplOk
  // would treat it as a failure.
  EXPECT_EQ(run("maxpages 1\n", testsupport::makePdf(1, broken)), eplRepaired);
  EPL_Text text;
  ASSERT_EQ(library.EPL_GetErrorString(eplNotPdf, &text), eplOk);
  EXPECT_EQ(text.text, QByteArray("The file is not a PDF document or is damaged beyond repair"));
  // The size is not the length of the text, which is much longer than 20 bytes.
  EXPECT_EQ(text.size, 20u);
  EXPECT_EQ(text.kind, 100002u);
  ASSERT_EQ(library.EPL_Finalize(), eplOk);
  // After EPL_Finalize even a call that needs no earlier handle is refused.
  EXPECT_EQ(library.EPL_CreateConfiguration(&configuration), eplNotInitialized);
}

TEST(PreflightLibrary, TheFaultSwitchFailsInitialisation) {
  // The variable holds for the whole process, so it must be removed again before other tests start
  // a library.
  qputenv("VANDREL_STANDIN_FAULTS", "pitstop.initialize");
  QTemporaryDir dir;
  const EPL_AppIdentity identity;
  EPL_InitRecord init;
  init.identity = &identity;
  init.serverFolder = dir.path();
  PreflightLibrary library;
  EXPECT_EQ(library.EPL_Initialize(init), eplInitializeFailed);
  qunsetenv("VANDREL_STANDIN_FAULTS");
  // The same object starts once the variable is gone, so the switch is looked up at each
  // initialisation and a failed start does not spoil the library for another try.
  EXPECT_EQ(library.EPL_Initialize(init), eplOk);
}

}  // namespace
