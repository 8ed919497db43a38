// The PitStop preflight type in the real program, on the preflight stand-in
// and an installation tree made by the test: a clean file is delivered under
// its own name, a file with errors as report and processed PDF with the error
// text in their names, a library error while opening retries the file, a
// file that is not a PDF is refused at "Opening PDF", and stopping the
// program aborts a slow preflight through the progress callback.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

// A Convert action of the preflight type with the stored defaults.
QByteArray preflightAction(const char* profile) {
  return "<action type=\"Convert\" converttype=\"18\" destinationfolderid=\"1\" pitstoppdf=\"" + QByteArray(profile) +
         "\" pitstopactions=\"\" pitstopreportforward=\"0\" pitstopreportat=\".\" pitstopreportinsertleft=\"1\" "
         "pitstoperrorforward=\"0\" pitstoperrorat=\".\" pitstoperrorinsertleft=\"1\" pitstopreport=\"_log\" "
         "pitstopwarning=\"\" pitstoperror=\"_error\" pitstopreportwarning=\"1\" pitstopreporterror=\"1\" "
         "pitstopoutputwarning=\"1\" pitstopoutputerror=\"1\"/>";
}

// The service home with a PitStop Server installation holding `profiles`
// (name, rules) under "PDF Profiles/Print".
class PitstopHome : public actiontest::ServiceHome {
 public:
  void write(const std::vector<const CheckCase*>& cases, const std::vector<std::pair<const char*, QByteArray>>& profiles,
             const QByteArray& root = {}) {
    writeSettings(cases, root);
    const QString server = path(QStringLiteral("programs/Enfocus/PitStop Server 13/"));
    QDir().mkpath(server + QStringLiteral("Resources/PDF Profiles/Print"));
    QDir().mkpath(server + QStringLiteral("Resources/Action Lists"));
    testsupport::writeFile(server + QStringLiteral("PitStop Server.exe"), "");
    for (const auto& [name, rules] : profiles) {
      testsupport::writeFile(server + QStringLiteral("Resources/PDF Profiles/Print/") + QLatin1String(name), rules);
    }
    testsupport::writeFile(path(QStringLiteral("Vandrel.ini")),
                           "[Settings]\npitstopprogramfiles=" + path(QStringLiteral("programs")).toUtf8() + "\n");
  }
};

TEST(PitstopService, OutcomesNameTheirFilesAndLibraryErrorsRetry) {
  PitstopHome home;
  const CheckCase clean{"Clean", actiontest::noProjectCode, "", preflightAction("Print/Clean.ppp"), {}};
  const CheckCase strict{"Strict", actiontest::noProjectCode, "", preflightAction("Print/Strict.ppp"), {}};
  const CheckCase broken{"Broken", actiontest::noProjectCode, "", preflightAction("Print/Broken.ppp"), {}};
  home.write({&clean, &strict, &broken},
             {{"Clean.ppp", "# a page limit the file keeps\nmaxpages 5\n"},
              {"Strict.ppp", "maxpages 1\nembeddedfonts\n"},
              {"Broken.ppp", "fail open 2500\n"}},
             "retrytime=\"300\" minretries=\"100\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QByteArray twoPages = testsupport::makePdf(2);
  home.drop(QStringLiteral("clean.pdf"), twoPages, "Clean");
  home.drop(QStringLiteral("strict.pdf"), twoPages, "Strict");
  home.drop(QStringLiteral("broken.pdf"), twoPages, "Broken");
  home.drop(QStringLiteral("words.pdf"), "plain words, no PDF", "Clean");
  const QString out = home.path(QStringLiteral("out/"));
  const QStringList delivered{QStringLiteral("clean.pdf"), QStringLiteral("strict_error.pdf"),
                              QStringLiteral("strict_log_error.pdf")};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == delivered; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  // The processed files are whole PDFs with their pages; the report lists what was found.
  for (const char* name : {"clean.pdf", "strict_error.pdf", "strict_log_error.pdf"}) {
    EXPECT_EQ(testsupport::qpdfCheckFailure(out + QLatin1String(name)), QString()) << name;
  }
  EXPECT_EQ(testsupport::pdfPageText(out + QStringLiteral("strict_error.pdf"), 2), QStringLiteral("Page 2"));
  const QString report = testsupport::pdfPageText(out + QStringLiteral("strict_log_error.pdf"), 1);
  EXPECT_TRUE(report.contains(QStringLiteral("The document has 2 pages, more than 1"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("is not embedded"))) << report.toStdString();
  EXPECT_TRUE(report.contains(QStringLiteral("Errors: 2, warnings: 0"))) << report.toStdString();

  // A library error while opening: the file waits for its retry and is tried again.
  EXPECT_TRUE(eventually([&] { return home.trace().count(QStringLiteral("CPitstop error : Opening PDF ")) >= 2; }))
      << home.trace().toStdString();
  EXPECT_TRUE(home.userLogShows(QStringLiteral("broken.pdf waits for its retry: Opening PDF ")));
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("(err 2500)")));
  // Not a PDF: refused by the library when it opens the file.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("words.pdf waits for its retry: Opening PDF ")));
  EXPECT_TRUE(home.userLog().contains(QStringLiteral("(err 2008)"))) << home.userLog().toStdString();
  actiontest::ServiceHome::stop(vandrel);
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Clean"))).isEmpty());
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("broken.pdf")));
}

TEST(PitstopService, StoppingAbortsASlowPreflightThroughTheCallback) {
  PitstopHome home;
  const CheckCase slow{"Slow", actiontest::noProjectCode, "", preflightAction("Print/Slow.ppp"), {}};
  home.write({&slow}, {{"Slow.ppp", "sleep 600000\n"}});
  VandrelProcess vandrel(home.folder(), serviceArguments, VandrelProcess::Output::captured);
  home.drop(QStringLiteral("slow.pdf"), testsupport::makePdf(1), "Slow");
  ASSERT_TRUE(eventually([&] { return vandrel.output().contains("Opening file"); }, 30'000));
  // The stop is heard at the next progress call, long before the profile's ten minutes.
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(20'000), 0);
  EXPECT_TRUE(home.trace().contains(QStringLiteral("CPitstop error : Processing PDF (2007)"))) << home.trace().toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

TEST(PitstopService, AProfileTheInstallationDoesNotOfferHoldsProcessing) {
  PitstopHome home;
  const CheckCase missing{"Missing", actiontest::noProjectCode, "", preflightAction("Print/clean.ppp"), {}};
  home.write({&missing}, {{"Clean.ppp", "maxpages 5\n"}});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // Names are compared with their case.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("Pitstop PDF profile Print/clean.ppp could not be found. Action : ")));
  actiontest::ServiceHome::stop(vandrel);
}

TEST(PitstopService, WithoutAnInstallationTheTraceSaysSoOnceAndTheFileWaits) {
  actiontest::ServiceHome home;
  // An absolute profile passes the configuration check without an installation.
  const QString profile = home.path(QStringLiteral("Clean.ppp"));
  testsupport::writeFile(profile, "maxpages 5\n");
  QDir().mkpath(home.path(QStringLiteral("programs")));
  const CheckCase lonely{"Lonely", actiontest::noProjectCode, "", preflightAction(qPrintable(profile)), {}};
  home.writeSettings({&lonely});
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")),
                         "[Settings]\npitstopprogramfiles=" + home.path(QStringLiteral("programs")).toUtf8() + "\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("lonely.pdf"), testsupport::makePdf(1), "Lonely");
  // The scheduler cleans up after every hundred passes; the worker was not
  // started again at each.
  ASSERT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("CPolling cleanupFiles")); }, 60'000));
  EXPECT_EQ(home.trace().count(QStringLiteral("Could not locate PitStop on computer")), 1) << home.trace().toStdString();
  EXPECT_EQ(home.trace().count(QStringLiteral("starting thread CPitstop")), 1);
  actiontest::ServiceHome::stop(vandrel);
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

// Flows without a preflight hear nothing of the missing installation.
TEST(PitstopService, WithoutAPreflightFlowTheMissingInstallationIsNotMentioned) {
  actiontest::ServiceHome home;
  QDir().mkpath(home.path(QStringLiteral("programs")));
  const CheckCase pass{"Pass", actiontest::noProjectCode, "",
                       "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&pass});
  testsupport::writeFile(home.path(QStringLiteral("Vandrel.ini")),
                         "[Settings]\npitstopprogramfiles=" + home.path(QStringLiteral("programs")).toUtf8() + "\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("plain.pdf"), testsupport::makePdf(1));
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 1; }, 60'000));
  ASSERT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("CPolling cleanupFiles")); }, 60'000));
  actiontest::ServiceHome::stop(vandrel);
  EXPECT_FALSE(home.trace().contains(QStringLiteral("PitStop"))) << home.trace().toStdString();
}

}  // namespace
