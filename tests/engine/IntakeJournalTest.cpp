// The intake journal: files taken out of their hot folders but not yet listed
// in files.xml go back after a hard kill; files in work or delivered stay.
#include "engine/intake/IntakeJournal.h"
#include "engine/intake/TempFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

using intake::IntakeJournal;

// Members are initialised in the order they are declared. The program folder must come first
// because the three paths are built from it, and `names` must stand before `journal`, which takes
// it as its constructor argument.
struct JournalFolders {
  JournalFolders() {
    for (const QString& folder : {db, hot, temp}) QDir().mkpath(folder);
    // The base is the parent of `temp`, so `temp` plays one dated folder below it. The last test
    // depends on that difference between the base and a folder inside it.
    names.setBase(program.path() + QStringLiteral("/TEMP/"));
    journal.setFolder(db);
  }
  // A destructor's body runs before the members go, so the journal gets its empty folder while the
  // program folder still exists.
  ~JournalFolders() { journal.setFolder({}); }

  // A file as intake leaves it: recorded, then moved into the temporary folder.
  QString takeIn(const QString& name, const QByteArray& content) {
    // Nothing is written to the hot folder here, so a file that a test finds there later was put
    // there by the test itself or by recover().
    const QString source = hot + name;
    const QString tempName = temp + name + QStringLiteral(".7");
    // The entry comes before the file: a kill between the two steps then leaves an entry without a
    // file, not a file that no entry knows.
    journal.record(tempName, source);
    testsupport::writeFile(tempName, content);
    return tempName;
  }

  testsupport::ProgramFolder program;
  QString db = program.path() + QStringLiteral("/DB files/");
  QString hot = program.path() + QStringLiteral("/hot/");
  QString temp = program.path() + QStringLiteral("/TEMP/20261213_2200/");
  intake::TempFolder names;
  IntakeJournal journal{names};
};

TEST(IntakeJournal, FilesOnlyInTheTemporaryFolderGoBackToTheirHotFolder) {
  JournalFolders f;
  const QString lost = f.takeIn(QStringLiteral("lost.pdf"), "lost");
  const QString inWork = f.takeIn(QStringLiteral("listed.pdf"), "listed");
  f.takeIn(QStringLiteral("delivered.pdf"), "delivered");
  // The entry stays while its temporary file is gone, which is how a delivered file looks to the
  // journal after a kill.
  QFile::remove(f.temp + QStringLiteral("delivered.pdf.7"));
  // Names with tabs and line ends survive the journal's line format.
  const QString odd = f.takeIn(QStringLiteral("odd\tname\n.pdf"), "odd");
  // So do percent signs and names beyond ASCII, written as they are.
  const QString marked = QString::fromUtf8("100%41 gr\xC3\xBC\xC3\x9F%.pdf");
  // A reader that decodes percent signs the writer did not escape would turn "%41" into "A" and
  // put back "100A", followed by the rest.
  f.takeIn(marked, "marked");
  // A newer file of the same name arrived meanwhile: the old one takes a free name.
  testsupport::writeFile(f.hot + QStringLiteral("taken.pdf"), "newer");
  f.takeIn(QStringLiteral("taken.pdf"), "older");
  // The same file under its own name again: no second copy under a fresh name.
  testsupport::writeFile(f.hot + QStringLiteral("again.pdf"), "same bytes");
  const QString again = f.takeIn(QStringLiteral("again.pdf"), "same bytes");

  // The callback answers whether a record still claims a temporary file. Here it does so for
  // listed.pdf.7 alone.
  const int putBack = f.journal.recover([&](const QString& tempName) { return tempName == inWork; });

  // Seven files were recorded. The listed one is claimed and the delivered one is gone, which
  // leaves lost, odd, marked, taken and again.
  EXPECT_EQ(putBack, 5);
  // The hot folder already held the same bytes, so the temporary copy goes without a second file
  // appearing, and it still counts as put back.
  EXPECT_FALSE(QFile::exists(again));
  EXPECT_EQ(QDir(f.hot).entryList({QStringLiteral("again*")}, QDir::Files), QStringList{QStringLiteral("again.pdf")});
  EXPECT_EQ(testsupport::readFile(f.hot + QStringLiteral("again.pdf")), "same bytes");
  EXPECT_EQ(testsupport::readFile(f.hot + marked), "marked");
  EXPECT_EQ(testsupport::readFile(f.hot + QStringLiteral("lost.pdf")), "lost");
  EXPECT_EQ(testsupport::readFile(f.hot + QStringLiteral("odd\tname\n.pdf")), "odd");
  EXPECT_FALSE(QFile::exists(lost));
  EXPECT_FALSE(QFile::exists(odd));
  EXPECT_TRUE(QFile::exists(inWork)) << "a file in work stays where its record expects it";
  EXPECT_FALSE(QFile::exists(f.hot + QStringLiteral("listed.pdf")));
  EXPECT_FALSE(QFile::exists(f.hot + QStringLiteral("delivered.pdf"))) << "nothing is delivered twice";
  EXPECT_EQ(testsupport::readFile(f.hot + QStringLiteral("taken.pdf")), "newer");
  // The free name is up to the journal, so the test takes whatever matches, removes the known name
  // and expects exactly one file to be left.
  QStringList taken = QDir(f.hot).entryList({QStringLiteral("taken*")}, QDir::Files);
  taken.removeAll(QStringLiteral("taken.pdf"));
  ASSERT_EQ(taken.size(), 1);
  EXPECT_EQ(testsupport::readFile(f.hot + taken.front()), "older");
  // Settled entries leave the journal too: the file in work and the delivered one are not kept for
  // another recovery.
  EXPECT_TRUE(f.journal.entries().empty());
}

// Entries recorded before a checkpoint are dropped only by checkpointWritten(); those recorded
// after the last checkpoint outlive it.
TEST(IntakeJournal, ACheckpointKeepsItsEntriesUntilFilesXmlIsWritten) {
  JournalFolders f;
  const QString first = f.takeIn(QStringLiteral("first.pdf"), "1");
  f.journal.checkpoint();
  const QString second = f.takeIn(QStringLiteral("second.pdf"), "2");
  // files.xml could not be written: the next checkpoint adds to the old entries.
  f.journal.checkpoint();
  const QString third = f.takeIn(QStringLiteral("third.pdf"), "3");
  // Two checkpoints without a confirmed write have dropped nothing, and the oldest entry is still
  // in front.
  ASSERT_EQ(f.journal.entries().size(), 3u);
  EXPECT_EQ(f.journal.entries().front().tempName, first);

  // This confirms both checkpoints at once, so first and second go. The third was recorded after
  // the last checkpoint, so the written list need not hold it.
  f.journal.checkpointWritten();
  ASSERT_EQ(f.journal.entries().size(), 1u);
  EXPECT_EQ(f.journal.entries().front().tempName, third);
  (void)second;
}

TEST(IntakeJournal, AFileWhoseHotFolderIsGoneStaysAndIsTriedAgain) {
  JournalFolders f;
  const QString tempName = f.takeIn(QStringLiteral("orphan.pdf"), "x");
  QDir(f.hot).removeRecursively();
  // The callback claims no file, so the missing hot folder is the only thing that holds this one
  // back.
  EXPECT_EQ(f.journal.recover([](const QString&) { return false; }), 0);
  EXPECT_TRUE(QFile::exists(tempName));
  // The entry has to survive the failed attempt, or a later recover() would no longer know where
  // the file belongs.
  ASSERT_EQ(f.journal.entries().size(), 1u);
  EXPECT_TRUE(testsupport::readFile(f.program.path() + QStringLiteral("/Vandrel.log")).contains("orphan.pdf"));
}

TEST(IntakeJournal, ADamagedJournalMovesNoFileOutsideTheTemporaryFolder) {
  JournalFolders f;
  const QString outside = f.program.path() + QStringLiteral("/outside/");
  QDir().mkpath(outside);
  testsupport::writeFile(outside + QStringLiteral("keep.txt"), "mine");
  testsupport::writeFile(f.temp + QStringLiteral("t.7"), "t");
  // The lines below are put together as bytes in the journal's own form: temporary name, tab,
  // source, line end. They bypass record(), which would have written well-formed entries.
  const QByteArray temp = f.temp.toUtf8();
  const QByteArray hot = f.hot.toUtf8();
  // A file of the machine named as a temporary file, an escape by "..", a
  // relative source and a source that is a folder.
  testsupport::writeFile(f.db + QStringLiteral("intake.journal"),
                         outside.toUtf8() + "keep.txt\t" + hot + "keep.txt\n" +
                         temp + "../../outside/keep.txt\t" + hot + "keep2.txt\n" +
                         temp + "t.7\tt.pdf\n" +
                         temp + "t.7\t" + outside.toUtf8() + "\n");

  // No file is claimed as in work, so each refusal has to come from the paths themselves.
  EXPECT_EQ(f.journal.recover([](const QString&) { return false; }), 0);

  EXPECT_EQ(testsupport::readFile(outside + QStringLiteral("keep.txt")), "mine");
  // Hidden files are listed as well, so a file put back under a dot name would show up.
  EXPECT_EQ(QDir(f.hot).entryList(QDir::Files | QDir::Hidden), QStringList());
  EXPECT_EQ(QDir(outside).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.txt")});
  // This temporary name is a good one and only its two sources are bad, so the file must stay
  // where it is.
  EXPECT_TRUE(QFile::exists(f.temp + QStringLiteral("t.7")));
  EXPECT_TRUE(f.journal.entries().empty()) << "the damaged entries are dropped";
  EXPECT_TRUE(testsupport::readFile(f.program.path() + QStringLiteral("/Vandrel.log")).contains("outside the temporary folder"));
}

}  // namespace

namespace {

// What a damaged journal line names, and what recovery must leave alone.
struct DamagedEntry {
  const char* what;
  QString tempName;  // as the line spells it
};

}  // namespace

TEST(IntakeJournal, OnlyARegularFileDirectlyInADatedFolderGoesBackAndAFileInWorkByAnySpelling) {
  JournalFolders f;
  const QString base = f.program.path() + QStringLiteral("/TEMP/");
  const QString inWork = f.temp + QStringLiteral("w.pdf.2");
  testsupport::writeFile(inWork, "in work");
  testsupport::writeFile(base + QStringLiteral("loose.pdf"), "loose");
  testsupport::writeFile(f.temp + QStringLiteral("deeper/d.pdf.3"), "deeper");
  const QString outside = f.program.path() + QStringLiteral("/outside.txt");
  testsupport::writeFile(outside, "mine");
  // The link lies directly in the dated folder and its name looks right, so only a look at the
  // file itself tells it from a regular one.
  ASSERT_TRUE(QFile::link(outside, f.temp + QStringLiteral("link.pdf.4")));
  ASSERT_TRUE(QFile::link(f.program.path(), base + QStringLiteral("20261213_2300")));
  const std::vector<DamagedEntry> entries = {
      {"the dated folder", f.temp.chopped(1)},
      {"the dated folder with its slash", f.temp},
      {"the base", base},
      {"a file in work with a double slash", base + QStringLiteral("/20261213_2200/w.pdf.2")},
      {"a file in work through /./", f.temp + QStringLiteral("./w.pdf.2")},
      {"a file directly in the base", base + QStringLiteral("loose.pdf")},
      {"a file in a folder of the dated folder", f.temp + QStringLiteral("deeper/d.pdf.3")},
      {"a link", f.temp + QStringLiteral("link.pdf.4")},
      {"a dated folder that is a link", base + QStringLiteral("20261213_2300/outside.txt")},
  };
  QByteArray journal;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // The sources run from back0 to back8, all directly in the existing hot folder, so only the
    // temporary name can be the reason for a refusal.
    journal += entries[i].tempName.toUtf8() + '\t' + f.hot.toUtf8() + "back" + QByteArray::number(int(i)) + "\n";
  }
  testsupport::writeFile(f.db + QStringLiteral("intake.journal"), journal);

  // The callback knows just the plain spelling of the file in work. The spellings with "//" and
  // "/./" do not equal it as text, so comparing the raw text of the line would miss them.
  EXPECT_EQ(f.journal.recover([&](const QString& tempName) { return tempName == inWork; }), 0);

  // Folders are listed too, because three of the entries name a folder that could have been moved
  // as a whole.
  EXPECT_EQ(QDir(f.hot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList())
      << "nothing went back";
  EXPECT_EQ(testsupport::readFile(inWork), "in work");
  EXPECT_EQ(testsupport::readFile(base + QStringLiteral("loose.pdf")), "loose");
  EXPECT_EQ(testsupport::readFile(f.temp + QStringLiteral("deeper/d.pdf.3")), "deeper");
  EXPECT_EQ(testsupport::readFile(outside), "mine");
  // isSymLink() looks at the link itself, while QFile::exists() would follow it to the outside
  // file.
  EXPECT_TRUE(QFileInfo(f.temp + QStringLiteral("link.pdf.4")).isSymLink());
  EXPECT_TRUE(f.journal.entries().empty());
}
