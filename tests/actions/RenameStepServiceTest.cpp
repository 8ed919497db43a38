// The real program in service mode: the rename rules that read the stored
// item codes deliver, hold, retry or divert a file by what they find.
#include "CheckCases.h"
#include "ServiceHome.h"

#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::VandrelProcess;

// The positions count from 0 and include both ends: 0 to 3 takes four characters, so "0001.pdf"
// gives item code 0001.
const QByteArray renameItemCodes = "extension=\"*.PDF\" nopccheck=\"1\" pnfrom=\"0\" pnto=\"3\"";

// A move to "out" with one rule that inserts before the extension.
QByteArray renamedMove(const QByteArray& rule, const QByteArray& options = {}) {
  // `options` lands inside the start tag as it stands, so it must be a list of attributes; `rule`
  // becomes the child element.
  return "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" " + options + "><renamerules>" + rule +
         "</renamerules></action>";
}

// With 0001 stored under PAG, "0001.pdf" becomes "0001PAG.pdf". 0002 has no stored entry, so its
// file is held with result 3.
const CheckCase renameProjectFlow{"Project", renameItemCodes, "", renamedMove("<renamerule type=\"5\" at=\".\" left=\"1\"/>"), {}};
// The same rule, but with a second destination: 0003 is not stored either, yet its file goes to
// "notify" under its old name with result 5 and is not held.
const CheckCase renameAlternativeFlow{"Alternative", renameItemCodes, "",
                                renamedMove("<renamerule type=\"5\" at=\".\" left=\"1\"/>",
                                          "moveinsertprojectcode=\"1\" altdestinationfolderid=\"2\""),
                                {}};
// Needs no stored entry: 0004 is not in the item code file, and "0004.pdf" still leaves as
// "0004-0004-" plus the year.
const CheckCase renameTimeFlow{"Time", renameItemCodes, "",
                         renamedMove("<renamerule type=\"6\" insert=\"-$itemcode-%Y\" at=\".\" left=\"1\"/>"), {}};
// The insert value picks a stored metadata field by its number. 0005 has field 125 with "cover"
// and becomes "0005cover.pdf"; 0006 has only field 124, so its file is held with result 4.
const CheckCase renameMetadataFlow{"Metadata", renameItemCodes, "", renamedMove("<renamerule type=\"7\" insert=\"125\" at=\".\" left=\"1\"/>"),
                             {}};
// Extends a code to the longer stored one that begins with it: 0007 finds 00079999. Nothing stored
// begins with 0008, which gives result 2 and a retry.
const CheckCase renameCompleteFlow{"Complete", renameItemCodes, "", renamedMove("<renamerule type=\"10\"/>"), {}};
// Here the name carries a project code too: "OLD0020" splits into OLD (0 to 2) and 0020 (3 to 6).
// Item 0020 is stored under NEW, so the file leaves as "NEW0020.pdf".
const CheckCase renameCheckFlow{"Check", "extension=\"*.PDF\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"6\"", "",
                          renamedMove("<renamerule type=\"11\"/>"), {}};

// The ids and filename_text values must agree with the project columns given to renameStoredItem,
// such as PAG with 13 and NEW with 15.
const QByteArray renameProjects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Catalogue\" filename_text=\"PAG\" id=\"13\" project_group_id=\"7\"/>\n"
    " <PROJECT name=\"Old\" filename_text=\"OLD\" id=\"14\" project_group_id=\"7\"/>\n"
    " <PROJECT name=\"New\" filename_text=\"NEW\" id=\"15\" project_group_id=\"7\"/>\n"
    "</Quorvane>\n";

// One line of the item code file: tab-separated item, project, project id and time in seconds,
// closed by CRLF. `metadata` follows the time directly, so it has to bring its own leading tab, as
// in "\t125\tcover".
QByteArray renameStoredItem(const char* item, const char* project, int id, const QByteArray& metadata = {}) {
  return QByteArray(item) + '\t' + project + '\t' + QByteArray::number(id) + '\t' +
         QByteArray::number(QDateTime::currentSecsSinceEpoch()) + metadata + "\r\n";
}

struct RenameCase {
  const char* flow;
  const char* name;
  // When null, only the answered result is checked.
  const char* delivered;  // the path under the program folder, or null
  int result;             // what the rules answered
};

TEST(RenameStepService, StoredItemCodesDecideWhereAndUnderWhichNameAFileGoes) {
  ServiceHome home;
  home.writeSettings({&renameProjectFlow, &renameAlternativeFlow, &renameTimeFlow, &renameMetadataFlow, &renameCompleteFlow, &renameCheckFlow},
                     "itemcodeunique=\"1\"");
  testsupport::writeFile(home.path(QStringLiteral("Projects.XML")), renameProjects);
  // Written before the program starts. 0002, 0003, 0004 and 0008 have no entry here, and their
  // cases depend on that.
  testsupport::writeFile(home.path(QStringLiteral("DB files/itemCodes.dat")),
                         renameStoredItem("0001", "PAG", 13) + renameStoredItem("0005", "PAG", 13, "\t125\tcover") +
                             renameStoredItem("0006", "PAG", 13, "\t124\tback") + renameStoredItem("00079999", "PAG", 13) +
                             renameStoredItem("0020", "NEW", 15));
  const QByteArray year = QByteArray::number(QDate::currentDate().year());
  // The case table keeps only a pointer into this array, so it must outlive `cases` and stay
  // unchanged.
  const QByteArray stamped = "out/0004-0004-" + year + ".pdf";
  const std::vector<RenameCase> cases{
      {"Project", "0001.pdf", "out/0001PAG.pdf", 0},
      {"Project", "0002.pdf", nullptr, 3},
      {"Alternative", "0003.pdf", "notify/0003.pdf", 5},
      {"Time", "0004.pdf", stamped.constData(), 0},
      {"Metadata", "0005.pdf", "out/0005cover.pdf", 0},
      {"Metadata", "0006.pdf", nullptr, 4},
      {"Complete", "0007.pdf", "out/00079999.pdf", 0},
      {"Complete", "0008.pdf", nullptr, 2},
      {"Check", "OLD0020.pdf", "out/NEW0020.pdf", 0},
  };
  VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  // All files are dropped before the first wait, so the waits below overlap instead of adding up.
  for (const RenameCase& c : cases) home.drop(QLatin1String(c.name), QByteArray("content of ") + c.name, c.flow);

  for (const RenameCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.delivered) {
      const QString target = home.path(QLatin1String(c.delivered));
      EXPECT_TRUE(eventually([&] { return QFileInfo::exists(target); })) << home.userLog().toStdString();
      // Each file's content names its source, so a result delivered under another file's name
      // would show.
      EXPECT_EQ(testsupport::readFile(target), QByteArray("content of ") + c.name);
    }
    // The trace line has the form "in-Project/0002.pdf ret : 3". Cases with result 0 are proved by
    // their delivery alone.
    if (c.result != 0) {
      const QString answered = QStringLiteral("in-%1/%2 ret : %3").arg(QLatin1String(c.flow), QLatin1String(c.name)).arg(c.result);
      EXPECT_TRUE(eventually([&] { return home.trace().contains(answered); })) << answered.toStdString();
    }
  }
  // The file sent to retry says why; the held ones were neither delivered nor failed.
  EXPECT_TRUE(home.userLogShows(QStringLiteral("0008.pdf waits for its retry: Itemcode 0008 not found in database")))
      << home.userLog().toStdString();
  // Of the nine files, 0002 and 0006 are held, 0008 waits for its retry and 0003 went to "notify",
  // which leaves five. The count comes after the loop, when every case has been answered or
  // delivered.
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))).size(), 5) << filesIn(home.path(QStringLiteral("out"))).join(u' ').toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  ServiceHome::stop(vandrel);
}

}  // namespace
