// The fetch journal after a kill: what it makes of an unfinished mail, and
// the ids it keeps.
#include "mail/FetchJournal.h"

#include "app/cipher/Md5Crc.h"
#include "io/AsideFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// A temporary file as the safe writer names it.
QString temporaryFor(const QString& folder, const QString& name, const QByteArray& content) {
  const QString path = folder + QLatin1Char('/') + io::asideNameStart(name) + QStringLiteral("0123abcd.vdtmp");
  testsupport::writeFile(path, content);
  return path;
}

QStringList hiddenFilesIn(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".vdtmp"));
}

TEST(FetchJournal, AStagedMailIsUndoneAndACommittingOneFinishedAfterAKill) {
  testsupport::ProgramFolder folder;
  const QString hot = folder.file(QStringLiteral("hot"));
  const QString sub = hot + QStringLiteral("/sub");
  QDir().mkpath(sub);
  {
    FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, hot});
    // Killed while writing: a temporary file exists, its name does not.
    journal.staging(QStringLiteral("id-1"), {sub + QStringLiteral("/a.pdf"), hot + QStringLiteral("/one.eml")}, sub);
    temporaryFor(sub, QStringLiteral("a.pdf"), "%PDF-a");
    // Killed while renaming: one file is in place, one still beside it.
    const QString b = temporaryFor(hot, QStringLiteral("b.pdf"), "%PDF-b");
    const QString c = temporaryFor(hot, QStringLiteral("c.pdf"), "%PDF-c");
    journal.committing(QStringLiteral("id-2"), {{b, hot + QStringLiteral("/b.pdf")}, {c, hot + QStringLiteral("/c.pdf")}});
    ASSERT_TRUE(QFile::rename(b, hot + QStringLiteral("/b.pdf")));
    journal.handled(QStringLiteral("id-3"), QStringLiteral("Order"), QStringLiteral("anna@example.com"));
  }

  FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, hot});
  EXPECT_EQ(QFileInfo(journal.path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  EXPECT_FALSE(journal.isHandled(QStringLiteral("id-2")));
  journal.recover();
  // The staged mail left nothing and is fetched again.
  EXPECT_FALSE(journal.isHandled(QStringLiteral("id-1")));
  EXPECT_FALSE(QFileInfo::exists(sub));
  // The committing mail is whole and handled.
  EXPECT_TRUE(journal.isHandled(QStringLiteral("id-2")));
  EXPECT_EQ(testsupport::readFile(hot + QStringLiteral("/b.pdf")), QByteArray("%PDF-b"));
  EXPECT_EQ(testsupport::readFile(hot + QStringLiteral("/c.pdf")), QByteArray("%PDF-c"));
  EXPECT_TRUE(hiddenFilesIn(hot).isEmpty()) << hiddenFilesIn(hot).join(u',').toStdString();
  EXPECT_EQ(journal.logged(QStringLiteral("id-3")), std::make_pair(QStringLiteral("Order"), QStringLiteral("anna@example.com")));

  // Ids the server no longer lists are forgotten; another mailbox has a journal of its own.
  journal.keepOnly({QStringLiteral("id-3")});
  const auto reloaded = [&](const QString& user) {
    return FetchJournal(folder.path(), user, QStringLiteral("pop.example.com"), 110, {hot, hot});
  };
  EXPECT_FALSE(reloaded(QStringLiteral("anna")).isHandled(QStringLiteral("id-2")));
  EXPECT_TRUE(reloaded(QStringLiteral("anna")).isHandled(QStringLiteral("id-3")));
  EXPECT_FALSE(reloaded(QStringLiteral("bo")).isHandled(QStringLiteral("id-3")));
  // Nor does the same account on another port of the host.
  EXPECT_FALSE(FetchJournal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 995, {hot, hot})
                   .isHandled(QStringLiteral("id-3")));
}

// A journal line names paths; planted or damaged, it may touch nothing
// outside the mailbox's own folders, and only the safe writer's temporary
// file beside its target is renamed.
TEST(FetchJournal, PlantedLinesOutsideTheMailboxsFoldersAreDropped) {
  testsupport::ProgramFolder folder;
  const QString hot = folder.file(QStringLiteral("hot"));
  const QString attachments = folder.file(QStringLiteral("attachments"));
  const QString outside = folder.file(QStringLiteral("outside"));
  for (const QString& path : {hot, attachments, outside, outside + QStringLiteral("/empty"), attachments + QStringLiteral("/mail")}) {
    QDir().mkpath(path);
  }
  const QString victim = outside + QStringLiteral("/keep.txt");
  testsupport::writeFile(victim, "mine");
  const QString tmp = temporaryFor(hot, QStringLiteral("b.pdf"), "%PDF-b");
  const QString victimsTemporary = temporaryFor(outside, QStringLiteral("keep.txt"), "half");
  const auto field = [](const QString& text) { return QUrl::toPercentEncoding(text); };
  const struct {
    const char* name;
    QByteArray line;
  } cases[] = {
      {"committing: any file renamed into the hot folder",
       "committing id-1 " + field(victim) + ' ' + field(hot + QStringLiteral("/stolen.txt"))},
      {"committing: a temporary file renamed outside",
       "committing id-2 " + field(tmp) + ' ' + field(outside + QStringLiteral("/b.pdf"))},
      {"committing: out with \"..\"", "committing id-3 " + field(tmp) + ' ' + field(hot + QStringLiteral("/../outside/b.pdf"))},
      {"committing: a file of another name", "committing id-4 " + field(tmp) + ' ' + field(hot + QStringLiteral("/c.pdf"))},
      {"staged: an outside folder removed", "staged id-5 " + field(outside + QStringLiteral("/empty"))},
      {"staged: the attachments folder itself removed", "staged id-6 " + field(attachments)},
      {"staged: a relative spelling", "staged id-7 " + field(QStringLiteral("outside/empty"))},
      {"staged: an outside target's temporary files", "staged id-8  " + field(victim)},
  };
  for (const auto& c : cases) {
    {
      FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, attachments});
      testsupport::writeFile(journal.path(), c.line + '\n');
    }
    FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, attachments});
    journal.recover();
    EXPECT_FALSE(journal.isHandled(QStringLiteral("id-1")) || journal.isHandled(QStringLiteral("id-2")) ||
                 journal.isHandled(QStringLiteral("id-3")) || journal.isHandled(QStringLiteral("id-4")))
        << c.name;
    EXPECT_EQ(testsupport::readFile(victim), QByteArray("mine")) << c.name;
    EXPECT_TRUE(QFileInfo::exists(tmp)) << c.name;
    EXPECT_TRUE(QFileInfo::exists(victimsTemporary)) << c.name;
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/empty"))) << c.name;
    EXPECT_TRUE(QFileInfo::exists(attachments)) << c.name;
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList{QStringLiteral("keep.txt")}) << c.name;
    EXPECT_EQ(QDir(hot).entryList(QDir::Files), QStringList()) << c.name;
  }
  // The mailbox's own lines still do their work: its subfolder goes, its file is put in place.
  {
    FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, attachments});
    testsupport::writeFile(journal.path(), "staged id-9 " + field(attachments + QStringLiteral("//mail/")) + ' ' +
                                               field(attachments + QStringLiteral("/mail/a.pdf")) + "\ncommitting id-10 " +
                                               field(tmp) + ' ' + field(hot + QStringLiteral("/./b.pdf")) + '\n');
  }
  FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot, attachments});
  journal.recover();
  EXPECT_FALSE(QFileInfo::exists(attachments + QStringLiteral("/mail")));
  EXPECT_TRUE(journal.isHandled(QStringLiteral("id-10")));
  EXPECT_EQ(testsupport::readFile(hot + QStringLiteral("/b.pdf")), QByteArray("%PDF-b"));
}

// The journal of an earlier version (named by user and server only) is taken
// over by the first mailbox of that account.
TEST(FetchJournal, AnEarlierVersionsJournalIsTakenOver) {
  testsupport::ProgramFolder folder;
  const QString hot = folder.file(QStringLiteral("hot"));
  QDir().mkpath(hot);
  const QString older =
      folder.file(QStringLiteral("mailids-") + md5OfString(QStringLiteral("anna@pop.example.com")) + QStringLiteral(".txt"));
  testsupport::writeFile(older, "handled id-1 Order anna%40example.com\n");
  FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 110, {hot});
  EXPECT_TRUE(journal.isHandled(QStringLiteral("id-1")));
  EXPECT_FALSE(QFileInfo::exists(older));
  EXPECT_FALSE(FetchJournal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"), 995, {hot})
                   .isHandled(QStringLiteral("id-1")));
}

}  // namespace
