// The Ghostscript binding: the argument vector an instance gets, version
// numbers from the library's revision, and the library helper rendering a
// real PDF through the display device into a BMP.
#include "platform/ghostscript/GSCallback.h"
#include "platform/ghostscript/GSModule.h"
#include "platform/ghostscript/GSSettings.h"
#include "support/ChildProcess.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using namespace platform::ghostscript;

// Builds the argument vector and copies it out as text. The entry after the last counted one must
// be null, as in a C argv, and count() leaves that terminator out.
QStringList vectorOf(GSSettings& settings) {
  QStringList entries;
  char** vector = settings.build();
  for (int i = 0; i < settings.count(); ++i) entries << QString::fromUtf8(vector[i]);
  EXPECT_EQ(vector[settings.count()], nullptr);
  return entries;
}

TEST(GSSettings, TheDisplayAtThreeHundredDpiWithAFileBuildsThirteenEntriesInOrder) {
  GSSettings settings;
  GSCallback display;
  settings.attachDisplay(&display);
  settings.resolution = 300;
  settings.add(QStringLiteral("-f"));
  settings.add(QStringLiteral("/tmp/a b.pdf"));
  settings.add(QStringLiteral("-dUseCIEColor"));
  settings.add(QString());  // adds nothing
  // Ten entries come from the settings themselves, "notused" to the display handle, and three from
  // add(). The count is already right before build() has run.
  ASSERT_EQ(settings.count(), 13);
  const QStringList entries = vectorOf(settings);
  // The handle carries the callback's address in hexadecimal, in PostScript's radix notation
  // 16#..., so the expected entry has to be computed from this very object and differs from run to
  // run.
  const QString handle = QStringLiteral("-sDisplayHandle=16#%1").arg(reinterpret_cast<quintptr>(&display), 0, 16);
  EXPECT_EQ(entries, (QStringList{"notused", "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-r300", "-dNOPAUSE",
                                  "-dBATCH", "-dSAFER", "-sDEVICE=display", "-dDisplayFormat=67588", handle, "-f",
                                  "/tmp/a b.pdf", "-dUseCIEColor"}));
}

TEST(GSSettings, DeviceEntriesSwitchesAndTheOutputFile) {
  // One device number with its switch bits. Bit 1 asks for -dNOPAUSE and bit 4 for -dSAFER: 7
  // gives both, 1 only the first, 6 only the second, 0 neither. Device 42 has no name and still
  // yields an entry, -sDEVICE=unknown.
  struct Case {
    int device;
    unsigned switches;
    const char* expectedDeviceEntry;  // empty: none
  };
  for (const Case& c : {Case{5, 7, "-dJPEGQ=75"}, Case{7, 1, "-dMaxStripSize=8192"}, Case{15, 0, "-dMaxStripSize=8192"},
                        Case{1, 6, ""}, Case{42, 7, ""}}) {
    GSSettings settings;
    settings.device = c.device;
    settings.switches = c.switches;
    // Ghostscript reads %d in an output file name as the page number, so the entry must carry the
    // percent sign doubled for the name to survive.
    settings.setOutputFile(QStringLiteral("/out/page %d.png"));
    const QStringList entries = vectorOf(settings);
    EXPECT_EQ(entries.size(), settings.count()) << c.device;
    EXPECT_TRUE(entries.contains(QStringLiteral("-sDEVICE=") + QLatin1String(gsDeviceName(c.device))));
    EXPECT_EQ(entries.contains(QStringLiteral("-dNOPAUSE")), (c.switches & 1) != 0);
    EXPECT_EQ(entries.contains(QStringLiteral("-dSAFER")), (c.switches & 4) != 0);
    if (*c.expectedDeviceEntry) {
      EXPECT_TRUE(entries.contains(QLatin1String(c.expectedDeviceEntry))) << c.device;
    }
    // "%" stays a character of the name.
    EXPECT_EQ(entries.last(), QStringLiteral("-sOutputFile=/out/page %%d.png"));
  }
  EXPECT_STREQ(gsDeviceName(42), "unknown");
  EXPECT_STREQ(gsDeviceName(25), "bmp16m");
}

TEST(GSModule, VersionNumbersFromRevisionsAndTheInstalledLibrary) {
  // The version is the revision without its last digit: 10000 gives 1000, 9561 gives 956.
  EXPECT_EQ(versionOfRevision(10000), 1000);
  EXPECT_EQ(versionOfRevision(9561), 956);
  EXPECT_EQ(versionOfRevision(8540), 854);
  GSModule library;
  ASSERT_NE(library.module(), nullptr);
  EXPECT_GE(library.version(), minimumVersion);
  EXPECT_FALSE(consoleProgram().isEmpty());
}

struct HelperRun {
  int exitCode;
  QByteArray bmp;
  // Standard output followed by standard error, so a message is found on whichever stream it was
  // written to.
  QByteArray errors;
};

// Writes the input to a temporary folder and runs the helper with the output file, the resolution,
// the input file and any extra arguments, in that order. The bitmap is read into the result before
// the folder is removed on return; a run that wrote none is expected to give empty bytes.
HelperRun renderWithHelper(const QByteArray& input, const QStringList& extra = {}) {
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("in.pdf"));
  const QString bmp = dir.filePath(QStringLiteral("out.bmp"));
  testsupport::writeFile(pdf, input);
  const testsupport::ProgramRun run = testsupport::runProgram(
      testsupport::binaryDir() + QStringLiteral("/src/vandrel-gsrender"), QStringList{bmp, QStringLiteral("36"), pdf} + extra);
  return {run.exitCode, testsupport::readFile(bmp), run.output + run.errors};
}

TEST(GSRenderHelper, TheDisplayDeviceLeavesTheLastPageAsABmp) {
  const HelperRun run = renderWithHelper(testsupport::makePdf(3));
  ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
  ASSERT_TRUE(run.bmp.startsWith("BM"));
  // A4 at 36 dpi, 24 bits, rows padded to four bytes.
  EXPECT_EQ(qFromLittleEndian<qint32>(run.bmp.constData() + 18), 298);
  // A BMP header holds the width at byte 18, the height at 22 and the bits per pixel at 28, all
  // little-endian. At 36 dpi a point is half a pixel, so 842 points make 421 rows.
  EXPECT_EQ(qFromLittleEndian<qint32>(run.bmp.constData() + 22), 421);
  EXPECT_EQ(qFromLittleEndian<quint16>(run.bmp.constData() + 28), 24);
  // A row takes 298 * 3 = 894 bytes, padded to 896. With the 54 header bytes that is 54 + 421 *
  // 896 = 377270, the size of one page although the input has three.
  EXPECT_EQ(run.bmp.size(), 54 + 421 * ((298 * 3 + 3) / 4 * 4));
}

TEST(GSRenderHelper, AFileGhostscriptCannotReadFailsWithItsMessage) {
  const HelperRun run = renderWithHelper("no PDF at all {\n");
  // The failure must show in the exit code, and no bitmap may be left that a caller could take for
  // a page.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.bmp.isEmpty());
  EXPECT_TRUE(run.errors.contains("Error")) << run.errors.toStdString();
}

}  // namespace
