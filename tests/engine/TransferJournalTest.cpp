#include "engine/download/DownloadJournal.h"
#include "engine/processing/StaleTempFiles.h"
#include "engine/upload/TransferJournal.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/time.h>

namespace {

// Sets a file's last write `secondsAgo` in the past.
void age(const QString& path, qint64 secondsAgo) {
  const qint64 when = QDateTime::currentSecsSinceEpoch() - secondsAgo;
  const timeval times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

TEST(TransferJournal, RecordsSurviveARestartAndACutLastLineIsIgnored) {
  testsupport::ProgramFolder folder;
  const QString path = folder.file(QStringLiteral("transfer.journal"));
  {
    TransferJournal journal;
    journal.open(path, [](const QString&, const TransferJournal::Record&) { return true; });
    journal.begin(QStringLiteral("host|21|a b\tc|/in/x.pdf"), {QStringLiteral("tab\there"), QStringLiteral("line\nend")});
    journal.begin(QStringLiteral("second"), {});
    journal.end(QStringLiteral("second"));
    journal.begin(QStringLiteral("gone"), {});
    journal.forget(QStringLiteral("gone"));
  }
  // A kill in the middle of a line's write.
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::Append));
  file.write("B\t12\tcut");
  file.close();

  TransferJournal journal;
  QStringList seen;
  journal.open(path, [&](const QString& id, const TransferJournal::Record& record) {
    seen << id;
    EXPECT_TRUE(record.lastRun);
    return id != QLatin1String("second");
  });
  EXPECT_EQ(seen, (QStringList{QStringLiteral("host|21|a b\tc|/in/x.pdf"), QStringLiteral("second")}));
  const auto first = journal.find(QStringLiteral("host|21|a b\tc|/in/x.pdf"));
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->fields, (QStringList{QStringLiteral("tab\there"), QStringLiteral("line\nend")}));
  EXPECT_EQ(first->ended, 0);
  EXPECT_FALSE(journal.find(QStringLiteral("second")).has_value());
  // The file was written anew with what was kept.
  EXPECT_EQ(testsupport::readFile(path).count('\n'), 1);
}

// At start the download journal keeps the parts it may resume and the whole
// files it must put back, removes parts that waited a day, and never touches
// anything outside the temporary folder or a file in work.
TEST(DownloadJournal, StartKeepsWhatCanResumeAndRemovesOnlyOwnOldParts) {
  testsupport::ProgramFolder folder;
  const QString temp = folder.file(QStringLiteral("temp/"));
  QDir().mkpath(temp + QStringLiteral("2026"));
  const QString outside = folder.file(QStringLiteral("outside.pdf"));
  struct Part {
    const char* id;
    QString file;
    qint64 age;
    bool whole;
    bool keptRecord;
    bool fileStays;
  };
  const std::vector<Part> parts = {
      {"fresh", temp + QStringLiteral("2026/fresh.pdf"), 60, false, true, true},
      {"old", temp + QStringLiteral("2026/old.pdf"), 2 * 24 * 3600, false, false, false},
      {"whole", temp + QStringLiteral("2026/whole.pdf"), 2 * 24 * 3600, true, true, true},
      {"inwork", temp + QStringLiteral("2026/inwork.pdf"), 2 * 24 * 3600, false, false, true},
      {"outside", outside, 2 * 24 * 3600, false, false, true},
      {"stepout", temp + QStringLiteral("2026/../../outside.pdf"), 2 * 24 * 3600, false, false, true},
  };
  const QString path = folder.file(QStringLiteral("download.journal"));
  {
    TransferJournal journal;
    journal.open(path, [](const QString&, const TransferJournal::Record&) { return true; });
    for (const Part& part : parts) {
      testsupport::writeFile(part.file, "part");
      age(part.file, part.age);
      recordDownloadPart(journal, QString::fromLatin1(part.id), {part.file, 100, 5});
      if (part.whole) markDownloaded(journal, QString::fromLatin1(part.id));
    }
    journal.begin(QStringLiteral("missing"), {temp + QStringLiteral("2026/missing.pdf"), QStringLiteral("1"), QStringLiteral("2")});
  }
  TransferJournal journal;
  const int removed = openDownloadJournal(journal, path, temp, [&](const QString& name) {
    return name == temp + QStringLiteral("2026/inwork.pdf");
  });
  EXPECT_EQ(removed, 1);
  for (const Part& part : parts) {
    SCOPED_TRACE(part.id);
    EXPECT_EQ(findDownloadPart(journal, QString::fromLatin1(part.id)).has_value(), part.keptRecord);
    EXPECT_EQ(QFileInfo::exists(part.file), part.fileStays);
  }
  EXPECT_FALSE(journal.find(QStringLiteral("missing")).has_value());
}

// Records that name a file in work by another spelling, or anything but a
// regular file directly in a dated folder of the temporary folder, are
// refused: the file in work (known by its clean name, as the engine asks)
// is neither removed as an old part nor kept to be put back.
TEST(DownloadJournal, PlantedRecordsAreRefusedAndTheFileInWorkStays) {
  testsupport::ProgramFolder folder;
  const QString temp = folder.file(QStringLiteral("TEMP/"));
  const QString inWork = temp + QStringLiteral("20261213_2200/a.pdf.1");
  testsupport::writeFile(inWork, "in work");
  age(inWork, 2 * 24 * 3600);
  QDir().mkpath(temp + QStringLiteral("linked"));
  ASSERT_TRUE(QFile::link(inWork, temp + QStringLiteral("linked/a.pdf.1")));
  ASSERT_TRUE(QFile::link(temp + QStringLiteral("20261213_2200"), temp + QStringLiteral("folderlink")));
  const QStringList planted = {
      temp + QStringLiteral("/20261213_2200/a.pdf.1"),
      temp + QStringLiteral("./20261213_2200/a.pdf.1"),
      temp + QStringLiteral("20261213_2200/./a.pdf.1"),
      temp + QStringLiteral("20261213_2200//a.pdf.1"),
      temp + QStringLiteral("20261213_2200/../20261213_2200/a.pdf.1"),
      temp + QStringLiteral("linked/a.pdf.1"),
      temp + QStringLiteral("folderlink/a.pdf.1"),
  };
  const QString path = folder.file(QStringLiteral("download.journal"));
  {
    TransferJournal journal;
    journal.open(path, [](const QString&, const TransferJournal::Record&) { return true; });
    for (qsizetype i = 0; i < planted.size(); ++i) {
      recordDownloadPart(journal, QStringLiteral("part%1").arg(i), {planted[i], 100, 5});
      recordDownloadPart(journal, QStringLiteral("whole%1").arg(i), {planted[i], 100, 5});
      markDownloaded(journal, QStringLiteral("whole%1").arg(i));
    }
  }
  TransferJournal journal;
  const int removed = openDownloadJournal(journal, path, temp, [&](const QString& name) {
    return name == QDir::cleanPath(inWork);
  });
  EXPECT_EQ(removed, 0);
  for (qsizetype i = 0; i < planted.size(); ++i) {
    SCOPED_TRACE(planted[i].toStdString());
    EXPECT_FALSE(journal.find(QStringLiteral("part%1").arg(i)).has_value());
    EXPECT_FALSE(journal.find(QStringLiteral("whole%1").arg(i)).has_value());
  }
  EXPECT_EQ(testsupport::readFile(inWork), "in work");
}

TEST(StaleTempFiles, OnlyTheProgramsOwnTemporaryFilesOlderThanTheProcessGo) {
  testsupport::ProgramFolder folder;
  const QString dir = folder.file(QStringLiteral("out/"));
  QDir().mkpath(dir);
  const qint64 start = QDateTime::currentMSecsSinceEpoch() - 60'000;
  struct Case {
    const char* name;
    qint64 age;  // seconds before now
    bool removed;
  };
  const std::vector<Case> cases = {
      {".proof.pdf.vandrel-4242-0a1b2c3d.vdtmp", 3600, true},  // an aside file of a killed run
      {".proof.pdf.vandrel-17-Ab12Xy.vdtmp", 3600, true},      // the stream store's aside file
      {".proof.pdf.vandrel-4242-0a1b2c3d.vdtmp.keep", 3600, false},
      {"proof.pdf.vandrel-4242-0a1b2c3d.vdtmp", 3600, false},  // not hidden: not ours
      {".proof.pdf.vandrel-0a1b2c3d.vdtmp", 3600, false},      // no process id
      {".notes.backup1.vdtmp", 3600, false},                   // a user's name of the older form
      {".proof.pdf.0a1b2c3d.vdtmp", 3600, false},
      {".proof.pdf.vdtmp", 3600, false},
      {".proof.pdf.vandrel-4243-9f8e7d6c.vdtmp", 10, false},   // written since this process started
      {"proof.pdf", 3600, false},
  };
  for (const Case& c : cases) {
    testsupport::writeFile(dir + QLatin1String(c.name), "x");
    age(dir + QLatin1String(c.name), c.age);
  }
  EXPECT_EQ(removeStaleTemporaryFiles({dir, dir}, start), 2);
  for (const Case& c : cases) {
    EXPECT_EQ(QFileInfo::exists(dir + QLatin1String(c.name)), !c.removed) << c.name;
  }
}

}  // namespace
