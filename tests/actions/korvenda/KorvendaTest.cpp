// Publishing to Korvenda: the settings record and its check, the points in
// time, the publication worked out for a file, the document (golden file)
// and publishkorvenda.log.
#include "actions/korvenda/AKorvendaPublish.h"
#include "actions/korvenda/KorvendaPublication.h"
#include "actions/korvenda/KorvendaSettings.h"
#include "app/CWException.h"
#include "model/files/File.h"
#include "model/flow/QuorvaneRecords.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace actions;

// Builds the time in the machine's own zone. Numbers out of range give an invalid QDateTime, not a
// corrected date, so a typing slip shows up as a failed comparison.
QDateTime local(int y, int m, int d, int h, int min = 0) { return QDateTime(QDate(y, m, d), QTime(h, min)); }

TEST(Korvenda, TimestampsOfEachKind) {
  timestampStruct t(QStringLiteral("kvto"));
  // 2026-12-16 is a Wednesday.
  const QDateTime base = local(2026, 12, 16, 9, 30);
  // No type has been set yet, so this also pins the kind a new record starts with: the base time
  // comes back unchanged and the name plays no part.
  EXPECT_EQ(t.extract(QStringLiteral("x"), base), base);  // kind 1
  t.type = timestampStruct::atHour;
  t.hour = 18;
  t.day = 5;  // Friday
  // From Wednesday 16 December the next Friday is the 18th. The minutes of the base time are
  // dropped: 09:30 leads to 18:00 sharp, not 18:30.
  EXPECT_EQ(t.extract(QStringLiteral("x"), base), local(2026, 12, 18, 18));
  // The publish day itself counts when its hour is not later than the set hour.
  EXPECT_EQ(t.extract(QStringLiteral("x"), local(2026, 12, 18, 18, 45)), local(2026, 12, 18, 18));
  // An hour of 19 is past the set 18, so this Friday no longer counts and the result is a full
  // week later, on the 25th.
  EXPECT_EQ(t.extract(QStringLiteral("x"), local(2026, 12, 18, 19)), local(2026, 12, 25, 18));
  // Day -1 stands for no particular weekday. At 19:00 the set hour of the 16th has passed, so the
  // very next day is taken instead of one a week away.
  t.day = -1;
  EXPECT_EQ(t.extract(QStringLiteral("x"), local(2026, 12, 16, 19)), local(2026, 12, 17, 18));
  // Kind 0: seconds since 1970 (UTC) in the name, hours added.
  t.type = timestampStruct::fromFileName;
  t.addHours = 2;
  t.position.fromText = QStringLiteral("_");
  t.position.toText = QStringLiteral(".");
  t.position.forward = true;
  // The text between "_" and "." is 1000, and two added hours are 7200 seconds, so the result is
  // second 8200 of the epoch. The base time has no influence here.
  EXPECT_EQ(t.extract(QStringLiteral("issue_1000.pdf"), base), QDateTime::fromSecsSinceEpoch(1000 + 7200));
  try {
    // Without a "_" there is no text to read. The call has to throw, since FAIL() on the next line
    // ends the test if it returns.
    t.extract(QStringLiteral("issue.pdf"), base);
    FAIL() << "no time in the name";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error extracting timestamp from filename"));
  }
}

TEST(Korvenda, ReadsMissingNumbersAsZeroAndCutsTheTitle) {
  // The map leaves out kvfromday and the type of the removal time on purpose, so the checks below
  // can show what absent attributes turn into.
  XmlAttributeMap element{{QStringLiteral("kvtitle"), QString(600, u'x')}, {QStringLiteral("kvuseskin"), "1"},
                          {QStringLiteral("kvskinid"), "4"}, {QStringLiteral("kvfromtype"), "2"},
                          {QStringLiteral("kvfromhour"), "18"}};
  korvendaStruct k;
  k.readXML(element);
  // Of the 600 characters given, the first record keeps 499 at most.
  EXPECT_EQ(k.title.size(), 499);
  EXPECT_TRUE(k.useSkin);
  EXPECT_EQ(k.skinId, 4);
  EXPECT_EQ(k.publishFrom.type, timestampStruct::atHour);
  EXPECT_EQ(k.publishFrom.hour, 18);
  EXPECT_EQ(k.publishFrom.day, 0);
  // An absent type is read as 0, and 0 is the kind that takes the time from the file name. It is
  // not the kind a freshly built record has.
  EXPECT_EQ(k.removeAt.type, timestampStruct::fromFileName);
  // Without a static link both times must be immediate and never.
  EXPECT_EQ(k.check(QStringLiteral("Entry X: ")),
            (QStringList{"Please fill out from field in  Entry X: timestamp to remove publishing",
                         "Please fill out to field in  Entry X: timestamp to remove publishing",
                         "Entry X: use skin is not checked this means that publish from must be immediately and "
                         "remove must be never"}));
}

// Calls the action's publication() directly, without starting the program. The moment is fixed at
// Wednesday 16 December 2026, 09:30, so that results which depend on the weekday stay the same on
// each run.
class KorvendaFile : public ::testing::Test {
 protected:
  KorvendaFile() {
    project.name = QStringLiteral("Autumn");
    // The two lists belong together by index: 1 to 8 and 20 to 23, which makes 8 + 4 = 12 pages.
    project.pagefrom = {1, 20};
    project.pageto = {8, 23};
    // The file holds a pointer to the fixture's own project, so a test can change the project
    // after construction and the next run() sees it.
    file.project = &project;
    file.projectCode = QStringLiteral("AUT");
  }
  KorvendaPublication run(const QString& name, KeptAttributes settings) {
    file.name = name;
    action.korvenda = std::move(settings);
    return action.publication(file, local(2026, 12, 16, 9, 30));
  }
  // Gives the message of the CWException, or an empty string when the publication succeeds. An
  // expected message therefore also fails to match if nothing was thrown.
  QString failure(const QString& name, KeptAttributes settings) {
    try {
      run(name, std::move(settings));
    } catch (const CWException& e) {
      return e.message();
    }
    return {};
  }
  ProjectType project;
  File file;
  AKorvendaPublish action;
};

TEST_F(KorvendaFile, WorksOutLanguageTitlePagesAndTimes) {
  // Positions count from 1 and include both ends: in "de_Autumn.pdf" characters 1 to 2 are "de"
  // and 4 to 9 are "Autumn".
  const KeptAttributes settings{{"kvtitle", "$title issue"},       {"kvuseextracttitle", "1"},
                                {"kvtitlefrom", "4"},              {"kvtitleto", "9"},
                                {"kvtitleforward", "1"},           {"kvuseextractlanguage", "1"},
                                {"kvlangfrom", "1"},               {"kvlangto", "2"},
                                {"kvlangforward", "1"},            {"kvfromtype", "1"},
                                {"kvtotype", "2"},                 {"kvtohour", "18"},
                                {"kvtoday", "5"},                  {"kvdeleteonunpublish", "1"}};
  const auto p = run(QStringLiteral("de_Autumn.pdf"), settings);
  EXPECT_EQ(p.language, QStringLiteral("DE"));
  EXPECT_EQ(p.title, QStringLiteral("Autumn issue"));
  // The pages of 1-8 and 20-23 are counted, not named.
  EXPECT_EQ(p.pages, QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12"));
  // Type 1 means immediately, which is written as an empty time and not as the current one.
  EXPECT_EQ(p.from, QString());
  EXPECT_EQ(p.till, QStringLiteral("2026-12-18 18:00"));
  // With kvdeleteonunpublish set, the deletion takes the same time as the end of publishing.
  EXPECT_EQ(p.deleteAt, p.till);
  EXPECT_EQ(p.projectName, QStringLiteral("Autumn"));
  EXPECT_EQ(p.projectCode, QStringLiteral("AUT"));
}

TEST_F(KorvendaFile, RefusesWhatItCannotPublish) {
  const KeptAttributes language{{"kvuseextractlanguage", "1"}, {"kvlangfrom", "1"}, {"kvlangto", "2"},
                                {"kvlangforward", "1"},        {"kvfromtype", "1"}, {"kvtotype", "1"}};
  EXPECT_EQ(failure(QStringLiteral("ge_x.pdf"), language), QStringLiteral("Illegal language identifier 'GE' in filename"));
  // The name is shorter than the two characters asked for, which is reported differently from two
  // characters that form no known language.
  EXPECT_EQ(failure(QStringLiteral("e"), language), QStringLiteral("Could not extract language from filename"));
  // Here the limits are texts and not positions, and neither "XX" nor "YY" occurs in the name.
  const KeptAttributes title{{"kvuseextracttitle", "1"}, {"kvtitlefrom", "XX"}, {"kvtitleto", "YY"},
                             {"kvfromtype", "1"},        {"kvtotype", "1"}};
  EXPECT_EQ(failure(QStringLiteral("a.pdf"), title), QStringLiteral("Could not extract $title variable from filename"));
  project.pagefrom.clear();
  project.pageto.clear();
  EXPECT_EQ(failure(QStringLiteral("a.pdf"), {}), QStringLiteral("Project must have custom view project 'Autumn' does not"));
}

TEST(Korvenda, PublicationDocumentMatchesTheGoldenFile) {
  // The times for the end and the deletion stay unset, so the golden file and the log also cover
  // empty values. The "&" in the group name and the "<issue>" in the title need escaping in XML.
  KorvendaPublication p;
  p.groupId = 7;
  p.groupName = QStringLiteral("Mags & more");
  p.projectName = QStringLiteral("Autumn");
  p.projectCode = QStringLiteral("AUT");
  p.language = QStringLiteral("DE");
  p.vectorize = true;
  p.pages = QStringLiteral("1,2,3,4,5,6,7,8,9,10,11,12");
  p.skinId = QStringLiteral("4");
  p.from = QStringLiteral("2026-12-18 18:00");
  p.displayArchive = true;
  p.title = QStringLiteral("Autumn <issue>");
  const QByteArray golden =
      testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/actions/golden/korvenda-publish.xml"));
  EXPECT_EQ(publicationDocument(QStringLiteral("urn:example:import"), p).toUtf8(), golden);

  QTemporaryDir dir;
  const QString log = dir.filePath(QStringLiteral("publishkorvenda.log"));
  // The first call creates the file with its heading line, the second adds a line without
  // repeating it. The log takes the title as it is, with no XML escaping.
  ASSERT_TRUE(appendPublicationLog(log, p));
  p.title = QStringLiteral("Winter");
  ASSERT_TRUE(appendPublicationLog(log, p));
  EXPECT_EQ(testsupport::readFile(log),
            "project\tproject code\ttitle\tpublish from\tpublish to\tdelete at\tlanguage\tpages\n"
            "Autumn\tAUT\tAutumn <issue>\t2026-12-18 18:00\t\t\tDE\t1,2,3,4,5,6,7,8,9,10,11,12\n"
            "Autumn\tAUT\tWinter\t2026-12-18 18:00\t\t\tDE\t1,2,3,4,5,6,7,8,9,10,11,12\n");
}

}  // namespace
