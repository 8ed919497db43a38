// The journal of jobs that deliver several files for one file in work: after
// a hard kill a job cut while its files were written leaves nothing, one cut
// while they were renamed is finished, and a finished job is not done again.
#include "model/files/OutputJournal.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct JournalFolders {
  JournalFolders() {
    for (const QString& folder : {out, temp}) QDir().mkpath(folder);
  }
  QString journal() const { return program.path() + QStringLiteral("/outputs.journal"); }
  QString source(const QString& name) const {
    testsupport::writeFile(temp + name, "source");
    return temp + name;
  }

  testsupport::ProgramFolder program;
  QString out = program.path() + QStringLiteral("/out/");
  QString tempBase = program.path() + QStringLiteral("/TEMP/");
  QString temp = tempBase + QStringLiteral("20261217_1000/");
};

TEST(OutputJournal, AKillBeforeTheCommitLeavesNothingAndAKillAfterItIsFinishedOnce) {
  JournalFolders f;
  const QString cut = f.source(QStringLiteral("cut.pdf.1"));
  const QString committed = f.source(QStringLiteral("committed.pdf.2"));
  const QString done = f.source(QStringLiteral("done.pdf.3"));
  {
    // What a kill leaves: the records, and the hidden files as they were.
    OutputJournal journal;
    journal.setFile(f.journal());
    // Cut while its files were written: one staged, one being written by its own writer.
    journal.staging(cut, 2, {f.out + QStringLiteral("cut_1.pdf"), f.out + QStringLiteral("cut_2.pdf")}, true);
    testsupport::writeFile(f.out + QStringLiteral(".cut_1.pdf.vandrel-42-5678abcd.vdtmp"), "page 1");
    testsupport::writeFile(f.out + QStringLiteral("..cut_2.pdf.vandrel-42-0000abcd.vdtmp.vandrel-43-1234abcd.vdtmp"), "half");
    // Cut while its files were renamed: the first is in place, the second not yet.
    testsupport::writeFile(f.out + QStringLiteral("ok_1.pdf"), "ok 1");
    testsupport::writeFile(f.out + QStringLiteral(".ok_2.pdf.vandrel-42-9abc0123.vdtmp"), "ok 2");
    journal.committing(committed, 4,
                       {{f.out + QStringLiteral(".ok_1.pdf.vandrel-42-9abc0122.vdtmp"), f.out + QStringLiteral("ok_1.pdf")},
                        {f.out + QStringLiteral(".ok_2.pdf.vandrel-42-9abc0123.vdtmp"), f.out + QStringLiteral("ok_2.pdf")}},
                       true);
    journal.finished(done, 1);
  }

  OutputJournal journal;
  journal.setFile(f.journal());
  const std::vector<OutputJournal::Finished> finished = journal.recover(f.tempBase);

  ASSERT_EQ(finished.size(), 2u);
  EXPECT_EQ(finished[0].source, committed);
  EXPECT_EQ(finished[0].action, 4);
  EXPECT_EQ(finished[1].source, done);
  EXPECT_EQ(finished[1].action, 1);
  EXPECT_EQ(testsupport::filesIn(f.out), (QStringList{"ok_1.pdf", "ok_2.pdf"})) << "no hidden file stays";
  EXPECT_EQ(testsupport::readFile(f.out + QStringLiteral("ok_2.pdf")), "ok 2");
  EXPECT_TRUE(QFile::exists(cut)) << "a job cut before its commit is done again from its source";
  EXPECT_FALSE(QFile::exists(committed)) << "a finished job's source is gone, so nothing puts it back";
  // The finished jobs stay until files.xml no longer has their files at that action.
  journal.checkpoint([&](const QString& source, int action) { return source == done && action == 1; });
  journal.checkpointWritten();
  OutputJournal reread;
  reread.setFile(f.journal());
  const std::vector<OutputJournal::Finished> left = reread.recover(f.tempBase);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].source, done);
}

TEST(OutputJournal, ADamagedJournalRenamesOnlyStagedFilesAndRemovesOnlySourcesInTheTemporaryFolder) {
  JournalFolders f;
  const QString outside = f.program.path() + QStringLiteral("/keep.pdf");
  testsupport::writeFile(outside, "keep");
  testsupport::writeFile(f.out + QStringLiteral("plain.pdf"), "plain");
  const auto encoded = [](const QString& path) { return QUrl::toPercentEncoding(path); };
  testsupport::writeFile(f.journal(), "committing " + encoded(outside) + " 0 1 " + encoded(f.out + "plain.pdf") + " " +
                                          encoded(f.out + "moved.pdf") + "\nstaged " + encoded(f.temp + "x") +
                                          " 0 1 " + encoded(outside) + "\ngarbage line\n");
  OutputJournal journal;
  journal.setFile(f.journal());
  journal.recover(f.tempBase);
  EXPECT_EQ(testsupport::readFile(outside), "keep");
  EXPECT_EQ(testsupport::filesIn(f.out), QStringList{"plain.pdf"});
}

}  // namespace
