// Compare image in the real program: equal images deliver nothing and take
// the other file away, "always" delivers both under ".original." and
// ".compare.", the component also leaves its markup, and an image whose
// other file has not arrived waits for it.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "platform/ghostscript/BmpFile.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;
const QByteArray bmpFiles = "extension=\"*.BMP\" nopccheck=\"1\" pnall=\"1\"";

// A 16 × 16 grey BMP; `spot` paints a 4 × 4 square black.
QByteArray bmp(bool spot) {
  platform::ghostscript::Bitmap bitmap{16, 16, QByteArray(16 * 16 * 3, char(200))};
  if (spot) {
    for (int y = 4; y < 8; ++y) std::fill_n(bitmap.pixels.data() + (y * 16 + 4) * 3, 12, char(0));
  }
  const QString path = QDir::temp().filePath(QStringLiteral("compare-fixture.bmp"));
  EXPECT_TRUE(platform::ghostscript::writeBmp(bitmap, 72, path));
  const QByteArray bytes = readFile(path);
  QFile::remove(path);
  return bytes;
}

// `otherFolder`: the id of "other", listed after the cases' hot folders
// (4 + the number of cases).
QByteArray compareAction(int compareType, int copyType, int otherFolder = 8) {
  return "<action type=\"Convert\" converttype=\"5\" comparetype=\"" + QByteArray::number(compareType) +
         "\" comparecopytype=\"" + QByteArray::number(copyType) +
         "\" altdestinationfolderid=\"" + QByteArray::number(otherFolder) + "\" destinationfolderid=\"1\"/>";
}

TEST(CompareImageService, TheResultDecidesWhatIsDelivered) {
  ServiceHome home;
  const CheckCase equal{"Equal", bmpFiles, "", compareAction(0, 1), {}};
  const CheckCase always{"Always", bmpFiles, "", compareAction(0, 2), {}};
  const CheckCase component{"Component", bmpFiles, "", compareAction(1, 1), {}};
  const CheckCase keep{"Keep", bmpFiles, "", compareAction(0, 3), {}};
  QDir().mkpath(home.path(QStringLiteral("other")));
  // Files waiting for their other file are tried again each second.
  home.writeSettings({&equal, &always, &component, &keep}, "retrytime=\"1000\"",
                     "<folder id=\"8\" name=\"" + home.path(QStringLiteral("other")).toUtf8() + "/\"/>\n");
  const QString other = home.path(QStringLiteral("other/"));
  for (const char* name : {"a.bmp", "b.bmp", "c.bmp", "k.bmp"}) testsupport::writeFile(other + QLatin1String(name), bmp(false));
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("a.bmp"), bmp(false), "Equal");
  home.drop(QStringLiteral("b.bmp"), bmp(false), "Always");
  home.drop(QStringLiteral("c.bmp"), bmp(true), "Component");
  home.drop(QStringLiteral("k.bmp"), bmp(true), "Keep");
  // Before its other file arrives, an image waits for it.
  home.drop(QStringLiteral("late.bmp"), bmp(false), "Always");
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(QStringLiteral("Matching file not found (") + other + QStringLiteral("late.bmp)")); }))
      << home.userLog().toStdString();
  testsupport::writeFile(other + QStringLiteral("late.bmp"), bmp(true));
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList expected{"b.compare.bmp", "b.original.bmp", "c.compare.bmp", "c.jpg", "c.original.bmp",
                             "late.compare.bmp", "late.original.bmp"};
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == expected.size(); }, 120'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  QStringList delivered = filesIn(out);
  delivered.sort();
  EXPECT_EQ(delivered, expected);
  EXPECT_TRUE(readFile(out + QStringLiteral("c.jpg")).startsWith("\xFF\xD8"));
  EXPECT_EQ(readFile(out + QStringLiteral("c.original.bmp")), bmp(true));
  // Only the kept one stays in the other folder.
  EXPECT_TRUE(eventually([&] { return filesIn(other) == QStringList{QStringLiteral("k.bmp")}; })) << filesIn(other).join(u'|').toStdString();
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("compare (org a.bmp: match : ") + other + QStringLiteral("a.bmp): ")));
  // The square's edges could be a shift by one pixel; its inner pixels cannot.
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("Pixel difference 1 at (top left is 0,0) (5,5)"))) << home.userLog().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

TEST(CompareImageService, AComponentCrashFailsTheFileAfterTheOtherFileIsDealtWith) {
  ServiceHome home;
  const CheckCase component{"Component", bmpFiles, "", compareAction(1, 1, 5), {}};
  QDir().mkpath(home.path(QStringLiteral("other")));
  home.writeSettings({&component}, {},
                     "<folder id=\"5\" name=\"" + home.path(QStringLiteral("other")).toUtf8() + "/\"/>\n");
  const QString other = home.path(QStringLiteral("other/"));
  testsupport::writeFile(other + QStringLiteral("c.bmp"), bmp(false));
  qputenv("VANDREL_STANDIN_FAULTS", "imagecompare.crash");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  qunsetenv("VANDREL_STANDIN_FAULTS");
  home.drop(QStringLiteral("c.bmp"), bmp(true), "Component");
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("c.bmp")); }))
      << home.userLog().toStdString();
  // The log line follows the move into the fail folder.
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(QStringLiteral("because:Error in imagecompare, ")); }))
      << home.userLog().toStdString();
  // The other file was still deleted ("only if different" deletes it either way).
  EXPECT_TRUE(filesIn(other).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  ServiceHome::stop(vandrel);
}

}  // namespace
