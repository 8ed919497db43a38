// Prefix lists: matching on name parts, contents and metadata; the settings
// elements and the `.lst` list file.
#include "actions/ActionTestSupport.h"

#include "actions/ContentSearch.h"
#include "actions/distribute/PrefixList.h"
#include "app/CWException.h"
#include "model/files/File.h"
#include "model/files/StoredItemCodes.h"
#include "support/TestSupport.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

using namespace actions;

namespace {

// `from` and `to` are texts with two meanings: a number is a position counted from 1, anything
// else is a marker to look for in the name.
prefixStruct namePart(const QString& prefix, const QString& from, const QString& to) {
  prefixStruct entry(prefixEntryText);
  entry.prefix = prefix;
  entry.setFrom(from);
  entry.setTo(to);
  return entry;
}

struct CompareCase {
  const char* prefix;
  bool regexp;
  const char* text;
  bool matches;
};

// Each ? stands for exactly one character, so AB1 is too short and AB123 too long, and case is
// ignored. A regular expression may match anywhere unless it is anchored: \d\d finds the 12 in
// a12. A pattern that cannot be parsed, such as a lone brace, simply does not match, even against
// the same text.
const CompareCase compareCases[] = {
    {"AB??", false, "ab12", true},    {"AB??", false, "ABxy", true},  {"AB??", false, "AB1", false},
    {"AB??", false, "AB123", false},  {"AB??", false, "", false},     {"^[0-9]+$", true, "0042", true},
    {"^[0-9]+$", true, "00x2", false}, {"{", true, "{", false},        {"\\d\\d", true, "a12", true},
};

TEST(PrefixList, ComparesWithWildCardsOrTheRegularExpressionDialect) {
  for (const auto& c : compareCases) {
    prefixStruct entry;
    entry.prefix = QString::fromUtf8(c.prefix);
    entry.regexp = c.regexp;
    EXPECT_EQ(entry.compare(QString::fromUtf8(c.text)), c.matches) << c.prefix << " / " << c.text;
  }
}

// `nameAfter` is filled in for failed matches too, since a name that did not match must come back
// unchanged.
struct NameCase {
  const char* from;
  const char* to;
  bool removePrefix;
  bool removeFromTo;
  const char* name;
  const char* prefix;
  bool matches;
  const char* nameAfter;
};

// In X_AB12.pdf the part between "_" and "." is AB12. Removing the prefix leaves X_.pdf; removing
// the markers as well leaves Xpdf. With AB13 both removals are requested but nothing is cut,
// because the part does not match.
const NameCase nameCases[] = {
    {"_", ".", false, false, "X_AB12.pdf", "AB12", true, "X_AB12.pdf"},
    {"_", ".", true, false, "X_AB12.pdf", "AB12", true, "X_.pdf"},
    {"_", ".", true, true, "X_AB12.pdf", "AB12", true, "Xpdf"},
    {"_", ".", true, true, "X_AB13.pdf", "AB12", false, "X_AB13.pdf"},
    {"1", "2", false, false, "AB12.pdf", "AB", true, "AB12.pdf"},      // positions 0 to 1
    {"_", ".", false, false, "XAB12.pdf", "AB12", false, "XAB12.pdf"},  // the marker is missing
};

TEST(PrefixList, NamePartsAreLocatedComparedAndRemoved) {
  File file;
  for (const auto& c : nameCases) {
    prefixStruct entry = namePart(QString::fromUtf8(c.prefix), QString::fromUtf8(c.from), QString::fromUtf8(c.to));
    entry.removePrefix = c.removePrefix;
    entry.removeFromTo = c.removeFromTo;
    file.name = QString::fromUtf8(c.name);
    // `match` edits the name it is given, so it gets a copy and the result can be compared on its
    // own.
    QString name = file.name;
    EXPECT_EQ(entry.match(file, name, nullptr), c.matches) << c.name;
    EXPECT_EQ(name, QString::fromUtf8(c.nameAfter)) << c.name;
  }
}

// The name has 12 characters with 0042 in the middle, four from either end. Backward mode starts
// at the right: position 5 from the end is the final 2, position 8 the first 0, and the part still
// reads as 0042, not reversed.
TEST(PrefixList, PositionsCountFromTheEndInBackwardMode) {
  File file;
  file.name = QStringLiteral("job_0042.pdf");
  prefixStruct entry = namePart(QStringLiteral("0042"), QStringLiteral("5"), QStringLiteral("8"));
  entry.forward = false;
  QString name = file.name;
  EXPECT_TRUE(entry.match(file, name, nullptr));
  entry.numberForwards = true;  // positions 4..7 from the start: "0042" is at 4..7
  // Counted from the start, the right end of the part is position 8 and its left end 5, so in
  // backward mode `from` is the larger number.
  entry.setFrom(QStringLiteral("8"));
  entry.setTo(QStringLiteral("5"));
  EXPECT_TRUE(entry.match(file, name, nullptr));
}

TEST(PrefixList, FirstMatchWinsThenTheDefaultThenErrorSixty) {
  prefixListType list(prefixEntryText);
  // Both entries match AB, so only their order decides, and the wild card wins by standing first.
  list.setEntries({namePart(QStringLiteral("A?"), QStringLiteral("1"), QStringLiteral("2")),
                   namePart(QStringLiteral("AB"), QStringLiteral("1"), QStringLiteral("2"))});
  // The default entry has a text but is not switched on yet, so the next lookups must not return
  // it.
  list.defaultEntry.text = QStringLiteral("fallback");
  File file;
  file.name = QStringLiteral("AB.pdf");
  QString name;
  auto found = list.findMatch(file, &name, true, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->prefix, QStringLiteral("A?"));
  file.name = QStringLiteral("CD.pdf");
  name = QStringLiteral("CD-renamed.pdf");
  // With false as the third argument a missing match gives an empty result instead of Error 60.
  // The name is still reset to that of the file, which overwrites "CD-renamed.pdf".
  EXPECT_FALSE(list.findMatch(file, &name, false, nullptr));
  EXPECT_EQ(name, file.name);
  try {
    // The name pointer may be null when the caller does not need the remaining name.
    list.findMatch(file, nullptr, true, nullptr);
    ADD_FAILURE() << "no Error 60";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error 60: No matching prefix for file CD.pdf"));
  }
  // Once the default is enabled, the same file that just raised Error 60 gets the default entry.
  list.useDefaultPrefix = true;
  name = QStringLiteral("other");
  found = list.findMatch(file, &name, true, nullptr);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text, QStringLiteral("fallback"));
  EXPECT_EQ(name, file.name);
}

TEST(PrefixList, ContentsAreSearchedInChunksAcrossTheirBoundaries) {
  testsupport::ProgramFolder home;
  const QString path = home.file(QStringLiteral("content.bin"));
  QByteArray bytes(3 * contentSearchChunk, 'x');
  // The seven bytes start three before the end of the first chunk, so "NEE" lies in one chunk and
  // "DLE!" in the next. A search that looked at each chunk alone would miss them.
  bytes.replace(contentSearchChunk - 3, 7, "NEEDLE!");
  testsupport::writeFile(path, bytes);
  EXPECT_EQ(fileContains(path, "NEEDLE!"), true);
  // The first six characters are there and the seventh is not. Comparing with false also proves
  // the file was read, because an empty optional is not equal to false.
  EXPECT_EQ(fileContains(path, "NEEDLES"), false);
  // A file that cannot be read gives no value, which is kept apart from "not found".
  EXPECT_FALSE(fileContains(home.file(QStringLiteral("missing")), "x").has_value());

  File file;
  file.name = QStringLiteral("content.bin");
  // The contents are read from `tempName`; `name` is no path and plays no part in the search.
  file.tempName = path;
  prefixStruct entry;
  entry.source = prefixFromContents;
  entry.prefix = QStringLiteral("NEEDLE");
  QString name;
  EXPECT_TRUE(entry.match(file, name, nullptr));
  file.tempName = home.file(QStringLiteral("gone.bin"));
  // `match` has no third answer, so a file that is gone counts as not matching.
  EXPECT_FALSE(entry.match(file, name, nullptr));
}

TEST(PrefixList, MetadataComesFromTheDocumentOrTheStoredItemCodes) {
  prefixStruct entry;
  entry.source = prefixFromMetadata;
  entry.lookupId = 128;
  entry.prefix = QStringLiteral("0");
  File file;
  file.name = QStringLiteral("never-stored.pdf");
  file.itemCode = QStringLiteral("never-stored-item");
  file.projectCode = QStringLiteral("P1");
  QString name;
  EXPECT_TRUE(entry.match(file, name, nullptr));  // the item counter of an unknown item is 0

  const QByteArray xml = "<items><item><item_property item_property_id=\"7\" data=\"Blue\"/></item></items>";
  // The document belongs to this test: `match` only reads it, and it is used twice before being
  // freed at the end. XML_PARSE_NONET keeps the parser from fetching anything over the network.
  xmlDoc* document = xmlReadMemory(xml.constData(), int(xml.size()), "meta.xml", nullptr, XML_PARSE_NONET);
  ASSERT_TRUE(document);
  // The lookup id selects the property with the same item_property_id, here "Blue". The pattern
  // bl?e matches it because case is ignored and ? takes the u.
  entry.lookupId = 7;
  entry.prefix = QStringLiteral("bl?e");
  EXPECT_TRUE(entry.match(file, name, document));
  // The document has no property 8, and a missing property is no match.
  entry.lookupId = 8;
  EXPECT_FALSE(entry.match(file, name, document));
  xmlFreeDoc(document);
}

TEST(PrefixList, ListLinesReadAsTheFormatSays) {
  prefixListType list(prefixEntryProjectGroup);
  // Preset to -1 so that the 0 below shows the count was really written.
  int dropped = -1;
  const auto entries = list.parseList("ABC\t12\t1\t4\t0\t1\t0\t1\t1\n", &dropped);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(dropped, 0);
  const prefixStruct& e = entries[0];
  EXPECT_EQ(e.prefix, QStringLiteral("ABC"));
  EXPECT_EQ(e.prefixFolder, 12);
  // The file counts positions from 1 and the entry from 0, so 1 and 4 become 0 and 3.
  EXPECT_EQ(e.fromPosition, 0);
  EXPECT_EQ(e.toPosition, 3);
  EXPECT_TRUE(e.forward);
  EXPECT_FALSE(e.numberForwards);
  EXPECT_FALSE(e.removePrefix);
  EXPECT_TRUE(e.removeFromTo);
  EXPECT_TRUE(e.relativeTo);
  // Missing flags count as 0; with three flags neither removefromto nor relativeto is read.
  const auto shortLine = list.parseList("X\t3\t\t\t1\t1\t1\n");
  ASSERT_EQ(shortLine.size(), 1u);
  EXPECT_TRUE(shortLine[0].removePrefix);
  EXPECT_FALSE(shortLine[0].removeFromTo);
}

// Eight lines go in and two come out. Dropped are the line with two fields, the folder that is no
// number, the flag 7, the marker of 20 characters, the prefix of 20,000 and the line with eleven
// fields where nine are expected. A bad line costs only itself; those after it are still read.
TEST(PrefixList, HostileListFilesLoadWhatIsSound) {
  prefixListType list(prefixEntryStatus);
  QByteArray bytes = "GOOD\t4\t\t\t0\t1\t0\t0\t0\n";
  bytes += "fewer\tfields\n";
  bytes += "BAD\tnot-a-number\t\t\t0\t1\t0\t0\t0\n";
  bytes += "FLAG\t4\t\t\t7\t1\t0\t0\t0\n";
  bytes += "LONG\t4\t" + QByteArray(20, 'm') + "\t\t0\t1\t0\t0\t0\n";
  bytes += QByteArray(20'000, 'z') + "\t1\t\t\t0\t0\t0\t0\t0\n";
  bytes += "EXTRA\t4\t\t\t0\t1\t0\t0\t0\t1\t1\n";
  // The bytes are taken as Latin-1, one character each, and not as a byte order mark. The line
  // ends in CR LF, and the CR must not become part of the last flag.
  bytes += "\xff\xfe\t5\t\t\t0\t1\t0\t0\t0\r\n";
  int dropped = 0;
  const auto entries = list.parseList(bytes, &dropped);
  EXPECT_EQ(dropped, 6);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].prefix, QStringLiteral("GOOD"));
  EXPECT_EQ(entries[1].prefix, QString::fromUtf8("\u00ff\u00fe"));
  EXPECT_EQ(entries[1].prefixFolder, 5);
}

TEST(PrefixList, ListFilesRoundTripByteExact) {
  testsupport::ProgramFolder home;
  const QString path = home.file(QStringLiteral("groups.lst"));
  // The second line starts with single bytes above 127. They have to be decoded on loading and
  // written back as the same single bytes, or the comparison with the copy fails.
  const QByteArray text = "ABC\t12\t1\t4\t0\t1\t0\t1\t1\n"
                          "\xe6\xf8\xe5\t7\t_\t.\t1\t0\t1\t0\t0\n";
  testsupport::writeFile(path, text);
  prefixListType list(prefixEntryProjectGroup);
  list.listFile = path;
  // Without an argument the path comes from `listFile`; with one, as further down, the given path
  // is read.
  ASSERT_TRUE(list.loadList());
  EXPECT_EQ(list.entries()->at(1).prefix, QString::fromUtf8("\u00e6\u00f8\u00e5"));
  const QString copy = home.file(QStringLiteral("copy.lst"));
  ASSERT_TRUE(list.saveList(copy));
  EXPECT_EQ(testsupport::readFile(copy), text);

  prefixListType folders(prefixEntryFolder);
  folders.setEntries({namePart(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("1"))});
  // An entry without a folder is written with -1, and its positions go back to counting from 1.
  EXPECT_EQ(folders.listText(), QByteArray("A\t-1\t1\t1\t0\t1\t0\t0\t0\n"));
  // A failed load must not empty the list, so the two entries read earlier are still there
  // afterwards.
  EXPECT_FALSE(list.loadList(home.file(QStringLiteral("missing.lst"))));
  EXPECT_EQ(list.size(), 2u);  // unchanged
}

// The settings elements, written exactly in the layout of the format.
const char* const listElement =
    "<action type=\"Prefix\" distributetype=\"0\" useprefix=\"1\"><prefixes useprefix=\"1\" "
    "synchronizelist=\"\" usedefaultprefix=\"1\" enablesynchronize=\"0\">\n"
    "<prefix pnfrom=\"_\" pnto=\".\" pnforward=\"1\" numberforwards=\"0\" removeprefix=\"1\" removefromto=\"0\" "
    "relativeto=\"0\" prefix=\"\" source=\"0\" regexp=\"0\"  flowpt1x=\"0\" flowpt1y=\"0\" flowpt2x=\"0\" flowpt2y=\"0\" "
    "prefixfolder=\"3\" lookupid=\"-1\" default=\"1\" />\n"
    "<prefix pnfrom=\"1\" pnto=\"4\" pnforward=\"0\" numberforwards=\"1\" removeprefix=\"0\" removefromto=\"1\" "
    "relativeto=\"1\" prefix=\"A&amp;?\" source=\"2\" regexp=\"1\"  flowpt1x=\"5\" flowpt1y=\"6\" flowpt2x=\"7\" "
    "flowpt2y=\"8\" prefixfolder=\"2\" lookupid=\"128\" />\n"
    "</prefixes>\n"
    "<statusprefixes useprefix=\"1\" synchronizelist=\"/srv/lists/st&amp;tus.lst\" usedefaultprefix=\"0\" "
    "enablesynchronize=\"1\">\n"
    "<prefix pnfrom=\"\" pnto=\"\" pnforward=\"1\" numberforwards=\"0\" removeprefix=\"0\" removefromto=\"0\" "
    "relativeto=\"0\" prefix=\"\" source=\"0\" regexp=\"0\" lookupid=\"-1\" prefixtext=\"x\" default=\"1\" />\n"
    "</statusprefixes>\n</action>\n";

TEST(PrefixList, SettingsElementsAreWrittenInTheFormatsLayout) {
  auto action = actiontest::read(QString::fromUtf8(listElement));
  ASSERT_TRUE(action);
  ASSERT_TRUE(action->destinationPrefixes);
  const prefixListType& list = *action->destinationPrefixes;
  EXPECT_TRUE(list.usePrefix);
  EXPECT_TRUE(list.useDefaultPrefix);
  // The element holds two prefixes, but the one marked default="1" goes to the default entry and
  // is not counted in the list.
  ASSERT_EQ(list.size(), 1u);
  const prefixStruct& entry = list.entries()->front();
  EXPECT_EQ(entry.prefix, QStringLiteral("A&?"));
  EXPECT_EQ(entry.fromPosition, 0);
  EXPECT_EQ(entry.toPosition, 3);
  EXPECT_EQ(entry.lookupId, 128);
  EXPECT_EQ(entry.source, prefixFromMetadata);
  EXPECT_TRUE(entry.regexp);
  EXPECT_TRUE(action->statusPrefixes.synchronizeList);

  CSave out;
  // Both lists are written one after the other into the same output, in the order they have in the
  // element, so one comparison covers them.
  list.writeXML(out, "prefixes");
  action->statusPrefixes.writeXML(out, "statusprefixes");
  const QString text = QString::fromUtf8(listElement);
  // The expected text is cut from the element itself, from the first list up to the closing action
  // tag. Spacing, line breaks and attribute order must therefore agree exactly, as must the
  // escaped ampersands.
  const QString expected = text.mid(text.indexOf(QStringLiteral("<prefixes")),
                                    text.indexOf(QStringLiteral("</action>")) - text.indexOf(QStringLiteral("<prefixes")));
  EXPECT_EQ(out.text(), expected);
}

TEST(PrefixList, AnEmptyUnusedStatusListIsNotWritten) {
  prefixListType list(prefixEntryStatus);
  CSave out;
  list.writeXML(out, "statusprefixes");
  EXPECT_TRUE(out.text().isEmpty());
  // Switching the list on is enough to have it written, though it still has no entries. The output
  // was empty until now, so the element must stand at its very start.
  list.usePrefix = true;
  list.writeXML(out, "statusprefixes");
  EXPECT_TRUE(out.text().startsWith(QStringLiteral("<statusprefixes useprefix=\"1\" synchronizelist=\"\"")));
}

}  // namespace
