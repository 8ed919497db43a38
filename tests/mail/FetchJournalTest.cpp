// The fetch journal after a kill: what it makes of an unfinished mail, and
// the ids it keeps.
#include "mail/FetchJournal.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// A temporary file as the safe writer names it.
QString temporaryFor(const QString& folder, const QString& name, const QByteArray& content) {
  const QString path = folder + QStringLiteral("/.") + name + QStringLiteral(".0123abcd.vdtmp");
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
    FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"));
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

  FetchJournal journal(folder.path(), QStringLiteral("anna"), QStringLiteral("pop.example.com"));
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
    return FetchJournal(folder.path(), user, QStringLiteral("pop.example.com"));
  };
  EXPECT_FALSE(reloaded(QStringLiteral("anna")).isHandled(QStringLiteral("id-2")));
  EXPECT_TRUE(reloaded(QStringLiteral("anna")).isHandled(QStringLiteral("id-3")));
  EXPECT_FALSE(reloaded(QStringLiteral("bo")).isHandled(QStringLiteral("id-3")));
}

}  // namespace
