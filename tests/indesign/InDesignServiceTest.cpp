// Convert type 13 ("Create PDF from InDesign document") in the real program
// on the InDesign stand-in: a document is exported with the profile named
// in the action (in any letter case) as the PDF named by its item code; a
// document with warnings leaves its warnings log and is not exported; a profile InDesign does not know sends the file to its retry.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/InDesignDocument.h"
#include "support/PdfChecks.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::serviceArguments;
using testsupport::VandrelProcess;

// The document stays in the hot folder (InDesign keeps it open and saves it there).
const QByteArray inDesignTemplate = "extension=\"*.INDD\" nopccheck=\"1\" pnall=\"1\" canoverlap=\"0\"";
const QByteArray leaveFile = "mirror=\"3\"";

QByteArray exportAction(const char* profile, const char* options = "") {
  return "<action type=\"Convert\" converttype=\"13\" destinationfolderid=\"1\" pdfprofile=\"" + QByteArray(profile) +
         "\" " + options + "/>";
}

using testsupport::twoPageInDesignDocument;

const QByteArray missingFont =
    R"(<font postscript="VandrelMissing-Bold" name="Vandrel Missing Bold" family="Vandrel Missing"/>)";

TEST(InDesignService, ExportsNamedPdfsAndRefusesDocumentsWithWarnings) {
  actiontest::ServiceHome home;
  const CheckCase exports{"Export", inDesignTemplate, leaveFile, exportAction("[press QUALITY]", "savewarninglog=\"1\" indesignpagenumlength=\"4\""), {}};
  const CheckCase unknown{"Unknown", inDesignTemplate, leaveFile, exportAction("No such profile"), {}};
  QDir().mkpath(home.path(QStringLiteral("fonts")));
  home.writeSettings({&exports, &unknown},
                     "indesignfonts=\"" + home.path(QStringLiteral("fonts/")).toUtf8() +
                         "\" retrytime=\"300\" minretries=\"100\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("12-13.indd"), twoPageInDesignDocument(), "Export");
  home.drop(QStringLiteral("20.indd"), twoPageInDesignDocument(missingFont), "Export");
  home.drop(QStringLiteral("30.indd"), twoPageInDesignDocument(), "Unknown");

  // Pages 12 and 13 of the item code: the PDF takes the first page's name.
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("0012.pdf")); }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.trace().toStdString();
  EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("0012.pdf")), QString());
  EXPECT_EQ(testsupport::pdfPageText(out + QStringLiteral("0012.pdf"), 2).contains(QStringLiteral("Page two")), true);

  // Warnings: the log beside where the PDF would be, no PDF; the document,
  // left in its hot folder, is not processed further.
  EXPECT_TRUE(eventually([&] {
    return home.trace().contains(QStringLiteral("in-Export/20.indd error : there are warnings : Font VandrelMissing-Bold "
                                                "(Vandrel Missing Bold) not installed."));
  })) << home.trace().toStdString();
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("0020.log")),
            QByteArray("Font VandrelMissing-Bold (Vandrel Missing Bold) not installed. "));
  EXPECT_FALSE(QFile::exists(out + QStringLiteral("0020.pdf")));

  // A profile InDesign does not have: the file waits for its retry.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("30.indd waits for its retry: PDF profile No such profile not found")))
      << home.userLog().toStdString();
  actiontest::ServiceHome::stop(vandrel);
  // The worker made its fonts folder, so the check has nothing to warn about.
  EXPECT_FALSE(home.userLog().contains(QStringLiteral("Cannot find indesign/adobe common files font folder")))
      << home.userLog().toStdString();
  EXPECT_EQ(filesIn(out), (QStringList{QStringLiteral("0012.pdf"), QStringLiteral("0020.log")}));
  EXPECT_EQ(filesIn(home.path(QStringLiteral("in-Export"))), (QStringList{QStringLiteral("12-13.indd"), QStringLiteral("20.indd")}));
}

TEST(InDesignService, TheProfileOfAPrefixListEntryOrErrorSixtyWhenNoEntryMatches) {
  actiontest::ServiceHome home;
  // Names starting with 1 take the profile; nothing else matches.
  const CheckCase listed{"Listed", inDesignTemplate, leaveFile,
                         "<action type=\"Convert\" converttype=\"13\" destinationfolderid=\"1\" "
                         "indesignpagenumlength=\"4\"><prefixes useprefix=\"1\"><prefix prefix=\"1\" pnfrom=\"1\" "
                         "pnto=\"1\" prefixtext=\"[press QUALITY]\"/></prefixes></action>",
                         {}};
  QDir().mkpath(home.path(QStringLiteral("fonts")));
  home.writeSettings({&listed}, "indesignfonts=\"" + home.path(QStringLiteral("fonts/")).toUtf8() +
                                    "\" retrytime=\"300\" minretries=\"100\"");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("12.indd"), twoPageInDesignDocument(), "Listed");
  home.drop(QStringLiteral("30.indd"), twoPageInDesignDocument(), "Listed");
  const QString out = home.path(QStringLiteral("out/"));
  EXPECT_TRUE(eventually([&] { return filesIn(out).contains(QStringLiteral("0012.pdf")); }, 60'000))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  // No entry: the file fails at once, it does not wait for a retry.
  EXPECT_TRUE(eventually([&] {
    return home.trace().contains(QStringLiteral("in-Listed/30.indd error : Error 60: No matching prefix for file 30.indd"));
  })) << home.trace().toStdString();
  EXPECT_FALSE(home.userLog().contains(QStringLiteral("waits for its retry"))) << home.userLog().toStdString();
  actiontest::ServiceHome::stop(vandrel);
  EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("0012.pdf")});
}

}  // namespace
