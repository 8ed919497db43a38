// Insert preview in EPSF in the real program: a plain EPS becomes a DOS EPS
// with a rendered TIFF preview, Finder type "EPSF" and a PICT preview in its
// resource fork; an EPS that has its preview keeps its bytes; a file that is
// no EPS fails.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "platform/streams/AfpInfo.h"
#include "platform/streams/ResourceFork.h"
#include "platform/streams/StreamStore.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QtEndian>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::readFile;
using testsupport::VandrelProcess;
namespace streams = platform::streams;

// Starts the real program on a prepared home folder, drops one EPS and one text file into it and
// follows both to where they end up. The settings and the fallback preview are in place before the
// process starts, and the test then waits for results, since the service works in its own time.
// The first result is examined down to its header fields, Finder information and resource fork.
// The same bytes are then sent in a second time to show that a file with a preview is passed on
// unchanged.
const QByteArray eps = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 120 60\n"
                       "newpath 10 10 moveto 110 50 lineto 0 0 1 setrgbcolor 6 setlinewidth stroke\nshowpage\n%%EOF\n";

// Reads a little-endian 32-bit number of the DOS EPS header. It does not check the size, so the
// caller has to know that the file is long enough.
std::uint32_t field(const QByteArray& file, int at) { return qFromLittleEndian<quint32>(file.constData() + at); }

TEST(EpsPreviewService, AnEpsGetsATiffPreviewFinderTypeAndAPictFork) {
  actiontest::ServiceHome home;
  const CheckCase preview{"Eps", "extension=\"*.EPS\" nopccheck=\"1\" pnall=\"1\"", "",
                          "<action type=\"Convert\" converttype=\"7\" dpi=\"72\" "
                          "filepath=\"HOME/default.tif\" destinationfolderid=\"1\"/>",
                          {}};
  home.writeSettings({&preview});
  // The preview of files Ghostscript cannot render.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("convert"),
                                    {QStringLiteral("-size"), QStringLiteral("4x4"), QStringLiteral("xc:white"),
                                     QStringLiteral("tiff:") + home.path(QStringLiteral("default.tif"))})
                .exitCode,
            0);
  VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  home.drop(QStringLiteral("line.eps"), eps, "Eps");
  // The name fits the mask *.EPS but the content does not start as PostScript, so the refusal has
  // to come from the content.
  home.drop(QStringLiteral("words.eps"), "no PostScript here, only words in a text file", "Eps");
  const QString out = home.path(QStringLiteral("out/line.eps"));
  // Waits for the resource fork as well as the file, because the file alone may already be there
  // while its fork is still to come. The limit is 60 seconds.
  ASSERT_TRUE(eventually([&] { return QFile::exists(out) && streams::readStream(out, streams::afpResourceStream); },
                         60'000))
      << home.userLog().toStdString();

  const QByteArray dosEps = readFile(out);
  // Makes sure that the 32-byte header can be read and that something follows the PostScript; the
  // checks below depend on it.
  ASSERT_GT(dosEps.size(), 32 + eps.size());
  EXPECT_EQ(dosEps.left(4), QByteArray("\xC5\xD0\xD3\xC6"));
  EXPECT_EQ(field(dosEps, 4), 32u);
  EXPECT_EQ(field(dosEps, 8), std::uint32_t(eps.size()));
  // The sections lie back to back: 32 bytes of header, the 140 bytes of the EPS, then the TIFF
  // from offset 172. The next check makes the TIFF reach exactly to the end of the file, so there
  // is no gap and no rest.
  EXPECT_EQ(field(dosEps, 20), std::uint32_t(32 + eps.size()));
  EXPECT_EQ(field(dosEps, 20) + field(dosEps, 24), std::uint32_t(dosEps.size()));
  EXPECT_EQ(dosEps.mid(28, 4), QByteArray("\xFF\xFF\x2F\x78"));
  EXPECT_EQ(dosEps.mid(32, eps.size()), eps);
  // These four bytes open a little-endian TIFF. The length is given because the text would
  // otherwise end before its zero byte.
  EXPECT_EQ(dosEps.mid(int(field(dosEps, 20)), 4), QByteArray("II*\0", 4));

  const std::optional<QByteArray> info = streams::readStream(out, streams::afpInfoStream);
  ASSERT_TRUE(info);
  EXPECT_EQ(streams::AfpInfo::fromBytes(*info).fileType(), QByteArray("EPSF"));
  EXPECT_EQ(streams::AfpInfo::fromBytes(*info).creator(), QByteArray("VNDR"));
  // Can be dereferenced without a check, since the wait above ended only once this stream was
  // there.
  const QByteArray fork = *streams::readStream(out, streams::afpResourceStream);
  const std::vector<streams::ResourceEntry> picts = streams::ResourceForkView(fork).resources("PICT");
  ASSERT_EQ(picts.size(), 1u);
  EXPECT_EQ(picts[0].id, 256);
  // The first 10 bytes are a size of 2 and a frame of 8. After them come the version opcode 0011
  // with 02FF and the first byte of the header opcode, which mark a version 2 picture.
  EXPECT_EQ(picts[0].data.sliced(2 + 8, 5), QByteArrayView("\x00\x11\x02\xff\x0c", 5));

  EXPECT_TRUE(home.userLogShows(QStringLiteral("words.eps is not eps")));
  // Waited for separately, as the move to the fail folder can come after the line in the log.
  EXPECT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("fail/words.eps"))); }));

  // The result comes back: it has its preview, so it passes unchanged.
  QFile::remove(home.path(QStringLiteral("out/line.eps")));
  testsupport::writeFile(home.path(QStringLiteral("staging/again.eps")), dosEps);
  home.moveIn(home.path(QStringLiteral("staging/again.eps")), "Eps");
  const QString again = home.path(QStringLiteral("out/again.eps"));
  // Here too the fork is part of the result, although the bytes of the file itself stay as they
  // are.
  ASSERT_TRUE(eventually([&] { return QFile::exists(again) && streams::readStream(again, streams::afpResourceStream); },
                         60'000));
  // Equal bytes also rule out a second header wrapped around the first.
  EXPECT_EQ(readFile(again), dosEps);
  EXPECT_TRUE(home.trace().contains(QStringLiteral("again.eps")));
  // The text is compared letter for letter, so it has to follow the wording of the program's
  // trace.
  EXPECT_TRUE(home.trace().contains(QStringLiteral("allready contains TIFF preview")));
  actiontest::ServiceHome::stop(vandrel);
}

}  // namespace
