// Rendering in the real program: the console and library engines write PNG,
// TIFF and JPEG under the output's name, separations give one file per ink,
// an identical second delivery is skipped as the same as its earlier
// version, and a file Ghostscript cannot render fails with its message.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "convert/KilledOutputs.h"
#include "support/ChildProcess.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <memory>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

QByteArray renderAction(int engine, int output, const char* extra = "") {
  return "<action type=\"Convert\" converttype=\"3\" rendertype=\"" + QByteArray::number(engine) + "\" renderto=\"" +
         QByteArray::number(output) + "\" dpi=\"50\" destinationfolderid=\"1\" " + extra + "/>";
}

enum class Format { png, tiff, jpeg, bmp };

Format formatOf(const QByteArray& bytes) {
  if (bytes.startsWith("\x89PNG")) return Format::png;
  if (bytes.startsWith("II*") || bytes.startsWith("MM")) return Format::tiff;
  if (bytes.startsWith("\xFF\xD8")) return Format::jpeg;
  return Format::bmp;
}

// Width and height from a PNG's header.
std::pair<int, int> pngSize(const QByteArray& png) {
  const auto word = [&](int at) { return int(qFromBigEndian<quint32>(png.constData() + at)); };
  return {word(16), word(20)};
}

TEST(RenderService, ConsoleAndLibraryEnginesWritePngTiffAndJpegUnderTheOutputsName) {
  ServiceHome home;
  const CheckCase console{"Console", actiontest::noProjectCode, "",
                          renderAction(1, 2) + renderAction(1, 3) + renderAction(1, 1), {}};
  const CheckCase library{"Library", actiontest::noProjectCode, "",
                          renderAction(2, 2) + renderAction(2, 3) + renderAction(2, 1), {}};
  // The Acrobat page renderer's stand-in renders with the same library.
  const CheckCase window{"Window", actiontest::noProjectCode, "", renderAction(3, 2), {}};
  // Acrobat's document object opens the file; the viewer renders its page.
  const CheckCase clipboard{"Clipboard", actiontest::noProjectCode, "", renderAction(0, 2) + renderAction(0, 4), {}};
  home.writeSettings({&console, &library, &window, &clipboard});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // A name Ghostscript would read as a page-number format stays a name.
  home.drop(QStringLiteral("ad 100%d.pdf"), testsupport::makePdf(2), "Console");
  home.drop(QStringLiteral("lib.pdf"), testsupport::makePdf(2), "Library");
  home.drop(QStringLiteral("window.pdf"), testsupport::makePdf(2), "Window");
  home.drop(QStringLiteral("clip.pdf"), testsupport::makePdf(2), "Clipboard");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 9; }, 120'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const char* base : {"ad 100%d", "lib"}) {
    const QString name = out + QLatin1String(base);
    EXPECT_TRUE(formatOf(readFile(name + QStringLiteral(".png"))) == Format::png) << base;
    EXPECT_TRUE(formatOf(readFile(name + QStringLiteral(".tif"))) == Format::tiff) << base;
    EXPECT_TRUE(formatOf(readFile(name + QStringLiteral(".jpg"))) == Format::jpeg) << base;
    // An A4 page at 50 dpi.
    EXPECT_EQ(pngSize(readFile(name + QStringLiteral(".png"))), std::make_pair(413, 585)) << base;
  }
  // Acrobat's zoom is whole percent: 50 dpi is 69 %, 410 x 580 pixels.
  EXPECT_EQ(pngSize(readFile(out + QStringLiteral("window.png"))), std::make_pair(410, 580));
  EXPECT_EQ(pngSize(readFile(out + QStringLiteral("clip.png"))), std::make_pair(410, 580));
  EXPECT_TRUE(readFile(out + QStringLiteral("clip.bmp")).startsWith("BM"));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

TEST(RenderService, AnAcrobatThatCannotRenderFailsTheFile) {
  ServiceHome home;
  const CheckCase window{"Window", actiontest::noProjectCode, "", renderAction(3, 2), {}};
  const CheckCase clipboard{"Clipboard", actiontest::noProjectCode, "", renderAction(0, 2), {}};
  home.writeSettings({&window, &clipboard});
  qputenv("VANDREL_STANDIN_FAULTS", "acrobat.render");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  qunsetenv("VANDREL_STANDIN_FAULTS");
  home.drop(QStringLiteral("window.pdf"), testsupport::makePdf(1), "Window");
  home.drop(QStringLiteral("clip.pdf"), testsupport::makePdf(1), "Clipboard");
  home.drop(QStringLiteral("junk.pdf"), "no PDF at all", "Clipboard");
  // Encrypted with a user password: not damaged, and the user is told why.
  const QString plain = home.path(QStringLiteral("staging/plain.pdf"));
  testsupport::writeFile(plain, testsupport::makePdf(1));
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"), {"--encrypt", "user", "owner", "256", "--", plain,
                                                             home.path(QStringLiteral("staging/locked.pdf"))})
                .exitCode,
            0);
  home.moveIn(home.path(QStringLiteral("staging/locked.pdf")), "Clipboard");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).size() == 4; }, 60'000))
      << home.userLog().toStdString();
  for (const char* failure : {"window.pdf because:Acrobat could not open file", "clip.pdf because:Acrobat could not open file",
                              "junk.pdf because:Acrobat could not open PDF",
                              "locked.pdf because:Could not open PDF locked.pdf: the file needs a password"}) {
    // The log line reports the move, so it may follow the file's arrival.
    EXPECT_TRUE(eventually([&] { return home.userLog().contains(QLatin1String(failure)); }))
        << failure << home.userLog().toStdString();
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

TEST(RenderService, ARenderThatNeverEndsIsEndedOnTimeAndTheFileRetried) {
  ServiceHome home;
  const CheckCase console{"Console", actiontest::noProjectCode, "", renderAction(1, 2), {}};
  const CheckCase library{"Library", actiontest::noProjectCode, "", renderAction(2, 2), {}};
  home.writeSettings({&console, &library});
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Settings]\nprogramtimelimit=1\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // PostScript that loops for ever.
  home.drop(QStringLiteral("loop.pdf"), "%!PS\n{ } loop\n", "Console");
  home.drop(QStringLiteral("spin.pdf"), "%!PS\n{ } loop\n", "Library");
  for (const char* name : {"in-Console/loop.pdf", "in-Library/spin.pdf"}) {
    EXPECT_TRUE(eventually([&] {
      return home.userLog().contains(home.path(QLatin1String(name)) + QStringLiteral(" did not end within 1 seconds and was ended"));
    }, 60'000)) << name << home.userLog().toStdString();
  }
  ServiceHome::stop(vandrel);
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
}

TEST(RenderService, SeparationsGiveOneFilePerInkNamedAfterIt) {
  ServiceHome home;
  const CheckCase png{"Png", actiontest::noProjectCode, "", renderAction(4, 2), {}};
  const CheckCase tiff{"Tiff", actiontest::noProjectCode, "", renderAction(4, 3), {}};
  home.writeSettings({&png, &tiff});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  testsupport::PdfFixtureOptions spot;
  spot.spotColour = "PANTONE#20185#2FC";
  home.drop(QStringLiteral("ad.pdf"), testsupport::makePdf(1, spot), "Png");
  home.drop(QStringLiteral("sep.pdf"), testsupport::makePdf(1, spot), "Tiff");
  const QString out = home.path(QStringLiteral("out/"));
  const char* const inks[] = {"Cyan", "Magenta", "Yellow", "Black", "PANTONE 185_C"};
  // The inks are staged under hidden names first: wait for their own names.
  ASSERT_TRUE(eventually([&] {
    return std::all_of(std::begin(inks), std::end(inks), [&](const char* ink) {
      return QFile::exists(out + QStringLiteral("ad.%1.png").arg(QLatin1String(ink))) &&
             QFile::exists(out + QStringLiteral("sep.%1.tif").arg(QLatin1String(ink)));
    });
  }, 120'000)) << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  for (const char* ink : inks) {
    EXPECT_TRUE(formatOf(readFile(out + QStringLiteral("ad.%1.png").arg(QLatin1String(ink)))) == Format::png) << ink;
    EXPECT_TRUE(formatOf(readFile(out + QStringLiteral("sep.%1.tif").arg(QLatin1String(ink)))) == Format::tiff) << ink;
  }
  ServiceHome::stop(vandrel);
}

TEST(RenderService, ASecondIdenticalDeliveryIsTheSameAsTheEarlierVersion) {
  ServiceHome home;
  // The project code is the name's first three characters.
  const CheckCase compare{"Compare", "extension=\"*.PDF\" pcfrom=\"0\" pcto=\"2\" nopccheck=\"0\" pnall=\"1\"",
                          "nopccheck=\"0\"",
                          "<action type=\"Convert\" converttype=\"14\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&compare});
  testsupport::writeFile(home.path(QStringLiteral("Projects.XML")),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
                         " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
                         " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\"/>\n</Quorvane>\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QString out = home.path(QStringLiteral("out/"));
  const QString delivered = out + QStringLiteral("SPRad.pdf");
  // Several pages, so that they render on several cores.
  const QByteArray first = testsupport::makePdf(5);
  home.drop(QStringLiteral("SPRad.pdf"), first, "Compare");
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered); }, 60'000)) << home.userLog().toStdString();
  ASSERT_TRUE(QFile::remove(delivered));
  home.drop(QStringLiteral("SPRad.pdf"), first, "Compare");
  const QString finished = home.path(QStringLiteral("finished.log"));
  EXPECT_TRUE(eventually([&] { return readFile(finished).contains("Same as earlier version"); }, 60'000))
      << readFile(finished).toStdString();
  EXPECT_FALSE(QFile::exists(delivered));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Compare"))).isEmpty());
  // A changed file is passed on again.
  home.drop(QStringLiteral("SPRad.pdf"), testsupport::makePdf(4), "Compare");
  EXPECT_TRUE(eventually([&] { return QFile::exists(delivered); }, 60'000)) << home.userLog().toStdString();
  ServiceHome::stop(vandrel);
}

TEST(RenderService, AFileGhostscriptCannotRenderFailsWithItsMessage) {
  ServiceHome home;
  const CheckCase console{"Console", actiontest::noProjectCode, "", renderAction(1, 2), {}};
  const CheckCase library{"Library", actiontest::noProjectCode, "", renderAction(2, 2), {}};
  home.writeSettings({&console, &library});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // A PDF without pages after Ghostscript's repair, and one it cannot read at all.
  const QByteArray broken = "%PDF-1.4\nnot really a PDF {\n";
  home.drop(QStringLiteral("broken.pdf"), broken, "Console");
  home.drop(QStringLiteral("worse.pdf"), broken, "Library");
  home.drop(QStringLiteral("garbage.pdf"), "no PDF at all {\n", "Library");
  const QString fail = home.path(QStringLiteral("fail"));
  ASSERT_TRUE(eventually([&] { return filesIn(fail).size() == 3; }, 60'000)) << home.userLog().toStdString();
  const QString log = home.userLog();
  EXPECT_TRUE(log.contains(QStringLiteral("Ghostscript could not render file, see ") + home.path(QStringLiteral("out/broken.log"))))
      << log.toStdString();
  EXPECT_TRUE(QFile::exists(home.path(QStringLiteral("out/broken.log"))));
  // Ghostscript's own words reach the user log.
  for (const char* name : {"Console/broken.pdf: ", "Library/worse.pdf: "}) {
    const qsizetype line = log.indexOf(QStringLiteral("Ghostscript could not render ") + home.path(QStringLiteral("in-")) +
                                       QLatin1String(name));
    ASSERT_GE(line, 0) << name << log.toStdString();
    EXPECT_TRUE(log.mid(line, 1000).section(u'\n', 0, 0).contains(QStringLiteral("Couldn't initialise file"))) << name;
  }
  EXPECT_TRUE(log.contains(QStringLiteral("because:Error running Ghostscript API Error: /undefined in no\n")))
      << log.toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace

// A kill while a journal of the DB files folder was rewritten leaves its
// hidden file there; the next start removes it (and only such a file of an
// earlier run), as it does in the hot folders.
TEST(RenderService, AJournalRewriteCutByAKillIsRemovedAtTheNextStart) {
  ServiceHome home;
  const CheckCase render{"Render", actiontest::noProjectCode, "", renderAction(1, 2), {}};
  home.writeSettings({&render});
  const QString db = home.path(QStringLiteral("DB files"));
  QDir().mkpath(db);
  const QString cut = db + QStringLiteral("/.outputs.journal.vandrel-4242-0a1b2c3d.vdtmp");
  const QString users = db + QStringLiteral("/.notes.vdtmp");
  testsupport::writeFile(cut, "half a journal");
  testsupport::writeFile(users, "not ours");
  const QDateTime hourAgo = QDateTime::currentDateTime().addSecs(-3600);
  for (const QString& path : {cut, users}) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.setFileTime(hourAgo, QFileDevice::FileModificationTime));
  }
  VandrelProcess vandrel(home.folder(), serviceArguments);
  EXPECT_TRUE(home.userLogShows(QStringLiteral("left by a write that did not finish"))) << home.userLog().toStdString();
  EXPECT_FALSE(QFile::exists(cut));
  EXPECT_TRUE(QFile::exists(users));
  ServiceHome::stop(vandrel);
}

// The service is killed (SIGKILL) while it writes the inks of separations
// into a hot folder whose flow moves them on, then runs to the end: every ink
// arrives exactly once (a second copy would take a versioned name) and
// nothing stays hidden. Each kill waits for a staged ink; high resolution
// gives the encoding of each ink time to be caught.
TEST(RenderService, InksOfSeparationsArriveExactlyOnceAcrossHardKills) {
  ServiceHome home;
  const CheckCase render{"Render", actiontest::noProjectCode, "",
                         "<action type=\"Convert\" converttype=\"3\" rendertype=\"4\" renderto=\"2\" dpi=\"400\" "
                         "destinationfolderid=\"5\" overwrite=\"5\"/>",
                         {}};
  const CheckCase inks{"Inks", "extension=\"*.PNG\" nopccheck=\"1\" pnall=\"1\"", "",
                       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" overwrite=\"5\"/>", {}};
  home.writeSettings({&render, &inks});
  auto vandrel = std::make_unique<VandrelProcess>(home.folder(), serviceArguments);
  testsupport::PdfFixtureOptions spot;
  spot.spotColour = "PANTONE#20185#2FC";
  constexpr int files = 3;
  QStringList expected;
  for (int n = 0; n < files; ++n) {
    home.drop(QStringLiteral("ad%1.pdf").arg(n), testsupport::makePdf(1, spot), "Render");
    for (const char* ink : {"Black", "Cyan", "Magenta", "PANTONE 185_C", "Yellow"}) {
      expected << QStringLiteral("ad%1.%2.png").arg(n).arg(QLatin1String(ink));
    }
  }
  expected.sort();
  const QString out = home.path(QStringLiteral("out"));
  const auto settled = [&] {
    return filesIn(out).size() >= expected.size() && filesIn(home.path(QStringLiteral("TEMP"))).isEmpty() &&
           filesIn(home.path(QStringLiteral("in-Inks"))).isEmpty() &&
           filesIn(home.path(QStringLiteral("in-Render"))).isEmpty();
  };
  const int killed = converttest::killWhileStaged(home, vandrel, "Inks", settled);
  EXPECT_GT(killed, 0);
  ASSERT_TRUE(eventually(settled, 180'000))
      << killed << " kills " << filesIn(out).join(u'|').toStdString() << " " << filesIn(home.path(QStringLiteral("TEMP"))).join(u' ').toStdString()
      << " " << filesIn(home.path(QStringLiteral("in-Inks"))).join(u' ').toStdString() << " "
      << filesIn(home.path(QStringLiteral("in-Render"))).join(u' ').toStdString() << "\n"
      << home.userLog().toStdString() << home.trace().right(3000).toStdString();
  EXPECT_EQ(filesIn(out).join(u'|').toStdString(), expected.join(u'|').toStdString());
  for (const QString& name : expected) EXPECT_TRUE(formatOf(readFile(out + u'/' + name)) == Format::png) << name.toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  // Judged once the service has ended: a running one may be rewriting its journal.
  ServiceHome::stop(*vandrel);
  const QStringList hidden = testsupport::hiddenTemporaryFilesBelow(home.folder());
  EXPECT_TRUE(hidden.isEmpty()) << hidden.join(u' ').toStdString();
}
