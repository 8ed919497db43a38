// The fuzz corpora of the prefix-list and rename-rule files, replayed in the
// normal build.
#include "fuzz/PrefixRenameChecks.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Paths come back in name order, so each run replays the corpus in the same order and a failure is
// easy to find again. A folder that does not exist gives an empty list, not an error.
QStringList corpus(const QString& name) {
  QDir folder(testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/") + name);
  QStringList paths;
  for (const QString& file : folder.entryList(QDir::Files, QDir::Name)) paths << folder.filePath(file);
  return paths;
}

TEST(PrefixRenameCorpus, ListFilesLoadAndWriteBack) {
  const QStringList paths = corpus(QStringLiteral("prefix-list"));
  // Without this, a moved or misnamed corpus folder would let the loop below pass with nothing
  // checked.
  ASSERT_FALSE(paths.isEmpty());
  for (const QString& path : paths) EXPECT_TRUE(fuzzchecks::prefixListFileHolds(testsupport::readFile(path))) << path.toStdString();
}

TEST(PrefixRenameCorpus, RuleFilesLoadAndWriteBack) {
  const QStringList paths = corpus(QStringLiteral("renamerules"));
  ASSERT_FALSE(paths.isEmpty());
  for (const QString& path : paths) EXPECT_TRUE(fuzzchecks::renameRulesFileHolds(testsupport::readFile(path))) << path.toStdString();
}

}  // namespace
