// Fonts are extracted off the loop that takes in the local hot folders'
// files: a PDF whose fonts take long holds up its own folder only. The font
// converter here is a stand-in that waits until the test lets it go, so
// the PDF is certainly still being worked on while the other folder's file
// arrives, is taken in and delivered.
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/TextPdf.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;

// A PDF with one embedded compact Type 1 font, which the extraction hands to
// the font converter.
QByteArray pdfWithAFontToConvert() {
  testsupport::TextPdf pdf;
  pdf.content = "BT /F1 12 Tf 10 10 Td (a) Tj ET";
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /SlowSans /FirstChar 32 /LastChar 32 /Widths [500] "
                      "/FontDescriptor << /Type /FontDescriptor /Flags 32 /FontFile3 10 0 R >> >>"}};
  pdf.extraObjects = {testsupport::streamObject("not really a font program", "/Subtype /Type1C")};
  return testsupport::makeTextPdf(pdf);
}

TEST(FontLaneService, AFolderWhosePdfIsStillBeingReadDoesNotHoldUpAnother) {
  actiontest::ServiceHome home;
  const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
  const CheckCase fonts{"Fonts", actiontest::noProjectCode, "extractfonts=\"1\"", move, {}};
  const CheckCase plain{"Plain", actiontest::noProjectCode, "", move, {}};
  home.writeSettings({&fonts, &plain});
  const QString started = home.path(QStringLiteral("converter-started"));
  const QString release = home.path(QStringLiteral("converter-release"));
  // The stand-in gives up by itself after a minute, as the program's limit would end it.
  const QString converter = home.path(QStringLiteral("gate-converter.sh"));
  testsupport::writeFile(converter, "#!/bin/sh\n: > '" + started.toUtf8() + "'\ni=0\nwhile [ ! -e '" +
                                        release.toUtf8() + "' ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
  ASSERT_TRUE(QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Settings]\nfontforge=" + converter.toUtf8() + "\n");
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);

  home.drop(QStringLiteral("slow.pdf"), pdfWithAFontToConvert(), "Fonts");
  ASSERT_TRUE(eventually([&] { return QFile::exists(started); }, 60'000)) << home.trace().right(3000).toStdString();
  home.drop(QStringLiteral("good.pdf"), "%PDF-1.4 good", "Plain");
  const QString good = home.path(QStringLiteral("out/good.pdf"));
  const QString slow = home.path(QStringLiteral("out/slow.pdf"));
  const bool goodDelivered = eventually([&] { return QFile::exists(good); }, 30'000);
  const bool slowStillHeld = !QFile::exists(slow) && !QFile::exists(release);
  testsupport::writeFile(release, {});

  EXPECT_TRUE(goodDelivered) << "the other folder's file waited for the fonts";
  EXPECT_TRUE(slowStillHeld) << "the PDF went on before its fonts were extracted";
  EXPECT_TRUE(eventually([&] { return QFile::exists(slow); }, 60'000)) << home.userLog().toStdString();
  actiontest::ServiceHome::stop(vandrel);
}

// A file that is no PDF goes on to its actions, but its fonts are missing
// from the Fonts folder: Vandrel.log names the file as it arrived.
TEST(FontLaneService, AFileWhoseFontsCannotBeReadIsDeliveredAndNamedInTheUserLog) {
  actiontest::ServiceHome home;
  const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
  const CheckCase fonts{"Fonts", actiontest::noProjectCode, "extractfonts=\"1\"", move, {}};
  home.writeSettings({&fonts});
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  home.drop(QStringLiteral("damaged.pdf"), "%PDF-1.4 no objects at all", "Fonts");
  EXPECT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/damaged.pdf"))); }, 60'000))
      << home.userLog().toStdString();
  const QString userLog = home.userLog();
  EXPECT_TRUE(userLog.contains(QStringLiteral("The fonts of ") + home.path(QStringLiteral("in-Fonts/damaged.pdf")) +
                               QStringLiteral(" are not extracted: Could not open PDF")))
      << userLog.toStdString();
  actiontest::ServiceHome::stop(vandrel);
}

// A PDF of `count` fonts, each embedding a (tiny) compact font program of
// its own name: small on disk, long to extract.
QByteArray pdfWithManyFonts(int count) {
  testsupport::TextPdf pdf;
  pdf.content = "BT /F0 12 Tf 10 10 Td (a) Tj ET";
  pdf.extraObjects = {testsupport::streamObject("not really a font program", "/Subtype /Type1C")};
  for (int i = 0; i < count; ++i) {
    pdf.fonts.append({"F" + QByteArray::number(i),
                      "<< /Type /Font /Subtype /Type1 /BaseFont /Many" + QByteArray::number(i) +
                          " /FirstChar 32 /LastChar 32 /Widths [500] /FontDescriptor << /Type /FontDescriptor "
                          "/Flags 32 /FontFile3 10 0 R >> >>"});
  }
  return testsupport::makeTextPdf(pdf);
}

// A stop while a PDF's fonts are being extracted cuts the extraction short
// and ends in time; the PDF, which left its hot folder but never reached the
// files in work, goes back at the next start and is delivered.
// Each font takes the converter a fifth of a second: a PDF of many fonts
// minutes. The converter marks `started` when it first runs; the settings
// file is returned.
QString useSlowConverter(const actiontest::ServiceHome& home, const QString& started) {
  const QString slowConverter = home.path(QStringLiteral("slow-converter.sh"));
  testsupport::writeFile(slowConverter, "#!/bin/sh\n: > '" + started.toUtf8() + "'\nsleep 0.2\n");
  EXPECT_TRUE(QFile::setPermissions(slowConverter, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  const QString ini = home.path(QStringLiteral("Vandrel.ini"));
  testsupport::writeFile(ini, "[Settings]\nfontforge=" + slowConverter.toUtf8() + "\n");
  return ini;
}

struct StoppedExtraction {
  const char* folder;   // the hot folder's attributes
  const char* stopped;  // what the user log says of the file at the stop
};

// A moved file goes back at the next start; a mirror folder's copy is
// dropped, its file stays, and the folder's list does not count it as
// handled: the next start takes the unchanged file in.
TEST(FontLaneService, AStopDuringALongExtractionEndsInTimeAndTheFileComesBack) {
  const StoppedExtraction cases[] = {
      {"extractfonts=\"1\"", "the file goes back to"},
      {"extractfonts=\"1\" mirror=\"1\"", "the copy is dropped"},
  };
  for (const StoppedExtraction& c : cases) {
    SCOPED_TRACE(c.folder);
    actiontest::ServiceHome home;
    const QByteArray move = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>";
    const CheckCase fonts{"Fonts", actiontest::noProjectCode, c.folder, move, {}};
    home.writeSettings({&fonts});
    const QString started = home.path(QStringLiteral("converter-started"));
    const QString ini = useSlowConverter(home, started);
    const QByteArray content = pdfWithManyFonts(1500);
    {
      testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
      home.drop(QStringLiteral("many.pdf"), content, "Fonts");
      ASSERT_TRUE(eventually([&] { return QFile::exists(started); }, 60'000)) << home.trace().right(3000).toStdString();
      vandrel.terminate();
      EXPECT_EQ(vandrel.waitForExit(120'000), 0);
    }
    EXPECT_FALSE(home.userLog().contains(QStringLiteral("did not stop within"))) << home.userLog().toStdString();
    EXPECT_TRUE(home.userLog().contains(QLatin1String(c.stopped))) << home.userLog().toStdString();
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("out/many.pdf"))));

    // The next start, with a quick converter, takes the file in and delivers it.
    testsupport::writeFile(ini, "[Settings]\nfontforge=/bin/true\n");
    testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
    const QString delivered = home.path(QStringLiteral("out/many.pdf"));
    EXPECT_TRUE(eventually([&] { return QFile::exists(delivered); }, 120'000)) << home.userLog().toStdString();
    EXPECT_EQ(testsupport::readFile(delivered), content);
    actiontest::ServiceHome::stop(vandrel);
  }
}

}  // namespace
