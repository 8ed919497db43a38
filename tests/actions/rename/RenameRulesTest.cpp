// Rename rules: each type on a table of names, the counters, Creo codes, the
// XML-document rule and its limits, the rename step's results, and the
// renamerules.xml file.
#include "actions/ActionTestSupport.h"

#include "actions/rename/RenameRules.h"
#include "actions/rename/RenameRulesFile.h"
#include "app/CWException.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace actions;

namespace {

// A rule from its settings-file attributes.
renameRuleStruct rule(const QString& attributes) {
  actiontest::XmlDocument document(QStringLiteral("<renamerule %1/>").arg(attributes));
  // Goes through the same reader as a stored rule, so the tables below also test how attributes
  // are read. The document is a local because the attributes are taken from its root while the
  // rule is being read.
  ElementAttributes a(document.root());
  const auto read = renameRuleStruct::readXML(a);
  EXPECT_TRUE(read) << attributes.toStdString();
  // A rule that cannot be read has already been reported by the check above; the default rule only
  // lets the test run on to its end.
  return read.value_or(renameRuleStruct{});
}

// One row: the rule's attributes, the name before, the return value and the name after.
struct RuleCase {
  const char* name;
  const char* attributes;
  const char* in;
  // What applyRenameRules returns: 0 when the rule worked, 1 when its marker is not in the name.
  // In that case the name stays as it was.
  int result;
  const char* out;
};

// Positions count from 1. At 5 from the end of the six characters "ab.pdf", X lands behind the a.
// Deleting keeps the markers unless deleteall is set: "a_b_c.pdf" gives "a_.pdf", but "a_bc.pdf"
// gives "apdf". left="1" puts text before the marker or picks the first hit instead of the last.
// Moving cuts first and then looks for the place: "abc.pdf" becomes "c.pdf", and "ab" goes in
// after the dot, giving "c.abpdf".
const RuleCase ruleCases[] = {
    {"delete between markers", R"(type="0" from="_" to=".")", "a_b_c.pdf", 0, "a_.pdf"},
    {"delete with markers", R"(type="0" from="_" to="." deleteall="1")", "a_bc.pdf", 0, "apdf"},
    {"delete, marker missing", R"(type="0" from="#" to=".")", "abc.pdf", 1, "abc.pdf"},
    {"insert after marker", R"(type="1" insert="X" at="_")", "a_b.pdf", 0, "a_Xb.pdf"},
    {"insert before marker", R"(type="1" insert="X" at="_" left="1")", "a_b.pdf", 0, "aX_b.pdf"},
    {"insert at position from the end", R"(type="1" insert="X" at="5" atdirection="0")", "ab.pdf", 0, "aXb.pdf"},
    {"insert without at uses to", R"(type="1" to="2" insert="X")", "abc.pdf", 0, "aXbc.pdf"},
    {"replace all", R"(type="2" search="_" insert="-")", "a_b_c.pdf", 0, "a-b-c.pdf"},
    {"replace last", R"(type="4" search="_" insert="-")", "a_b_c.pdf", 0, "a_b-c.pdf"},
    {"replace first", R"(type="4" search="_" insert="-" left="1")", "a_b_c.pdf", 0, "a-b_c.pdf"},
    {"replace, absent", R"(type="4" search="#" insert="-")", "a_b.pdf", 0, "a_b.pdf"},
    {"append own part", R"(type="3" from="1" to="1" at="." left="1")", "ab.pdf", 0, "aba.pdf"},
    {"page number width", R"(type="14" from="_" to="." insert="4")", "x_7.pdf", 0, "x_0007.pdf"},
    {"page number zero stays", R"(type="14" from="_" to="." insert="4")", "x_0.pdf", 0, "x_0.pdf"},
    {"move a part", R"(type="15" from="1" to="2" deleteextracted="1" at=".")", "abc.pdf", 0, "c.abpdf"},
    {"copy a part", R"(type="15" from="1" to="1" at="." left="1")", "abc.pdf", 0, "abca.pdf"},
    {"counter, letters", R"(type="8" countertype="1" counterlength="3" at="." left="1")", "a.pdf", 0, "aAAA.pdf"},
    {"counter, number", R"(type="8" counterlength="4" at="." left="1")", "a.pdf", 0, "a0000.pdf"},
};

TEST(RenameRules, EachTypeOnATableOfNames) {
  File file;
  for (const auto& c : ruleCases) {
    SCOPED_TRACE(c.name);
    file.name = QString::fromUtf8(c.in);
    // The rules change this copy in place, while file keeps the name it came with.
    QString name = file.name;
    int increment = 0, number = 0;
    // The empty settings leave the counter at 0, hence AAA and 0000 in the counter rows.
    EXPECT_EQ(applyRenameRules(name, {rule(QString::fromUtf8(c.attributes))}, file, {}, increment, number), c.result);
    EXPECT_EQ(name, QString::fromUtf8(c.out));
  }
}

// One counter setting and the text it must give. Type 1 writes letters and type 0 digits; length
// is the least width, filled up with A or 0.
struct CounterCase {
  int type;
  int length;
  // 0 takes the counter as it is. With the default operand of 100, operation 1 gives the
  // remainder, 1234 % 100 = 34, and operation 2 the quotient, 1234 / 100 = 12.
  int operation;
  int counter;
  const char* text;
};

TEST(RenameRules, CountersAsNumbersAndLetters) {
  // Letters count in base 26 with A as zero: 26 is BA and 27 is BB. With width 0 a letter counter
  // of 0 writes nothing, so a width of at least 1 is needed to see the first A.
  const CounterCase cases[] = {{1, 3, 0, 0, "AAA"}, {1, 0, 0, 27, "BB"},   {1, 1, 0, 0, "A"},  {1, 1, 0, 26, "BA"},
                               {1, 0, 0, 0, ""},    {0, 4, 0, 7, "0007"},  {0, 1, 0, 7, "7"},  {0, 0, 1, 1234, "34"},
                               {0, 0, 2, 1234, "12"}};
  File file;
  file.name = QStringLiteral("n");
  for (const auto& c : cases) {
    renameRuleStruct r;
    r.type = renameInsertCounter;
    r.counterType = c.type;
    r.counterLength = c.length;
    r.counterOperation = c.operation;
    r.atDirection = false;  // an empty marker searched backward: the end
    QString name = file.name;
    RenameSettings settings;
    settings.counter = c.counter;
    int increment = 0, number = 0;
    EXPECT_EQ(applyRenameRules(name, {r, r}, file, settings, increment, number), 0);
    // Both counter rules of one pass see the same value.
    EXPECT_EQ(name, QStringLiteral("n") + QString::fromUtf8(c.text) + QString::fromUtf8(c.text)) << c.counter;
    // Each of the two rules adds its increment of 1. The sum is handed to the caller; the counter
    // in the settings is not moved on during the pass, which is why both texts are equal.
    EXPECT_EQ(increment, 2);
  }
}

TEST(RenameRules, CreoCodesBecomePageNumbers) {
  File file;
  file.name = QStringLiteral("10_3.pdf");
  file.itemCode = QStringLiteral("10");
  // Start and end are indexes into the name, the end included: 0 to 1 covers the two characters
  // "10" that the rule replaces.
  file.itemCodeStart = 0;
  file.itemCodeEnd = 1;
  const renameRuleStruct creo = rule(QStringLiteral(R"(type="9" from="_" to=".")"));
  QString name = file.name;
  int increment = 0, number = 0;
  EXPECT_EQ(applyRenameRules(name, {creo}, file, {}, increment, number), 0);
  // The code is the first page and the part between the markers the page within it: 10 + 3 - 1 =
  // 12.
  EXPECT_EQ(name, QStringLiteral("12_3.pdf"));

  file.name = QStringLiteral("10_003.pdf");
  name = file.name;
  EXPECT_EQ(applyRenameRules(name, {creo}, file, {}, increment, number), 0);
  // The new number takes the width of the page part: "003" has three digits, so 12 is written as
  // 012.
  EXPECT_EQ(name, QStringLiteral("012_003.pdf"));

  file.name = QStringLiteral("10_0.pdf");
  name = file.name;
  // Pages count from 1, so page 0 has no number and the rule fails.
  EXPECT_EQ(applyRenameRules(name, {creo}, file, {}, increment, number), renameFailed);
}

TEST(RenameRules, SubFolderNamesByDepth) {
  FolderNode hot;
  hot.name = QStringLiteral("/srv/hot");
  File file;
  file.hotFolder = &hot;
  file.folder = QStringLiteral("/srv/hot/A/B/");
  file.name = QStringLiteral("f.pdf");
  // For this type the insert attribute is read as the depth below the hot folder. Below /srv/hot,
  // A is level 1 and B level 2, so B goes in front of the name.
  renameRuleStruct r = rule(QStringLiteral(R"(type="13" insert="2" at="1")"));
  QString name = file.name;
  int increment = 0, number = 0;
  EXPECT_EQ(applyRenameRules(name, {r}, file, {}, increment, number), 0);
  EXPECT_EQ(name, QStringLiteral("Bf.pdf"));
  // The path has only two levels below the hot folder, so level 3 fails the rule and does not
  // insert an empty text.
  r.subfolderDepth = 3;
  name = file.name;
  EXPECT_EQ(applyRenameRules(name, {r}, file, {}, increment, number), renameFailed);
}

TEST(RenameRules, NoFailRulesAreSkippedAndTheFailingRuleIsNamed) {
  File file;
  file.name = QStringLiteral("abc.pdf");
  renameRuleStruct missing = rule(QStringLiteral(R"(type="0" from="#" to=".")"));
  const renameRuleStruct append = rule(QStringLiteral(R"(type="1" insert="X" at="1")"));
  QString name = file.name;
  int increment = 0, number = 0;
  // The first rule finds no "#" and ends the pass, so the second is not applied. number then tells
  // which rule it was, counted from 1.
  EXPECT_EQ(applyRenameRules(name, {missing, append}, file, {}, increment, number), renameFailed);
  EXPECT_EQ(number, 1);
  // Now the same failure only skips the rule: the second one still puts X in front, and number
  // ends at 2, the last rule reached.
  missing.mustMatch = false;
  EXPECT_EQ(missing.describe(1), QStringLiteral("1. DELETE From '#' To '.' Direction: Forward (No Fail)"));
  name = file.name;
  EXPECT_EQ(applyRenameRules(name, {missing, append}, file, {}, increment, number), 0);
  EXPECT_EQ(name, QStringLiteral("Xabc.pdf"));
  EXPECT_EQ(number, 2);
}

TEST(RenameRules, TheRenameStepFailsErrorSixtyOneAndUnusableNames) {
  auto action = createAction(actionMoveCopyFolder);
  File file;
  file.name = QStringLiteral("abc.pdf");
  // renameFile turns the failed rule into an exception and puts its number into the text, here #1.
  action->renameRules = {rule(QStringLiteral(R"(type="0" from="#" to=".")"))};
  QString name = file.name;
  try {
    renameFile(*action, name, file);
    ADD_FAILURE() << "no Error 61";
  } catch (const CWException& e) {
    EXPECT_EQ(e.message(), QStringLiteral("Error 61: Rename Rules do not match filename (rule #1 failed)"));
  }
  // Each pass first deletes all seven characters of "abc.pdf". What is then inserted gives "../x"
  // or "sub/x"; for the empty text no rule is added and the name stays empty. A name with a folder
  // in it or with nothing in it must be refused.
  for (const char* insert : {"../", "sub/", ""}) {
    SCOPED_TRACE(insert);
    action->renameRules = {rule(QStringLiteral(R"(type="0" from="1" to="7" deleteall="1")"))};
    if (*insert) action->renameRules.push_back(rule(QStringLiteral(R"(type="1" insert="%1x" at="1")").arg(insert)));
    name = file.name;
    EXPECT_THROW(renameFile(*action, name, file), CWException);
  }
  // Counter 7 with width 3 is written as 007 before the dot. The increment of 2 takes effect only
  // after the name is built.
  action->renameRules = {rule(QStringLiteral(R"(type="8" counterlength="3" at="." left="1" counterincrement="2")"))};
  action->renameCounter = 7;
  name = file.name;
  EXPECT_TRUE(renameFile(*action, name, file));
  EXPECT_EQ(name, QStringLiteral("abc007.pdf"));
  // Unlike applyRenameRules, which only reports the increment, renameFile adds it to the action's
  // counter: 7 + 2 = 9.
  EXPECT_EQ(action->renameCounter, 9);
}

TEST(RenameRules, TheXmlDocumentRuleReadsOnlyItsDocument) {
  testsupport::ProgramFolder home;
  const QString document = home.file(QStringLiteral("codes.xml"));
  testsupport::writeFile(document, "<codes><code item=\"f\">77</code></codes>");
  const QString secret = home.file(QStringLiteral("secret.xml"));
  // The word "hidden" marks this file: if it turns up in a new name, the rule has read a document
  // other than its own.
  testsupport::writeFile(secret, "<s>hidden</s>");
  File file;
  file.name = QStringLiteral("f.pdf");
  const auto run = [&](const QString& xpath, const QString& path) {
    renameRuleStruct r;
    r.type = renameInsertFromXml;
    r.xpath = xpath;
    r.xmlDocument = path;
    // Position 0 puts the text found in front, so 77 and "f.pdf" give "77f.pdf".
    r.atPosition = 0;
    QString name = file.name;
    int increment = 0, number = 0;
    const int result = applyRenameRules(name, {r}, file, {}, increment, number);
    return std::make_pair(result, name);
  };
  EXPECT_EQ(run(QStringLiteral("/codes/code[@item='f']"), document), std::make_pair(0, QStringLiteral("77f.pdf")));
  // An expression that selects nothing fails the rule by its return value, whereas a document that
  // does not exist throws, as the next line shows.
  EXPECT_EQ(run(QStringLiteral("/codes/none"), document).first, renameFailed);
  EXPECT_THROW(run(QStringLiteral("/codes"), home.file(QStringLiteral("missing.xml"))), CWException);
  // Another file through document() is refused, and so is a quote that tries to leave the expression.
  const auto neverReads = [&](const QString& xpath) {
    // Accepts both ways of refusing, an exception or a result without the other file's text, since
    // either keeps that text out of the name.
    try {
      return !run(xpath, document).second.contains(QStringLiteral("hidden"));
    } catch (const CWException&) {
      return true;
    }
  };
  EXPECT_TRUE(neverReads(QStringLiteral("document('%1')/s").arg(secret)));
  EXPECT_THROW(run(QStringLiteral("\"/><xsl:value-of select=\"'x'"), document), CWException);

  // Entities of a DTD are not expanded, external ones not fetched.
  const QString withEntities = home.file(QStringLiteral("entities.xml"));
  // The external entity points at the other file, so expanding &e; would bring its text into the
  // name.
  testsupport::writeFile(withEntities, QStringLiteral("<!DOCTYPE c [<!ENTITY e SYSTEM \"file://%1\">]><c>&e;</c>")
                                           .arg(secret)
                                           .toUtf8());
  const auto expanded = run(QStringLiteral("/c"), withEntities);
  EXPECT_FALSE(expanded.second.contains(QStringLiteral("hidden")));
}

// A FIFO (planted by a flow, say) or a folder as the rule's document fails
// the rule at once: no worker waits for a writer that never comes.
TEST(RenameRules, TheXmlDocumentRuleReadsOnlyARegularFile) {
  testsupport::ProgramFolder home;
  const QString fifo = home.file(QStringLiteral("codes.xml"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  File file;
  file.name = QStringLiteral("f.pdf");
  // The second path is a folder, which can be named like a document but is no regular file either.
  for (const QString& path : {fifo, home.path()}) {
    // Atomic because the test thread polls it while the reader may be setting it. message is a
    // plain string and is therefore read only after join().
    std::atomic<bool> done{false};
    QString message;
    // Runs in its own thread, because opening a FIFO for reading waits until someone opens it for
    // writing and would otherwise hold up the whole test.
    std::thread reader([&] {
      renameRuleStruct r;
      r.type = renameInsertFromXml;
      r.xpath = QStringLiteral("/codes");
      r.xmlDocument = path;
      QString name = file.name;
      int increment = 0, number = 0;
      try {
        applyRenameRules(name, {r}, file, {}, increment, number);
      } catch (const CWException& e) {
        // Caught inside the thread, since an exception that leaves a thread's function ends the
        // program.
        message = e.message();
      }
      done = true;
    });
    const bool ended = testsupport::eventually([&] { return done.load(); });
    if (!ended) {
      // Lets a reader blocked on the FIFO go, so that the test ends.
      const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) ::close(writer);
    }
    // Needed on both ways out: the thread uses locals of this loop by reference, and destroying a
    // thread that can still be joined ends the program.
    reader.join();
    EXPECT_TRUE(ended) << path.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("not a regular file"))) << message.toStdString();
  }
}

TEST(RenameRules, RuleElementsAreWrittenInTheFormatsLayout) {
  const renameRuleStruct counter =
      rule(QStringLiteral(R"(type="8" from="3" to="_" at="." left="1" countertype="1" counterlength="3")"));
  CSave out;
  counter.writeXML(out);
  // Compared character by character, including the two blanks after type. Fields the rule did not
  // set are written too, with their defaults, such as counteroperationnumber 100 and
  // counterincrement 1.
  EXPECT_EQ(out.text(),
            QStringLiteral("<renamerule type=\"8\"  mustmatch=\"1\" from=\"3\" to=\"_\" relativeto=\"0\" at=\".\" "
                           "atdirection=\"1\" direction=\"1\" numberforwards=\"1\" insert=\"\" search=\"\" deleteall=\"0\" "
                           "deleteextracted=\"0\" left=\"1\" counteroperation=\"0\" countertype=\"1\" "
                           "counteroperationnumber=\"100\" counterlength=\"3\" counterincrement=\"1\"/>\n"));
  // The number is passed in by the caller and is not part of the rule; from and to are left out,
  // as a counter rule does not use them.
  EXPECT_EQ(counter.describe(2), QStringLiteral("2. INSERT counter (letter)  At '.' Direction: Forward"));
  // The older form: insertprojectcode turns a rule into type 5.
  EXPECT_EQ(rule(QStringLiteral(R"(type="1" insertprojectcode="1")")).type, renameInsertProjectCode);
}

TEST(RenameRules, RuleFilesRoundTripByteExactWithNonAsciiNames) {
  // Chosen for what can get lost on the way: letters beyond ASCII, an escaped ampersand, the path
  // fields of an XML rule and a mustmatch that is not the default.
  std::vector<renameRuleStruct> rules = {rule(QStringLiteral(R"(type="2" search="ø" insert="Å &amp; é")")),
                                         rule(QStringLiteral(R"(type="12" xpath="/a" xmldocument="/srv/x.xml" at="1")")),
                                         rule(QStringLiteral(R"(type="13" insert="2" at="1" mustmatch="0")"))};
  const QByteArray text = renameRulesFileText(rules);
  // Lines end in CR LF, and there is no line end after the closing tag, as the check two lines
  // down shows.
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<renamerules>\r\n<renamerule type=\"2\" "));
  EXPECT_TRUE(text.contains("search=\"\xc3\xb8\""));
  EXPECT_TRUE(text.endsWith("\r\n</renamerules>"));
  const auto back = parseRenameRulesFile(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rules);
  // Writing what was read must give the same bytes, so reading and saving a file does not change
  // it.
  EXPECT_EQ(renameRulesFileText(*back), text);

  // An older export wrote one byte per character under its UTF-8 declaration.
  QByteArray older = text;
  // The single byte f8 is the same letter in Latin-1 but not valid UTF-8, so the reader has to
  // fall back for it. The other two letters keep their two-byte form here, which is why only
  // search is checked.
  older.replace("\xc3\xb8", "\xf8");
  const auto fromOlder = parseRenameRulesFile(older);
  ASSERT_TRUE(fromOlder);
  EXPECT_EQ(fromOlder->at(0).search, QString::fromUtf8("ø"));

  testsupport::ProgramFolder home;
  const QString path = home.file(QStringLiteral("renamerules.xml"));
  ASSERT_TRUE(exportRenameRules(path, rules));
  // Starts with one default rule, so that equality below also proves that an import replaces the
  // list and does not add to it.
  std::vector<renameRuleStruct> imported = {renameRuleStruct{}};
  ASSERT_TRUE(importRenameRules(path, imported));
  EXPECT_EQ(imported, rules);
}

TEST(RenameRules, FieldsOfAnotherTypeAreNotKeptSoFilesReadBackAsWritten) {
  const QByteArray text = "<renamerules>"
                          "<renamerule type=\"8\" xpath=\"/a\" xmldocument=\"/srv/x.xml\" counterlength=\"3\"/>"
                          "<renamerule type=\"1\" insert=\"x\" counterlength=\"100000000\" countertype=\"1\"/>"
                          "</renamerules>";
  int dropped = 0;
  const auto rules = parseRenameRulesFile(text, &dropped);
  ASSERT_TRUE(rules);
  // Fields that do not belong to a rule's type are cleared, but the rule itself is kept and not
  // counted as dropped.
  EXPECT_EQ(dropped, 0);
  ASSERT_EQ(rules->size(), 2u);
  EXPECT_TRUE(rules->at(0).xpath.isEmpty());
  EXPECT_TRUE(rules->at(0).xmlDocument.isEmpty());
  EXPECT_EQ(rules->at(0).counterLength, 3);
  // The huge length does no harm to a rule of type 1, which has no counter. On a type 8 rule the
  // same value gets the whole rule dropped, as the next test shows.
  EXPECT_EQ(rules->at(1).counterLength, 0);
  EXPECT_EQ(rules->at(1).counterType, 0);
  // This holds only because the foreign fields are gone after the first reading; otherwise the
  // written file could differ from the rules in memory.
  EXPECT_EQ(parseRenameRulesFile(renameRulesFileText(*rules)), rules);
}

TEST(RenameRules, HostileRuleFilesLoadWhatIsSound) {
  const QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<renamerules>\n"
                          "<renamerule type=\"99\"/>\n"
                          "<renamerule type=\"8\" counterlength=\"100000000\"/>\n"
                          "<renamerule type=\"14\" insert=\"-3\"/>\n"
                          "<renamerule/>\n"
                          "<renamerule type=\"1\" insert=\"" +
                          QByteArray(5000, 'i') + "\" at=\"" + QByteArray(50, '9') + "\"/>\n</renamerules>\n";
  int dropped = 0;
  const auto rules = parseRenameRulesFile(text, &dropped);
  ASSERT_TRUE(rules);
  // Dropped are the unknown type 99, the counter of huge length and the negative page width. The
  // element without attributes counts as a rule with defaults and stays, as does the one with
  // overlong texts.
  EXPECT_EQ(dropped, 3);
  ASSERT_EQ(rules->size(), 2u);
  // Index 1 is the overlong rule, behind the one without attributes. Its 5000 characters are cut
  // to the limit instead of costing the rule, and so are the 50 digits of the marker.
  EXPECT_EQ(rules->at(1).insert.size(), maxRuleText);
  EXPECT_EQ(rules->at(1).atText.size(), maxRuleMarker);
  // A file that breaks off or has another root gives no list at all, unlike a single bad rule,
  // which costs only itself.
  EXPECT_FALSE(parseRenameRulesFile("<renamerules><renamerule"));
  EXPECT_FALSE(parseRenameRulesFile("<other/>"));
}

}  // namespace
