// files.xml at start-up: records whose temporary copy is gone are dropped (silently
// when the file is in its fail folder already); a
// failed file with a fail path that is not valid keeps its copy and goes to
// the default fail folder.
#include "engine/startup/FilesInWorkLoader.h"

#include "app/Logs.h"
#include "engine/processing/FilesInWork.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(FilesInWorkLoader, MissingCopiesAndInvalidFailPathsFollowTheirRules) {
  testsupport::ProgramFolder folder;
  const QString present = folder.file(QStringLiteral("temp/present.pdf"));
  testsupport::writeFile(present, "1234567");
  const QString gone = folder.file(QStringLiteral("temp/gone.pdf"));
  const QString files = folder.file(QStringLiteral("files.xml"));
  testsupport::writeFile(files, QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<files>
<file name="gone.pdf" folder="/in/" tempname="%1" failfile="/fail/gone.pdf" size="1"/>
<file name="confirm.pdf" folder="/in/" tempname="%1" failfile="/fail/confirm.pdf" queue="send" uploadfinished="1"/>
<file name="present.pdf" folder="/in/" tempname="%2" failfile="nowhere" size="1"/>
<file name="failed.pdf" folder="/in/" tempname="%1" failfile="/fail/failed.pdf" movedtofail="1" fail="1"/>
</files>
)").arg(gone, present).toUtf8());

  ActiveFiles list;
  EXPECT_EQ(loadFilesXml(list, files, {}, {false, QStringLiteral("/default/fail/")}), 1);
  {
    ActiveFilesLock lock = list.lock();
    const auto& records = list.records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->name, QStringLiteral("present.pdf"));
    EXPECT_EQ(records[0]->failFile, QStringLiteral("/default/fail/present.pdf"));
  }
  clearActiveFiles(list, nullptr);
  Logs::instance().close();
  const QByteArray userLog = testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(userLog.contains("File : /in/ gone.pdf Unable to find tempfile " + gone.toUtf8() + ", file removed"));
  EXPECT_TRUE(userLog.contains("File : /in/ confirm.pdf Unable to find tempfile"));
  EXPECT_TRUE(userLog.contains("File : /in/ present.pdf failfile (nowhere) not valid"));
  EXPECT_TRUE(QFile::exists(present));
  // A file already in its fail folder is safe: its record goes without a word to the user.
  EXPECT_FALSE(userLog.contains("failed.pdf")) << userLog.toStdString();
}
