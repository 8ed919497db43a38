// The stand-ins of Distiller, Acrobat's save-as and the SWF renderer in the
// real program: PostScript becomes PDF, a PDF is saved in other formats
// (with the maximum-size retry), a Flash movie becomes a picture; crashes
// are retried once, hangs are ended on their time limit.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/SwfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>
#include <QtEndian>

#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

// The pattern accepts every file name, so the folder a file is dropped into decides its flow, not
// its extension.
const QByteArray anyFile = "extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"";

// Fault switches for the program started in its scope.
class Faults {
 public:
  // A child process gets its copy of the environment when it starts, so the variable has to be set
  // just that long. The destructor removes it, which keeps the faults out of programs started
  // later by the same test binary.
  explicit Faults(const char* list) { qputenv("VANDREL_STANDIN_FAULTS", list); }
  ~Faults() { qunsetenv("VANDREL_STANDIN_FAULTS"); }
};

// The attributes go into the XML as they are, so the caller passes them complete with their
// quotes. Every action built here names destination folder 1, so flows of one test share it and
// their output names must differ.
QByteArray convertAction(int type, const QByteArray& attributes) {
  return "<action type=\"Convert\" converttype=\"" + QByteArray::number(type) + "\" destinationfolderid=\"1\" " +
         attributes + "/>";
}

// A Distiller profile folder registered as the user's "PDF Settings".
void registerProfiles(const ServiceHome& home) {
  QDir().mkpath(home.path(QStringLiteral("profiles")));
  testsupport::writeFile(home.path(QStringLiteral("profiles/Standard.joboptions")),
                         "<<\n /CompatibilityLevel 1.4\n /EmbedAllFonts true\n>> setdistillerparams\n");
  // In registry notation "@" is the key's default value, here the profile folder with its trailing
  // slash. The tests write this before the program starts.
  testsupport::writeFile(home.path(QStringLiteral("registry.ini")),
                         "[HKEY_CURRENT_USER\\Software\\Adobe\\PDF Settings]\n@=" +
                             home.path(QStringLiteral("profiles/")).toUtf8() + "\n");
}

const QByteArray postScript =
    "%!PS-Adobe-3.0\n/Helvetica findfont 24 scalefont setfont\n72 720 moveto (Hello) show showpage\n";
// The blue rectangle fills the bounding box exactly, 100 x 50 points, the size that the PDF's
// MediaBox is later compared with.
const QByteArray eps =
    "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 50\n0 0 1 setrgbcolor 0 0 100 50 rectfill\nshowpage\n";

// A PNG opens with 8 signature bytes, then the IHDR chunk's length and type with 4 bytes each. The
// width therefore stands at byte 16 and the height at byte 20, both big-endian, and the input must
// hold at least 24 bytes.
std::pair<int, int> standinPngSize(const QByteArray& png) {
  const auto word = [&](int at) { return int(qFromBigEndian<quint32>(png.constData() + at)); };
  return {word(16), word(20)};
}

TEST(StandinService, DistillerTurnsPostScriptAndEpsIntoPdfsAndKeepsTheLogOfAFailedJob) {
  ServiceHome home;
  registerProfiles(home);
  // The profile's name in other case finds it.
  const CheckCase distill{"Distill", anyFile, "", convertAction(1, "filepath=\"standard\" savewarninglog=\"1\""), {}};
  home.writeSettings({&distill});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("page.ps"), postScript, "Distill");
  home.drop(QStringLiteral("logo.eps"), eps, "Distill");
  home.drop(QStringLiteral("bad.ps"), "%!PS\nthisisnotanoperator\nshowpage\n", "Distill");
  const QString out = home.path(QStringLiteral("out/"));
  // The five files are page.pdf and logo.pdf, a log for each of them, and bad.log, the only output
  // of the failed job.
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 5; }, 120'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const char* name : {"page.pdf", "logo.pdf"}) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + QLatin1String(name)), QString()) << name;
  }
  EXPECT_EQ(testsupport::pdfPageText(out + QStringLiteral("page.pdf"), 1).trimmed(), QStringLiteral("Hello"));
  // The EPS is cropped to its bounding box.
  EXPECT_TRUE(readFile(out + QStringLiteral("logo.pdf")).contains("/MediaBox [0 0 100 50]"));
  // With the warning log on, a good job leaves its log beside the PDF.
  EXPECT_TRUE(QFile::exists(out + QStringLiteral("page.log")));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("bad.pdf")));
  EXPECT_TRUE(readFile(out + QStringLiteral("bad.log")).contains("No PDF file produced"));
  EXPECT_TRUE(home.userLogShows(QStringLiteral("bad.ps because:Distiller could not create PDF")))
      << home.userLog().toStdString();
  // Only the source of the failed job may be here; the sources of the two good jobs must not turn
  // up.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("fail"))), QStringList{QStringLiteral("bad.ps")});
  ServiceHome::stop(vandrel);
}

TEST(StandinService, SaveAsWritesEachFormatAndLowersTheResolutionOfTooLargeImages) {
  ServiceHome home;
  // A4 at 300 dpi is 2479 x 3508 pixels: above 3000, so Acrobat is started
  // again at 300 x 3000 / 3508 = 256 dpi.
  const CheckCase png{"Png", anyFile, "", convertAction(9, "acrobatsaveastype=\"11\" dpi=\"300\" maxsize=\"3000\""), {}};
  // A Convert action consumes the file: one flow per row.
  struct Row {
    // One save-as format: the flow's name, the number passed as acrobatsaveastype, the files
    // expected in the destination and the bytes each of them begins with.
    const char* flow;
    int row;
    std::vector<const char*> outputs;
    QByteArray starts;
  };
  // The source has two pages. EPS and TIFF give one file per page with a _Page_n suffix, the other
  // formats a single file. "II*" is the start of a little-endian TIFF.
  const std::vector<Row> rows{
      {"Eps", 0, {"report_Page_1.eps", "report_Page_2.eps"}, "%!PS-Adobe-3.0 EPSF-3.0"},
      {"Html", 2, {"report.html"}, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">"},
      {"Ps", 4, {"report.ps"}, "%!PS-Adobe-3.0"},
      {"Text", 7, {"report.txt"}, ""},
      {"Tiff", 12, {"report_Page_1.tif", "report_Page_2.tif"}, "II*"},
      {"Pdf", 13, {"report.pdf"}, "%PDF-"},
  };
  std::vector<CheckCase> cases;
  for (const Row& r : rows) {
    // At 72 dpi an A4 page is about 595 x 842 pixels, far below 5000, so these flows stay clear of
    // the size retry that the Png flow is there to show.
    cases.push_back({r.flow, anyFile, "", convertAction(9, "acrobatsaveastype=\"" + QByteArray::number(r.row) + "\" dpi=\"72\" maxsize=\"5000\""), {}});
  }
  // Spot colours: Acrobat opens the copy with the script that converts them.
  const CheckCase spot{"Spot", anyFile, "",
                       convertAction(9, "acrobatsaveastype=\"13\" convertaltspace=\"1\" dpi=\"72\" maxsize=\"5000\""), {}};
  std::vector<const CheckCase*> all{&png, &spot};
  // These pointers lead into the vector, so it must be complete by now: a later push_back could
  // move its elements and leave the pointers dangling.
  for (const CheckCase& c : cases) all.push_back(&c);
  home.writeSettings(all);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("big.pdf"), testsupport::makePdf(1), "Png");
  testsupport::PdfFixtureOptions spotColour;
  // In a PDF name #20 stands for a space and #2F for a slash. Both have to be escaped, since
  // either one written plainly would end the name.
  spotColour.spotColour = "PANTONE#20185#2FC";
  home.drop(QStringLiteral("spot.pdf"), testsupport::makePdf(1, spotColour), "Spot");
  // Each flow has an input folder of its own, so the same file name can be dropped six times; the
  // outputs differ by extension.
  for (const Row& r : rows) home.drop(QStringLiteral("report.pdf"), testsupport::makePdf(2), r.flow);
  const QString out = home.path(QStringLiteral("out/"));
  // The rows give 2 + 1 + 1 + 1 + 2 + 1 = 8 files; big.png and spot.pdf make it 10.
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 10; }, 180'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  const auto [width, height] = standinPngSize(readFile(out + QStringLiteral("big.png")));
  EXPECT_LE(std::max(width, height), 3000);
  // Together the two bounds admit only 256 dpi: 3508 x 256 / 300 is about 2993 pixels, while 255
  // dpi gives about 2982 and 257 about 3005. The exact quotient is 256.6, so it has to be cut off;
  // rounding it would exceed the maximum again.
  EXPECT_GE(height, 2990);
  EXPECT_TRUE(home.trace().contains(QStringLiteral("changing acrobat dpi to 256 (2479 3508)"))) << home.trace().toStdString();
  EXPECT_TRUE(readFile(home.path(QStringLiteral("registry.ini"))).contains("iResolution=256"));
  for (const Row& r : rows) {
    for (const char* name : r.outputs) {
      EXPECT_TRUE(readFile(out + QLatin1String(name)).startsWith(r.starts)) << name;
      // Made by Ghostscript under the program's owner-only umask, delivered with the delivery mode.
      struct stat made {};
      ASSERT_EQ(::stat(QFile::encodeName(out + QLatin1String(name)).constData(), &made), 0) << name;
      // The mask removes the file type from st_mode but keeps the setuid, setgid and sticky bits,
      // so a stray one of those fails the comparison too.
      EXPECT_EQ(made.st_mode & 07777, mode_t(0644)) << name;
    }
  }
  EXPECT_TRUE(readFile(out + QStringLiteral("report.txt")).contains("Page 2"));
  EXPECT_TRUE(readFile(out + QStringLiteral("report.html")).contains("<P>Page 1</P>"));
  EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("report.pdf")), QString());
  EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("spot.pdf")), QString());
  EXPECT_TRUE(readFile(out + QStringLiteral("spot.pdf")).contains("startrun"));
  // The restart at a lower resolution must not count as a failure of big.pdf.
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

// One flow for each stand-in, with a file dropped into each, in a program
// started with fault switches.
class FaultyStandins : public ::testing::Test {
 protected:
  // Everything the program reads at its start is written first: profiles, registry and settings.
  // The files are dropped only once it has been launched. The root text carries the retry settings
  // of the crash test; the hang test passes none.
  void start(const char* faults, const QByteArray& root, int saveAsRow) {
    registerProfiles(home);
    const CheckCase distill{"Distill", anyFile, "", convertAction(1, "filepath=\"Standard\""), {}};
    const CheckCase saveAs{"SaveAs", anyFile, "",
                           convertAction(9, "acrobatsaveastype=\"" + QByteArray::number(saveAsRow) + "\""), {}};
    const CheckCase swf{"Swf", anyFile, "", convertAction(15, "renderto=\"2\""), {}};
    home.writeSettings({&distill, &saveAs, &swf}, root);
    {
      // The inner block ends as soon as the program is launched; it keeps its own copy of the
      // switches, and the test's environment is clean again before any file is dropped.
      const Faults switches(faults);
      vandrel.emplace(home.folder(), serviceArguments);
    }
    home.drop(QStringLiteral("page.ps"), postScript, "Distill");
    home.drop(QStringLiteral("doc.pdf"), testsupport::makePdf(1), "SaveAs");
    home.drop(QStringLiteral("movie.swf"), testsupport::makeSwf({{{1, 1, 5, 5, 0xFF0000}}}), "Swf");
  }
  // Each line is searched in the whole log, so the order in which the three flows report does not
  // matter. A missing line does not end the loop, so one run names all that are absent.
  void expectInUserLog(const QStringList& lines) const {
    for (const QString& line : lines) {
      EXPECT_TRUE(eventually([&] { return home.userLog().contains(line); }, 60'000))
          << line.toStdString() << home.userLog().toStdString();
    }
  }
  void TearDown() override {
    if (vandrel) ServiceHome::stop(*vandrel);
    EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  }

  ServiceHome home;
  // Optional because the launch has to happen inside the scope of the fault switches. Declared
  // after home, so it is destroyed first, while the folder it works in still exists.
  std::optional<VandrelProcess> vandrel;
};

TEST_F(FaultyStandins, ACrashingStandinIsRetriedOnceThenTheFileFailsWithItsText) {
  // Distiller's and the SWF renderer's crashes retry the file until the
  // retry path gives up (a minute); Acrobat's second crash fails it at once.
  start("distiller.crash,acrobat.crash,swf.crash", "retrytime=\"200\" minretries=\"1\" failtime=\"0\"", 7);
  // 2147549445 is 0x80010105 written as an unsigned decimal, the COM error whose text follows it
  // in the message.
  expectInUserLog({QStringLiteral("page.ps waits for its retry: Distiller crashed while processing file, "
                                  "error 2147549445 The server threw an exception."),
                   QStringLiteral("movie.swf waits for its retry: SWF dll crashed"),
                   QStringLiteral("doc.pdf because:Exception : The server threw an exception.")});
  // The other two files are still waiting for their retries at this point, so only the document
  // may be here.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("fail"))), QStringList{QStringLiteral("doc.pdf")});
  // Acrobat's first crash retried the file.
  EXPECT_EQ(home.trace().count(QStringLiteral("acrobatException acrobatSaveAs")), 2) << home.trace().toStdString();
}

TEST_F(FaultyStandins, HangingStandinsAreEndedOnTheirTimeLimit) {
  // Has to be in place before start() launches the program. The limit of one second keeps the test
  // short and returns as the number in the messages below.
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Settings]\nprogramtimelimit=1\n");
  start("distiller.hang,acrobat.hang,swf.hang", {}, 4);
  expectInUserLog({home.path(QStringLiteral("in-Distill/page.ps did not end within 1 seconds and was ended")),
                   home.path(QStringLiteral("in-SaveAs/doc.pdf did not end within 1 seconds and was ended")),
                   QStringLiteral("SWF recording for ") + home.path(QStringLiteral("in-Swf/movie.swf")) +
                       QStringLiteral(" did not end within 1 seconds and was ended")});
}

TEST(StandinService, AnAcrobatDialogFailsTheSaveWithItsText) {
  ServiceHome home;
  const CheckCase saveAs{"SaveAs", anyFile, "", convertAction(9, "acrobatsaveastype=\"7\""), {}};
  home.writeSettings({&saveAs});
  // The dialog's text travels in a variable of its own, so both it and the fault switch must be
  // set when the program is launched; it is removed by hand right after.
  qputenv("VANDREL_STANDIN_DIALOG", "This file is locked.");
  std::optional<VandrelProcess> vandrel;
  {
    const Faults faults("acrobat.dialog");
    vandrel.emplace(home.folder(), serviceArguments);
  }
  qunsetenv("VANDREL_STANDIN_DIALOG");
  home.drop(QStringLiteral("doc.pdf"), testsupport::makePdf(1), "SaveAs");
  // The message is the prefix, then the dialog's title "Adobe Acrobat", then the text set above.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("doc.pdf because:acrobat error :  Adobe Acrobat This file is locked.")))
      << home.userLog().toStdString();
  ServiceHome::stop(*vandrel);
}

TEST(StandinService, AFlashMovieBecomesAPictureOfTheChosenFrame) {
  ServiceHome home;
  // The delivered names show what renderto selects: 0 a PDF, 1 a JPEG, 2 a PNG and 4 a BMP.
  const CheckCase single{"Single", anyFile, "", convertAction(15, "renderto=\"2\" singleframedelay=\"500\""), {}};
  // 50 percent of a movie of four frames is its third frame.
  const CheckCase multi{"Multi", anyFile, "", convertAction(15, "renderto=\"4\" framepct=\"50\""), {}};
  const CheckCase last{"Last", anyFile, "", convertAction(15, "renderto=\"1\" framepct=\"100\" quality=\"60\""), {}};
  const CheckCase pdf{"Pdf", anyFile, "", convertAction(15, "renderto=\"0\""), {}};
  home.writeSettings({&single, &multi, &last, &pdf});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // Every frame is covered by one rectangle in a colour of its own, so a single pixel tells which
  // frame was rendered; the third is the red one.
  const std::vector<std::vector<testsupport::SwfRectangle>> frames{
      {{0, 0, 40, 30, 0x000000}}, {{0, 0, 40, 30, 0x111111}}, {{0, 0, 40, 30, 0xFF0000}}, {{0, 0, 40, 30, 0x00FF00}}};
  home.drop(QStringLiteral("still.swf"), testsupport::makeSwf({{{10, 5, 20, 15, 0xFF0000}}}), "Single");
  home.drop(QStringLiteral("anim.swf"), testsupport::makeSwf(frames, {40, 30, 12, 0x0000FF, true}), "Multi");
  home.drop(QStringLiteral("anim.swf"), testsupport::makeSwf(frames), "Last");
  home.drop(QStringLiteral("framed.swf"), testsupport::makeSwf({{{10, 5, 20, 15, 0xFF0000}}}), "Pdf");
  // Begins with the signature of a Flash file but holds no movie, so that opening it fails.
  home.drop(QStringLiteral("broken.swf"), "FWS\x08broken", "Single");
  const QString out = home.path(QStringLiteral("out/"));
  // The names themselves: a delivery's temporary name counts as a file too.
  const QStringList delivered{"anim.bmp", "anim.jpg", "framed.PDF", "still.png"};
  // Compares the whole list, so the order of the expected names matters as well as their spelling,
  // down to the capital extension of framed.PDF.
  ASSERT_TRUE(eventually([&] { return filesIn(out) == delivered; }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  EXPECT_EQ(standinPngSize(readFile(out + QStringLiteral("still.png"))), std::make_pair(40, 30));
  // The BMP's bottom row, left pixel: blue, green, red.
  const QByteArray bmp = readFile(out + QStringLiteral("anim.bmp"));
  ASSERT_GT(bmp.size(), 60);
  // The BMP header keeps the offset of the pixel data at byte 10, little-endian; reading it avoids
  // assuming a header size.
  const int pixels = qFromLittleEndian<qint32>(bmp.constData() + 10);
  // 00 00 FF is red, the third frame; the second would give 11 11 11 and the fourth 00 FF 00. The
  // explicit length is needed because the literal begins with zero bytes.
  EXPECT_EQ(bmp.mid(pixels, 3), QByteArray("\x00\x00\xFF", 3));
  EXPECT_TRUE(readFile(out + QStringLiteral("anim.jpg")).startsWith("\xFF\xD8"));
  // One page of the frame's size at 96 dpi, the red square on the blue stage.
  const QString framed = out + QStringLiteral("framed.PDF");
  EXPECT_EQ(testsupport::qpdfCheckFailure(framed), QString());
  // At 96 dpi one movie pixel becomes one rendered pixel, so a page of 30 x 22.5 points comes out
  // as 40 x 30.
  const testsupport::RenderedPage page = testsupport::renderPage(framed, 1, 96);
  EXPECT_EQ(std::make_pair(page.width, page.height), std::make_pair(40, 30));
  // Compares each colour channel on its own and lets it differ by up to 0x30. Against 0xFF0000,
  // 0xE00000 is off by 0x1F and passes, 0xC00000 is off by 0x3F and does not.
  const auto near = [](unsigned rgb, unsigned expected) {
    for (int shift : {0, 8, 16}) {
      if (std::abs(int((rgb >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > 0x30) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(page.pixel(15, 10), 0xFF0000)) << std::hex << page.pixel(15, 10);
  // The rectangle starts at x = 10, so x = 3 lies to its left and shows the stage, while the point
  // above lies within it.
  EXPECT_TRUE(near(page.pixel(3, 25), 0x0000FF)) << std::hex << page.pixel(3, 25);
  EXPECT_TRUE(home.userLogShows(QStringLiteral("broken.swf because:Error opening "))) << home.userLog().toStdString();
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("broken.swf could not be recorded: ")));
  ServiceHome::stop(vandrel);
}

}  // namespace
