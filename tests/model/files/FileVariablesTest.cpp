/*
 * Checks how placeholders in a text are replaced by the properties of a file, by a week number and
 * by parts of a date. Each test passes a sample file and a fixed time to expandFileVariables. Its
 * first flag turns on date formatting and its second puts a backslash before regex characters in
 * the inserted values. Stored fields also need a hot folder on the file, since the item code list
 * is reached through it.
 */
#include "model/files/File.h"
#include "model/files/FileVariables.h"

#include "model/SampleFlow.h"
#include "model/files/StoredItemCodes.h"

#include <gtest/gtest.h>

namespace {

// The values are picked to expose mistakes: two dots show that the title ends at the last one, the
// plus sign needs escaping, and the size does not fit in 32 bits.
struct SampleFile : File {
  SampleFile() {
    name = QStringLiteral("a.b.pdf");
    folder = QStringLiteral("/hot/in/");
    projectCode = QStringLiteral("A+B");
    itemCode = QStringLiteral("0042");
    size = 3'000'000'000ull;
  }
};

const QDateTime someDay(QDate(2024, 3, 5), QTime(14, 7, 9));

}  // namespace

TEST(FileVariables, VariablesExpandToTheFileValues) {
  const SampleFile file;
  struct Case {
    const char* text;
    bool escape;
    const char* expected;
  };
  // Unknown names stay as they are, but $id with no stored value vanishes together with its
  // digits, so "x$id0y" gives "xy".
  const Case cases[] = {
      {"$filesize", false, "3000000000"},
      {"$filesize", true, "3000000000"},
      {"$filetitle", false, "a.b"},
      {"$filetitle", true, "a\\.b"},
      {"$projectcode", true, "A\\+B"},
      {"$projectcode", false, "A+B"},
      {"$itemcode-$filename", false, "0042-a.b.pdf"},
      {"$fullpath", false, "/hot/in/a.b.pdf"},
      {"$folder", true, "/hot/in/"},
      {"cost $5 and $unknown", false, "cost $5 and $unknown"},
      {"x$id", false, "x"},
      {"x$id0y", false, "xy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(expandFileVariables(file, QString::fromUtf8(c.text), false, c.escape, someDay),
              QString::fromUtf8(c.expected))
        << c.text;
  }
}

TEST(FileVariables, EscapingCoversEveryRegexCharacter) {
  SampleFile file;
  file.projectCode = QStringLiteral(".[]^-?+*()\\$|!x");
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("$projectcode"), false, true, someDay),
            QStringLiteral("\\.\\[\\]\\^\\-\\?\\+\\*\\(\\)\\\\\\$\\|\\!x"));
}

// Inserted text must not be scanned again, or this name would turn into "/hot/in/.pdf".
TEST(FileVariables, ValuesAreNotExpandedAgain) {
  SampleFile file;
  file.name = QStringLiteral("$folder.pdf");
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("$filename"), false, false, someDay), QStringLiteral("$folder.pdf"));
}

// Weeks run from Sunday to Saturday and take their number from their Thursday, so 3 January 2009
// is in week 1 and the next day in week 2.
TEST(FileVariables, WeekNumbers) {
  struct Case {
    QDate day;
    int week;
  };
  const Case cases[] = {
      {QDate(2008, 12, 28), 1},  // Sunday; its Thursday is 1 January 2009
      {QDate(2009, 1, 1), 1},
      {QDate(2009, 1, 3), 1},
      {QDate(2009, 1, 4), 2},
      {QDate(2008, 12, 27), 52},
      {QDate(2010, 1, 1), 53},  // Friday; its Thursday is 31 December 2009
      {QDate(2015, 12, 31), 53},
  };
  for (const Case& c : cases) EXPECT_EQ(weekNumber(c.day), c.week) << c.day.toString().toStdString();
  const SampleFile file;
  // %WW is replaced even with date formatting off, and is padded to two digits.
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("W%WW"), false, false, QDateTime(QDate(2008, 12, 28), QTime(9, 0))),
            QStringLiteral("W01"));
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("%WW"), true, false, QDateTime(QDate(2009, 1, 1), QTime(9, 0))),
            QStringLiteral("01"));
}

TEST(FileVariables, DateFormattingAndItsLimit) {
  const SampleFile file;
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("%Y%m%d_$itemcode"), true, false, someDay),
            QStringLiteral("20240305_0042"));
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("%Y%m%d"), false, false, someDay), QStringLiteral("%Y%m%d"));
  // The limit applies to the formatted result: %Y grows from two characters to four, so 123 + 4
  // fits, while 124 + 4 gives an empty string, not a shortened one.
  const QString fits = QString(123, QLatin1Char('x')) + QStringLiteral("%Y");  // 127 characters
  EXPECT_EQ(expandFileVariables(file, fits, true, false, someDay).size(), 127);
  const QString tooLong = QString(124, QLatin1Char('x')) + QStringLiteral("%Y");  // 128 characters
  EXPECT_TRUE(expandFileVariables(file, tooLong, true, false, someDay).isEmpty());
}

TEST(FileVariables, StoredFieldsComeFromTheItemCodeListOfTheFilesModel) {
  SampleFlow s;
  storedItemCodesType& codes = s.model.itemCodeList();
  // Both codes must equal those of SampleFile, or the file would not find this entry.
  itemCodeEntry* entry = codes.lookup(QStringLiteral("0042"), QStringLiteral("A+B"), true);
  ASSERT_NE(entry, nullptr);
  entry->setMeta(7, QStringLiteral("Big (red)"));
  SampleFile file;
  // Without a model the file has no stored fields.
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("[$id7]"), false, false, someDay), QStringLiteral("[]"));
  file.hotFolder = &s.folder(QStringLiteral("/hot/in/"));
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("[$id7] [$id8] [$id128]"), false, false, someDay),
            QStringLiteral("[Big (red)] [] [0]"));
  EXPECT_EQ(expandFileVariables(file, QStringLiteral("$id7"), false, true, someDay), QStringLiteral("Big \\(red\\)"));
}
