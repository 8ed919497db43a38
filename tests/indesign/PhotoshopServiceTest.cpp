// The Photoshop action in the real program on the stand-in application:
// scan.tif is saved as scan.JPG after a named action played on it (and a
// prefix entry names the action of a file), a failing action and a file that
// no prefix entry matches fail with the application's or the prefix list's
// message, and a crash or hang of the application restarts it and retries
// the file.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

const QByteArray tiffFiles = "extension=\"*.TIF\" nopccheck=\"1\" pnall=\"1\"";

QByteArray scan() {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/images/low50.tif"));
}

// A Convert action of the Photoshop type saving JPEG files into "out".
QByteArray photoshopAction(const QByteArray& attributes, const QByteArray& content = {}) {
  return "<action type=\"Convert\" converttype=\"17\" destinationfolderid=\"1\" pssaveformat=\"1246774599\" " +
         attributes + ">" + content + "</action>";
}

class PhotoshopHome : public ServiceHome {
 public:
  void write(const std::vector<const CheckCase*>& cases) {
    writeSettings(cases, "retrytime=\"300\" minretries=\"100\"");
    testsupport::writeFile(path(QStringLiteral("PhotoshopActions.txt")),
                           "Small = resize 50%; sharpen 0x1\n"
                           "Broken = fail The command \"Unsharp Mask\" is not currently available.\n");
  }
  bool delivered(const QString& name) const {
    return eventually([&] { return readFile(path(QStringLiteral("out/")) + name).startsWith("\xFF\xD8"); }, 60'000);
  }
};

TEST(PhotoshopService, NamedAndPrefixActionsSaveJpegsAndFailuresNameTheirCause) {
  PhotoshopHome home;
  const CheckCase named{"Named", tiffFiles, "", photoshopAction("usepsaction=\"1\" filepath=\"Small\""), {}};
  const CheckCase broken{"Broken", tiffFiles, "", photoshopAction("usepsaction=\"1\" filepath=\"Broken\""), {}};
  const CheckCase byPrefix{
      "Prefix", tiffFiles, "",
      photoshopAction("usepsaction=\"1\"",
                      "<prefixes useprefix=\"1\" synchronizelist=\"\" usedefaultprefix=\"0\" enablesynchronize=\"0\">"
                      "<prefix pnfrom=\"1\" pnto=\"2\" pnforward=\"1\" numberforwards=\"0\" removeprefix=\"0\" "
                      "removefromto=\"0\" relativeto=\"0\" prefix=\"WB\" prefixtext=\"Small\" source=\"0\" regexp=\"0\" "
                      "lookupid=\"0\" default=\"0\"/></prefixes>"),
      {}};
  home.write({&named, &broken, &byPrefix});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("scan.tif"), scan(), "Named");
  home.drop(QStringLiteral("broken.tif"), scan(), "Broken");
  home.drop(QStringLiteral("WBcover.tif"), scan(), "Prefix");
  home.drop(QStringLiteral("other.tif"), scan(), "Prefix");

  EXPECT_TRUE(home.delivered(QStringLiteral("scan.JPG"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.delivered(QStringLiteral("WBcover.JPG"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral(
      "broken.tif because:Error performing action Broken : The command \"Unsharp Mask\" is not currently available.")))
      << home.userLog().toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral("other.tif because:Error 60: No matching prefix for file other.tif")))
      << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] {
    return filesIn(home.path(QStringLiteral("fail"))) == QStringList{QStringLiteral("broken.tif"), QStringLiteral("other.tif")};
  })) << filesIn(home.path(QStringLiteral("fail"))).join(u'|').toStdString();
  // The document of a failed file was closed without saving: nothing else arrived.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))), (QStringList{QStringLiteral("WBcover.JPG"), QStringLiteral("scan.JPG")}));
  ServiceHome::stop(vandrel);
}

TEST(PhotoshopService, ACrashedOrHungApplicationIsRestartedAndTheFileRetried) {
  struct Case {
    const char* fault;
    const char* comCode;  // in the trace's COMcrash line
  };
  // A hung application is ended at the call time limit (here 2 seconds).
  for (const Case& c : {Case{"photoshop.crash", "2147549445"}, Case{"photoshop.hang", "2147549471"}}) {
    SCOPED_TRACE(c.fault);
    PhotoshopHome home;
    const CheckCase named{"Named", tiffFiles, "", photoshopAction("usepsaction=\"1\" filepath=\"Small\""), {}};
    home.write({&named});
    testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")), "[Settings]\nphotoshoptimelimit=2\n");
    qputenv("VANDREL_STANDIN_FAULTS", c.fault);
    VandrelProcess vandrel(home.folder(), serviceArguments);
    qunsetenv("VANDREL_STANDIN_FAULTS");
    home.drop(QStringLiteral("scan.tif"), scan(), "Named");
    EXPECT_TRUE(home.delivered(QStringLiteral("scan.JPG"))) << home.trace().toStdString();
    const QString trace = home.trace();
    EXPECT_TRUE(trace.contains(QStringLiteral("photoshop error COMcrash %1 ").arg(QLatin1String(c.comCode))))
        << trace.toStdString();
    EXPECT_GE(trace.count(QStringLiteral("CPhotoShop::CreateInstance() starting")), 2);
    EXPECT_TRUE(home.userLogShows(QStringLiteral("scan.tif waits for its retry: photoshop crashed while processing file")))
        << home.userLog().toStdString();
    ServiceHome::stop(vandrel);
    EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  }
}

TEST(PhotoshopService, AClassThatCannotStartLeavesTheFileQueued) {
  PhotoshopHome home;
  const CheckCase named{"Named", tiffFiles, "", photoshopAction("usepsaction=\"1\" filepath=\"Small\""), {}};
  home.write({&named});
  // The current version's class is served by a program that is not there.
  testsupport::writeFile(home.path(QStringLiteral("registry.ini")),
                         "[HKEY_CLASSES_ROOT\\Photoshop.Application\\CurVer]\n@=Photoshop.Application.70\n"
                         "[HKEY_CLASSES_ROOT\\Photoshop.Application.70.1\\CLSID]\n@={01234567-89AB-CDEF-0123-456789ABCDEF}\n"
                         "[HKEY_CLASSES_ROOT\\CLSID\\{01234567-89AB-CDEF-0123-456789ABCDEF}\\LocalServer32]\n"
                         "@=" + home.path(QStringLiteral("no-photoshop")).toUtf8() + "\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("scan.tif"), scan(), "Named");
  EXPECT_TRUE(vandrel.waitForTrace(
      QStringLiteral("CPhotoShop::CreateInstance() starting {01234567-89AB-CDEF-0123-456789ABCDEF}"), 30'000));
  EXPECT_TRUE(vandrel.waitForTrace(QStringLiteral("Could not init photoshop error 80080005 (2148007941)"), 30'000))
      << home.trace().toStdString();
  ServiceHome::stop(vandrel);
  // The file waits for Photoshop: neither delivered nor failed.
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

}  // namespace
