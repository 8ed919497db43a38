/*
 * Checks a class that both builds and reads files of tab-separated records. For writing, reset
 * starts a text, the add calls extend it, and save puts a line with the record count in front
 * unless reset was told to leave it out. For reading, load takes a file and readLine steps through
 * it, while the field calls look at the current line. The count line also decides the encoding:
 * with it the rest is read as UTF-8, without it as Latin-1.
 */
#include "model/xml/CSave.h"

#include "app/Logs.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <limits>

namespace {

// Copies each field into a string of its own, so the result stays valid once the reader moves to
// its next line.
QStringList fieldsOf(const CSave& reader) {
  QStringList out;
  for (int i = 0; i < reader.fieldCount(); ++i) out << reader.field(i).toString();
  return out;
}

std::vector<QStringList> readAll(CSave& reader) {
  std::vector<QStringList> lines;
  while (reader.readLine()) lines.push_back(fieldsOf(reader));
  return lines;
}

QByteArray userLog(const testsupport::ProgramFolder& folder) {
  Logs::instance().close();  // flushes
  return testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
}

}  // namespace

TEST(CSave, WritesCountLineThenUtf8TextAndReloadsEqualRecords) {
  testsupport::ProgramFolder folder;
  const std::vector<QStringList> records = {
      {QStringLiteral("1"), QStringLiteral("Grüße €"), QString(), QStringLiteral("x")},
      {QStringLiteral("2"), QStringLiteral("𝄞 clef"), QStringLiteral("last")},
      {QStringLiteral("3"), QString()},
  };
  CSave save;
  save.reset(200 * 3);
  for (const QStringList& record : records) save.addLine("%s", record.join(QLatin1Char('\t')));
  ASSERT_TRUE(save.save(0, "%s/list.dat", folder.path()));

  // The count line ends in CR LF, the records in LF alone. An empty string in a record leaves two
  // tabs together, or a tab at the end of the line, and comes back as an empty field.
  const QByteArray expected = "000003\r\n" + QStringLiteral("1\tGrüße €\t\tx\n2\t𝄞 clef\tlast\n3\t\n").toUtf8();
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("list.dat"))), expected);
  // The mask covers the read, write and execute rights of the group and of others, so the file
  // must be open to its owner alone.
  EXPECT_EQ(QFileInfo(folder.file(QStringLiteral("list.dat"))).permissions() & 0x0077, QFileDevice::Permissions());

  CSave reader;
  ASSERT_TRUE(reader.load("%s/list.dat", folder.path()));
  EXPECT_TRUE(reader.utf8());
  EXPECT_EQ(reader.entryCount(), 3);
  EXPECT_EQ(readAll(reader), records);
}

TEST(CSave, EmptyListIsCountLineOnly) {
  testsupport::ProgramFolder folder;
  CSave save;
  save.reset();
  ASSERT_TRUE(save.save(0, "%s/empty.dat", folder.path()));
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("empty.dat"))), QByteArray("000000\r\n"));
  ASSERT_TRUE(save.load("%s/empty.dat", folder.path()));
  EXPECT_EQ(save.entryCount(), 0);
  EXPECT_FALSE(save.readLine());
}

TEST(CSave, LargeCountUsesSevenDigits) {
  testsupport::ProgramFolder folder;
  CSave save;
  save.reset(2'000'000);
  // Each addLine call counts as a record even without text. Six digits are a minimum width, so
  // 1234567 takes seven instead of being cut.
  for (int i = 0; i < 1'234'567; ++i) save.addLine();
  ASSERT_TRUE(save.save(0, "%s/big.dat", folder.path()));
  EXPECT_TRUE(testsupport::readFile(folder.file(QStringLiteral("big.dat"))).startsWith("1234567\r\n"));
}

TEST(CSave, NoCountLineWritesTextAlone) {
  testsupport::ProgramFolder folder;
  CSave save;
  save.reset(0, true);
  save.add("<a%s/>", QStringLiteral(" b=\"c\""));
  ASSERT_TRUE(save.save(0, "%s/plain.xml", folder.path()));
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("plain.xml"))), QByteArray("<a b=\"c\"/>"));
  EXPECT_EQ(save.digest().size(), 32);
  EXPECT_EQ(save.digest(), save.digest().toUpper());
}

// A starting state on disk, the save mode and the backup expected afterwards. Mode 0 leaves the
// .OLD file alone, mode 1 replaces it if there is a current file, and mode 2 does so unless the
// backup is as large as the newly written file.
struct BackupCase {
  const char* name;
  int mode;
  const char* oldBefore;  // nullptr: no .OLD file
  bool currentExists;
  const char* oldAfter;   // nullptr: no .OLD file afterwards
};

void PrintTo(const BackupCase& c, std::ostream* os) { *os << c.name; }

class CSaveBackup : public ::testing::TestWithParam<BackupCase> {};

TEST_P(CSaveBackup, LeavesTheFilesOnDisk) {
  const BackupCase& c = GetParam();
  testsupport::ProgramFolder folder;
  const QString path = folder.file(QStringLiteral("files.xml"));
  const QString backup = path + QStringLiteral(".OLD");
  if (c.currentExists) testsupport::writeFile(path, "previous");
  if (c.oldBefore) testsupport::writeFile(backup, c.oldBefore);

  CSave save;
  save.reset();
  save.addLine("new");  // 4 bytes of text: a same-size backup is 12 bytes
  ASSERT_TRUE(save.save(c.mode, "%s", path));

  EXPECT_EQ(testsupport::readFile(path), QByteArray("000001\r\nnew\n"));
  if (c.oldAfter) {
    EXPECT_EQ(testsupport::readFile(backup), QByteArray(c.oldAfter));
  } else {
    EXPECT_FALSE(QFileInfo::exists(backup));
  }
}

// The saved file has 8 bytes of count line and 4 of text, so in mode 2 "twelve bytes" matches and
// stays while "eleven byte" is replaced. The current content, "previous", has 8 bytes, so it isn't
// what the backup is measured against. The names become test names and must be unique and without
// blanks.
INSTANTIATE_TEST_SUITE_P(
    Modes, CSaveBackup,
    ::testing::Values(BackupCase{"Mode0NeverMakesBackup", 0, nullptr, true, nullptr},
                      BackupCase{"Mode0LeavesOldBackup", 0, "ancient", true, "ancient"},
                      BackupCase{"Mode1ReplacesBackup", 1, "ancient", true, "previous"},
                      BackupCase{"Mode1WithoutCurrentKeepsNothingNew", 1, nullptr, false, nullptr},
                      BackupCase{"Mode1WithoutCurrentKeepsOldBackup", 1, "ancient", false, "ancient"},
                      BackupCase{"Mode2SameSizeKeepsBackup", 2, "twelve bytes", true, "twelve bytes"},
                      BackupCase{"Mode2OtherSizeReplacesBackup", 2, "eleven byte", true, "previous"},
                      BackupCase{"Mode2NoBackupMakesOne", 2, nullptr, true, "previous"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CSave, SaveIntoMissingFolderFailsAndLogs) {
  testsupport::ProgramFolder folder;
  CSave save;
  save.reset();
  save.addLine("x");
  // Saving doesn't create missing folders; it returns false and logs a message.
  EXPECT_FALSE(save.save(0, "%s/missing/dir/x.dat", folder.path()));
  EXPECT_TRUE(userLog(folder).contains("CSave::save Could not save file"));
}

TEST(CSave, LoadMissingFileFailsQuietlyAndAnUnreadableOneIsLogged) {
  testsupport::ProgramFolder folder;
  CSave reader;
  EXPECT_FALSE(reader.load("%s/none.dat", folder.path()));
  EXPECT_FALSE(reader.readLine());
  EXPECT_FALSE(userLog(folder).contains("Could not open file")) << "not saved yet is no loss";
  // A folder of that name exists but can't be opened as a file, which sets this failure apart from
  // a missing file.
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("folder.dat")));
  EXPECT_FALSE(reader.load("%s/folder.dat", folder.path()));
  EXPECT_TRUE(userLog(folder).contains("Could not open file")) << userLog(folder).toStdString();
}

// The bytes of a file and what reading them must give. entryCount is the number stated in the
// count line, or 0 without one, and needn't match the lines found: one case states 42 and holds a
// single line.
struct ReadCase {
  const char* name;
  QByteArray file;
  bool utf8;
  int entryCount;
  std::vector<QStringList> lines;
};

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class CSaveRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(CSaveRead, SplitsLinesAndFields) {
  const ReadCase& c = GetParam();
  testsupport::ProgramFolder folder;
  testsupport::writeFile(folder.file(QStringLiteral("in.dat")), c.file);
  CSave reader;
  ASSERT_TRUE(reader.load("%s/in.dat", folder.path()));
  EXPECT_EQ(reader.utf8(), c.utf8);
  EXPECT_EQ(reader.entryCount(), c.entryCount);
  EXPECT_EQ(readAll(reader), c.lines);
}

QStringList L(std::initializer_list<const char*> items) {
  QStringList out;
  for (const char* item : items) out << QString::fromUtf8(item);
  return out;
}

// Without a valid count line the first line is data and is returned. The byte E9 is then é in
// Latin-1, whereas FF and FE in a UTF-8 file each become one replacement character. A last line
// without a line end is still read.
INSTANTIATE_TEST_SUITE_P(
    Files, CSaveRead,
    ::testing::Values(
        ReadCase{"TabsGiveFields", "000001\r\na\tb\t\tc\n", true, 1, {L({"a", "b", "", "c"})}},
        ReadCase{"TrailingTabGivesEmptyLastField", "000001\r\na\t\n", true, 1, {L({"a", ""})}},
        ReadCase{"LineEndsAndEmptyLinesSkipped", "000003\r\na\r\nb\nc\r\n\n\nd", true, 3,
                 {L({"a"}), L({"b"}), L({"c"}), L({"d"})}},
        ReadCase{"CountLineSwitchesToUtf8", "42\r\n\xc3\xa9\n", true, 42, {L({"é"})}},
        ReadCase{"NoCountLineReadsLatin1FromFirstLine", "a\tb\n\xe9\n", false, 0, {L({"a", "b"}), L({"é"})}},
        ReadCase{"WrongCountLineReadsLatin1", "abc\n\xe9\n", false, 0, {L({"abc"}), L({"é"})}},
        ReadCase{"InvalidUtf8IsReplacedNotDropped", "000001\r\nok\t\xff\xfe\n", true, 1,
                 {L({"ok", "\xef\xbf\xbd\xef\xbf\xbd"})}},
        ReadCase{"EmptyFile", "", false, 0, {}}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(CSave, ManyTabsGiveTheFirst99Fields) {
  testsupport::ProgramFolder folder;
  QStringList parts;
  // 0 to 120 makes 121 fields. Index 99 and beyond can't be reached as fields, but rawLine still
  // has the full text.
  for (int i = 0; i <= 120; ++i) parts << QString::number(i);
  testsupport::writeFile(folder.file(QStringLiteral("wide.dat")), "000001\r\n" + parts.join(QLatin1Char('\t')).toUtf8());
  CSave reader;
  ASSERT_TRUE(reader.load("%s/wide.dat", folder.path()));
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.fieldCount(), 99);
  EXPECT_EQ(fieldsOf(reader), parts.mid(0, 99));
  EXPECT_TRUE(reader.field(99).isEmpty());
  EXPECT_EQ(reader.rawLine().size(), parts.join(QLatin1Char('\t')).size());
}

TEST(CSave, OverlongLines) {
  testsupport::ProgramFolder folder;
  // 12000 characters exceed the line limit. In both encodings the whole long line is used up by
  // one read, so the following read gives "next" and not a remainder.
  const QByteArray longLine(12'000, 'x');
  testsupport::writeFile(folder.file(QStringLiteral("u.dat")), "000002\r\n" + longLine + "\nnext\n");
  testsupport::writeFile(folder.file(QStringLiteral("a.dat")), longLine + "\nnext\n");
  CSave reader;
  ASSERT_TRUE(reader.load("%s/u.dat", folder.path()));
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.field(0), QString());  // UTF-8: read as an empty line
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.field(0), QStringLiteral("next"));
  ASSERT_TRUE(reader.load("%s/a.dat", folder.path()));
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.field(0).size(), CSave::maxLineCharacters);  // 8-bit: cut
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.field(0), QStringLiteral("next"));
}

TEST(CSave, NumericFieldsReadLikeAtoi) {
  testsupport::ProgramFolder folder;
  // A number is read up to the first character that doesn't fit, so 12abc gives 12 and x gives 0.
  // An index past the last field gives 0 too.
  testsupport::writeFile(folder.file(QStringLiteral("n.dat")), "000001\r\n-1\t18446744073709551615\t12abc\tx\n");
  CSave reader;
  ASSERT_TRUE(reader.load("%s/n.dat", folder.path()));
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.fieldInt(0), -1);
  EXPECT_EQ(reader.fieldUInt64(1), 18446744073709551615ULL);
  EXPECT_EQ(reader.fieldInt(2), 12);
  EXPECT_EQ(reader.fieldInt(3), 0);
  EXPECT_EQ(reader.fieldInt(50), 0);
}

TEST(CSave, NumbersOutOfRangeAreBadFieldsReadAsZero) {
  testsupport::ProgramFolder folder;
  // The first two are the exact limits of a signed 64-bit number and are kept. One step beyond
  // them, or beyond the unsigned limit, gives 0 rather than a wrapped or clamped value, so the
  // result alone can't tell a bad field from a real 0.
  testsupport::writeFile(folder.file(QStringLiteral("n.dat")),
                         "000001\r\n-9223372036854775808\t9223372036854775807\t9223372036854775808\t"
                         "-9223372036854775809\t18446744073709551616\t99999999999999999999999\n");
  CSave reader;
  ASSERT_TRUE(reader.load("%s/n.dat", folder.path()));
  ASSERT_TRUE(reader.readLine());
  EXPECT_EQ(reader.fieldInt(0), std::numeric_limits<qint64>::min());
  EXPECT_EQ(reader.fieldInt(1), std::numeric_limits<qint64>::max());
  EXPECT_EQ(reader.fieldInt(2), 0);
  EXPECT_EQ(reader.fieldInt(3), 0);
  EXPECT_EQ(reader.fieldUInt64(4), 0u);
  EXPECT_EQ(reader.fieldInt(5), 0);
}

TEST(CSave, AttributesAreEscaped) {
  CSave save;
  save.reset();
  save.addAttribute(u"name", u"a\"b<c");
  // A false flag writes nothing. The two blanks before "on" are the trailing one of "name" and its
  // own leading one.
  save.addBoolAttribute(u"off", false);
  save.addBoolAttribute(u"on", true);
  EXPECT_EQ(save.text(), QStringLiteral(" name=\"a&quot;b&lt;c\"  on=\"1\" "));
}

TEST(CSave, DigestIsMd5OfUtf8UpToFirstNul) {
  CSave save;
  save.reset(0, true);
  save.append(u"abc");
  // QString(QChar(0)) is a string of one NUL character, not an empty one. The bytes end there
  // after toUTF8, so the digest covers "abc" alone.
  save.append(QString(QChar(0)) + QStringLiteral("ignored"));
  save.toUTF8();
  EXPECT_EQ(save.bytes(), QByteArray("abc"));
  EXPECT_EQ(save.digest(), QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}
