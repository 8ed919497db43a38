// The object reader against qpdf's own view of the same files, and on
// hand-made tables: subsections, updates, cycles, line ends and the files it
// must refuse.
#include "pdf/CPdfReader.h"

#include "support/ChildProcess.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using pdf::CPdfReader;

namespace {

// Object number -> the text between "obj" and "endobj".
using Objects = std::map<int, QByteArray>;

qint64 lastStartxref(const QByteArray& pdf) {
  // The last occurrence counts, since an updated file holds one startxref per update. The 9 skips
  // the keyword itself; the file must contain it.
  const qsizetype at = pdf.lastIndexOf("startxref");
  return pdf.mid(at + 9).trimmed().split('\n').first().trimmed().toLongLong();
}

// Appends the objects and a table of one subsection per object (entry lines
// ended by `eol`, two bytes); `prev` < 0: no /Prev, else that offset (0: the
// file's current startxref).
QByteArray appendSection(QByteArray pdf, const Objects& objects, qint64 prev, const char* eol = " \n", int size = 20) {
  std::map<int, qsizetype> offsets;
  for (const auto& [number, body] : objects) {
    // Taken before the body is appended, so the offset is that of the first digit of the object
    // number.
    offsets[number] = pdf.size();
    pdf += QByteArray::number(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const qsizetype xref = pdf.size();
  // This must be read before the section's own startxref is appended below, or the section would
  // name itself as its predecessor.
  const qint64 previous = prev == 0 ? lastStartxref(pdf) : prev;
  pdf += "xref\n";
  for (const auto& [number, offset] : offsets) {
    // Ten digits, the eight characters of " 00000 n" and a two-byte line end make the 20 bytes of
    // a table entry.
    pdf += QByteArray::number(number) + " 1\n" + QByteArray::number(offset).rightJustified(10, '0') + " 00000 n" + eol;
  }
  pdf += "trailer\n<< /Size " + QByteArray::number(size) + " /Root 1 0 R /ID [<00ff>(a)] ";
  // A negative value writes no /Prev. Zero never arrives here as a request for offset 0, because
  // it was replaced above.
  if (previous > 0) pdf += "/Prev " + QByteArray::number(previous);
  return pdf + " >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

// Reduces the index to number and offset, the form in which qpdf's list can be compared with it in
// one step.
std::map<std::uint32_t, qint64> offsetsOf(const CPdfReader& reader) {
  std::map<std::uint32_t, qint64> offsets;
  for (const auto& [number, entry] : reader.entries()) offsets[number] = entry.offset;
  return offsets;
}

// What `qpdf --show-xref` lists as uncompressed objects.
std::map<std::uint32_t, qint64> qpdfOffsets(const QString& path) {
  const auto run = testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-xref"), path});
  // An EXPECT, because ASSERT macros return without a value and do not compile in a function that
  // returns a map.
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  std::map<std::uint32_t, qint64> offsets;
  static const QRegularExpression line(QStringLiteral("^(\\d+)/\\d+: uncompressed; offset = (\\d+)$"),
                                       QRegularExpression::MultilineOption);
  for (auto it = line.globalMatch(QString::fromLatin1(run.output)); it.hasNext();) {
    const auto match = it.next();
    offsets[match.captured(1).toUInt()] = match.captured(2).toLongLong();
  }
  return offsets;
}

class CPdfReaderTest : public ::testing::Test {
 protected:
  QString write(const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    testsupport::writeFile(path, bytes);
    return path;
  }
  QTemporaryDir dir;
};

TEST_F(CPdfReaderTest, TheIndexEqualsQpdfsOnFilesWithIncrementalUpdates) {
  const QString original = write(QStringLiteral("made.pdf"), testsupport::makePdf(3));
  const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
  // The reader refuses cross-reference streams, so qpdf first rewrites the file with a classic
  // table.
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"),
                                    {QStringLiteral("--object-streams=disable"), original, plain}).exitCode, 0);
  QByteArray pdf = testsupport::readFile(plain);
  // Two small updates: both tables end in the last kilobyte, and the newest
  // (the last "startxref") names object 2 again.
  pdf = appendSection(pdf, {{2, "<< /Old true >>"}, {12, "(new)"}}, 0, " \n", 13);
  pdf = appendSection(pdf, {{2, "<< /Newest true >>"}}, 0, "\r\n", 13);
  const QString updated = write(QStringLiteral("updated.pdf"), pdf);
  const CPdfReader reader(updated);
  ASSERT_TRUE(reader.status()) << reader.failure().toStdString();
  const auto expected = qpdfOffsets(updated);
  // Guards the comparison below: two empty maps would be equal as well.
  EXPECT_GE(expected.size(), 8u);
  EXPECT_EQ(offsetsOf(reader), expected);
  // 31 bytes are the 8 of "2 0 obj" with its line end, the 18 of the dictionary, a line end and
  // "endo". They prove that the newest of three versions of object 2 is indexed.
  EXPECT_EQ(pdf.mid(reader.entry(2)->offset, 31), QByteArray("2 0 obj\n<< /Newest true >>\nendo"));
  // The highest object number is 12, and the count includes number 0.
  EXPECT_EQ(reader.objectCount(), 13u);
  EXPECT_EQ(reader.entry(13), nullptr);
}

TEST_F(CPdfReaderTest, SubsectionsFreeEntriesLineEndsAndCycles) {
  // Objects 0..2 (0 free) and 7..8 in one table: 1, 2, 7, 8 are indexed.
  QByteArray pdf = "%PDF-1.4\n";
  const qsizetype xref = pdf.size();
  // The entry for object 7 ends in a bare line feed and is 19 bytes long, the others 20, so
  // entries cannot be found by stepping 20 bytes at a time. The /Prev inside /Info belongs to a
  // nested dictionary and must not be followed: offset 5 lies in the file header.
  pdf += "xref\n0 3\n0000000000 65535 f\r\n0000000009 00000 n\r\n0000000010 00002 n \r"
         "7 2\n0000000011 00000 n\n0000000012 00000 n \ntrailer << /Size 9999999 /Info << /Prev 5 >> >>\n";
  pdf += "startxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
  CPdfReader reader = CPdfReader::fromBytes(pdf);
  ASSERT_TRUE(reader.status()) << reader.failure().toStdString();
  // The offsets 9 to 12 point into the table itself and not at objects: building the index does
  // not look at what stands there.
  EXPECT_EQ(offsetsOf(reader), (std::map<std::uint32_t, qint64>{{1, 9}, {2, 10}, {7, 11}, {8, 12}}));
  EXPECT_EQ(reader.entry(2)->generation, 2);
  // One more than the highest number in the table, 8, whatever the exaggerated /Size claims.
  EXPECT_EQ(reader.objectCount(), 9u);
  EXPECT_EQ(reader.entry(0), nullptr);

  // A newer section that frees object 1 hides its older entry; a /Prev
  // back to a section already read ends the chain.
  const qsizetype second = pdf.size();
  // This section gets no startxref of its own; it is reached through the /Prev of the third one.
  pdf += "xref\n1 1\n0000000000 00001 f \ntrailer\n<< /Prev " + QByteArray::number(xref) + " >>\n";
  const qsizetype third = pdf.size();
  pdf += "xref\n3 1\n0000000013 00000 n \ntrailer\n<< /Prev " + QByteArray::number(second) + " >>\n";
  // The first section points back at the newest: a cycle of three.
  pdf.replace("/Size 9999999", "/Prev " + QByteArray::number(third).rightJustified(7, '0'));
  // The number put in above is padded to seven digits, so "/Prev " and the number take the same 13
  // bytes as the text they replace. Any other length would shift the later sections away from
  // their offsets.
  pdf += "startxref\n" + QByteArray::number(third) + "\n%%EOF\n";
  reader = CPdfReader::fromBytes(pdf);
  ASSERT_TRUE(reader.status()) << reader.failure().toStdString();
  // Read from the newest: 3 is added, 1 is freed, then 2, 7 and 8 are added while the old entry of
  // 1 stays hidden.
  EXPECT_EQ(offsetsOf(reader), (std::map<std::uint32_t, qint64>{{2, 10}, {3, 13}, {7, 11}, {8, 12}}));
}

TEST_F(CPdfReaderTest, FilesItCannotIndexAreRefusedWithAReason) {
  // The base of the broken variants: the header takes 9 bytes, so object 1 stands at offset 9,
  // which the entryBeyond case relies on.
  const QByteArray good = appendSection("%PDF-1.4\n", {{1, "<< >>"}}, -1);
  ASSERT_TRUE(CPdfReader::fromBytes(good).status());
  const QString streams = dir.filePath(QStringLiteral("streams.pdf"));
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--object-streams=generate"),
                                                           write(QStringLiteral("in.pdf"), testsupport::makePdf(2)),
                                                           streams}).exitCode, 0);
  // The edit changes the length of the trailer, which stands behind the table, so startxref still
  // points at the right byte.
  QByteArray hybrid = good;
  hybrid.replace("/Size 20", "/XRefStm 9");
  // Only the newest trailer names /Prev 0 (the older bytes keep their offsets).
  QByteArray withPrevZero = appendSection(good, {{2, "1"}}, -1);
  // appendSection takes 0 to mean the current startxref and cannot write a literal /Prev 0, so it
  // is inserted afterwards.
  withPrevZero.insert(withPrevZero.lastIndexOf("/ID"), "/Prev 0 ");
  QByteArray beyond = good;
  beyond.replace("startxref\n" + QByteArray::number(lastStartxref(good)), "startxref\n999999");
  // The reason is a part of the failure text, so a file that is refused for some other cause does
  // not pass. In noTrailer the startxref line follows the entries directly and is taken for a
  // subsection header, hence that reason.
  const struct {
    const char* name;
    QByteArray bytes;
    const char* reason;
  } cases[] = {
      {"stream", testsupport::readFile(streams), "cross-reference stream"},
      {"hybrid", hybrid, "/XRefStm"},
      {"noStartxref", QByteArray(good).replace("startxref", "startxyz"), "no startxref"},
      {"beyond", beyond, "no offset inside the file"},
      {"prevZero", withPrevZero, "not an offset above 0"},
      {"prevBeyond", appendSection(good, {{2, "1"}}, 99999999), "beyond the end"},
      {"badHeader", QByteArray(good).replace("\n1 1\n", "\n1 x\n"), "subsection header"},
      {"shortEntry", QByteArray(good).replace(" 00000 n", ""), "malformed entry"},
      {"entryBeyond", QByteArray(good).replace("0000000009 00000 n", "0000099999 00000 n"), "beyond the end"},
      {"noTrailer", good.left(good.indexOf("trailer")) + "startxref\n" + QByteArray::number(lastStartxref(good)),
       "malformed subsection header"},
      {"openTrailer", QByteArray(good).replace(" >>\nstartxref", "\nstartxref"), "without its end"},
  };
  for (const auto& c : cases) {
    const CPdfReader reader = CPdfReader::fromBytes(c.bytes);
    EXPECT_FALSE(reader.status()) << c.name;
    EXPECT_TRUE(reader.failure().contains(QLatin1String(c.reason))) << c.name << ": " << reader.failure().toStdString();
    // A refused file leaves no partial index. In prevBeyond the newest table is well formed, and
    // still none of its entries may remain.
    EXPECT_TRUE(reader.entries().empty()) << c.name;
  }
  const CPdfReader missing(dir.filePath(QStringLiteral("missing.pdf")));
  EXPECT_FALSE(missing.status());
  EXPECT_TRUE(missing.failure().contains(QLatin1String("cannot open")));
}

}  // namespace
