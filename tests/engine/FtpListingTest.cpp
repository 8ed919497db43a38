/*
 * Checks how directory listings from an FTP server become entries and how the names in them are
 * turned back into bytes. One parameterized test parses single Unix or DOS lines and compares all
 * four fields; the plain tests cover whole listings, malformed lines and name round trips. The
 * parsing tests share a fixed UTC clock, because lines without a year get theirs from it.
 */
#include "engine/ftp/FtpListing.h"
#include "engine/ftp/FtpNames.h"

#include <gtest/gtest.h>

namespace {

using ftp::FtpListEntry;

// Yearless lines are dated against this moment: "Dec 24 18:00" must become 2025, since December
// 2026 is still ahead. "Mar 11 01:02" is also ahead, but by only 13 hours and 2 minutes, and is
// expected to stay in 2026.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

struct ListingCase {
  const char* line;
  const char* name;
  FtpListEntry::Type type;
  std::uint64_t size;
  QDateTime modified;
};

// GoogleTest finds this overload by argument-dependent lookup and shows the listing line as the
// parameter, instead of dumping the bytes of the struct.
void PrintTo(const ListingCase& c, std::ostream* os) { *os << c.line; }

QDateTime at(int year, int month, int day, int hour = 0, int minute = 0) {
  return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

class ListingLine : public testing::TestWithParam<ListingCase> {};

TEST_P(ListingLine, Parses) {
  const ListingCase& c = GetParam();
  const std::optional<FtpListEntry> entry = ftp::parseListLine(QString::fromUtf8(c.line), now);
  ASSERT_TRUE(entry.has_value()) << c.line;
  EXPECT_EQ(entry->name, QString::fromUtf8(c.name));
  EXPECT_EQ(entry->type, c.type);
  EXPECT_EQ(entry->size, c.size);
  EXPECT_EQ(entry->modified, c.modified);
}

INSTANTIATE_TEST_SUITE_P(
    UnixAndDos, ListingLine,
    testing::Values(
        // Unix ls -l: with a time (this year, or last year when it would lie in the future), with a year.
        ListingCase{"-rw-r--r--   1 vandrel  staff     1048576 Feb 28 09:15 job 0042.pdf", "job 0042.pdf", FtpListEntry::File, 1048576, at(2026, 2, 28, 9, 15)},
        ListingCase{"-rw-r--r--   1 vandrel  staff          12 Dec 24 18:00 last-year.txt", "last-year.txt", FtpListEntry::File, 12, at(2025, 12, 24, 18, 0)},
        ListingCase{"drwxr-xr-x   2 1000     1000         4096 Jan  5  2021 Archive", "Archive", FtpListEntry::Directory, 4096, at(2021, 1, 5)},
        ListingCase{"lrwxrwxrwx   1 root     root            7 Mar 09 07:30 current -> Archive", "current", FtpListEntry::Link, 7, at(2026, 3, 9, 7, 30)},
        ListingCase{"-rw-rw-r--+  1 owner             5000000000 Mar 11 01:02 huge.tif", "huge.tif", FtpListEntry::File, 5000000000ull, at(2026, 3, 11, 1, 2)},
        ListingCase{"-rw-r--r--    1 user     group           0 Jul 04  2019  leading blank", " leading blank", FtpListEntry::File, 0, at(2019, 7, 4)},
        // DOS / IIS: two- and four-digit years, AM/PM and 24-hour clocks.
        ListingCase{"03-09-26  02:05PM                 2048 Order form.xml", "Order form.xml", FtpListEntry::File, 2048, at(2026, 3, 9, 14, 5)},
        ListingCase{"12-31-99  12:00AM       <DIR>          Old Jobs", "Old Jobs", FtpListEntry::Directory, 0, at(1999, 12, 31, 0, 0)},
        ListingCase{"01-15-2024  23:59                  77 late.txt", "late.txt", FtpListEntry::File, 77, at(2024, 1, 15, 23, 59)},
        ListingCase{"06-01-25  12:30PM                    1 noon.txt", "noon.txt", FtpListEntry::File, 1, at(2025, 6, 1, 12, 30)}));

TEST(FtpListing, SkipsNoiseAndDotEntries) {
  const QByteArray raw =
      "total 24\r\n"
      "drwxr-xr-x   2 u g 4096 Mar 01 10:00 .\r\n"
      "drwxr-xr-x   2 u g 4096 Mar 01 10:00 ..\r\n"
      "-rw-r--r--   1 u g   10 Mar 01 10:00 a.pdf\r\n"
      "\r\n"
      "this is not a listing line\n"
      "03-01-26  10:00AM       <DIR>          Sub\n";
  const std::vector<FtpListEntry> entries = ftp::parseListing(raw, now);
  // The count must hold before entries[0] and entries[1] are touched, hence ASSERT. The seven raw
  // lines leave two: the total, both dot folders, the blank line and the stray sentence drop out.
  // Both styles and both line endings may be mixed in one listing.
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, QStringLiteral("a.pdf"));
  EXPECT_EQ(entries[1].name, QStringLiteral("Sub"));
  EXPECT_EQ(entries[1].type, FtpListEntry::Directory);
}

TEST(FtpListing, RejectsMalformedLines) {
  for (const char* line : {"-rw-r--r-- 1 u g 10 Foo 01 10:00 bad-month", "13-45-26 10:00AM 5", "drwx", ""}) {
    EXPECT_FALSE(ftp::parseListLine(QString::fromUtf8(line), now).has_value()) << line;
  }
}

// A listed name goes back to the server in the bytes it came in, whatever
// they are: as UTF-8 when they were UTF-8, else in its Windows-1252 form.
TEST(FtpNames, EveryByteOfAListedNameGoesBackAsItCame) {
  QByteArray everyHighByte;
  for (int value = 0x80; value < 0x100; ++value) everyHighByte += static_cast<char>(value);
  // The literal is split after \x81 because b and e are hex digits too and would otherwise be read
  // as part of the escape.
  std::vector<QByteArray> names = {everyHighByte, QByteArray("\x81" "ber \x8D\x8F\x90\x9D.pdf")};
  for (int value = 1; value < 0x100; ++value) {
    // Slash, CR and LF are left out because they separate folders and lines; NUL is avoided by
    // starting at 1.
    if (value != '/' && value != '\r' && value != '\n') names.push_back(QByteArray("a") + static_cast<char>(value) + "b.pdf");
  }
  for (const QByteArray& bytes : names) {
    const QString name = ftp::decodeServerName(bytes);
    // Encoding the decoded name again tells which way it came in. For a lone E9 between ASCII
    // letters, which is not valid UTF-8, the result cannot equal the input, so the Windows-1252
    // form has to give E9 back. If there is no such form, value_or yields an empty array and the
    // comparison below fails.
    const bool utf8 = name.toUtf8() == bytes;
    const QByteArray sent = utf8 ? name.toUtf8() : ftp::windows1252(name).value_or(QByteArray());
    EXPECT_EQ(sent.toHex(), bytes.toHex());
    if (!utf8) {
      EXPECT_TRUE(ftp::hasWindows1252Form(name)) << bytes.toHex().toStdString();
    }
  }
}

}  // namespace
