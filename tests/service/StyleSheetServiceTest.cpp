// A style sheet run by the real program (Create XML with styling in the demo
// flow) on order files dropped into the hot folder, whose document() path
// comes from the order: beside the sheet it is read, another account's 0600
// settings file is refused, and a FIFO is never opened for a blocking read;
// the refused orders go to the fail folder and the program stops cleanly.
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// The order of steps matters: the settings are changed before the program starts, each order has
// landed before the next is dropped, and the logs are read only after the last one.
TEST(StyleSheetService, DocumentReadsBesideTheSheetAndNeitherElsewhereNorFromAFifo) {
  QTemporaryDir home, other;
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()});
  ASSERT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  const QString sheets = home.filePath(QStringLiteral("sheets"));
  ASSERT_TRUE(QDir().mkpath(sheets));
  const QString sheet = sheets + QStringLiteral("/read.xsl");
  // The sheet copies whatever document() gave it into its result, so a successful read is visible
  // in the output. An order with from=".../allowed.xml" yields a read element with the value
  // "allowed-value".
  testsupport::writeFile(sheet,
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/order\"><read value=\"{document(@from)/settings/@passwordc2}\"/>"
                         "</xsl:template></xsl:stylesheet>");
  testsupport::writeFile(sheets + QStringLiteral("/allowed.xml"), "<settings passwordc2=\"allowed-value\"/>");
  // The second temporary folder puts this file outside the sheet's own folder. Mode 0600 still
  // lets its owner read it, so a program run under the same account is not stopped by the file's
  // mode alone.
  const QString secret = other.filePath(QStringLiteral("Vandrel.XML"));
  testsupport::writeFile(secret, "<settings passwordc2=\"s3cr3t-value\"/>");
  ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
  // The FIFO lies in the sheet's own folder, so its place does not rule it out, only its kind.
  // Nothing writes to it, so a plain blocking open for reading would never return.
  const QString fifo = sheets + QStringLiteral("/fifo.xml");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  const QString settingsPath = home.filePath(QStringLiteral("Vandrel.XML"));
  QByteArray settings = testsupport::readFile(settingsPath);
  const QByteArray move = R"(type="MoveCopyFolder" priority="1" move="1" destinationfolderid="2" overwrite="1")";
  // Replacing a text that is not there changes nothing and reports nothing. Without this check a
  // changed demo flow would still move the orders and the sheet would never run.
  ASSERT_TRUE(settings.contains(move));
  settings.replace(move, R"(type="Convert" priority="1" converttype="6" xmltype="0" enablestyling="1" filepath=")" +
                             sheet.toUtf8() + R"(" destinationfolderid="2" overwrite="1")");
  testsupport::writeFile(settingsPath, settings);

  testsupport::VandrelProcess vandrel(home.path(), testsupport::serviceArguments);
  // Orders are dropped only once the folder monitor's start has been traced.
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  const QString in = home.filePath(QStringLiteral("demo/In/"));
  const QString out = home.filePath(QStringLiteral("demo/Out/"));
  const QString failed = home.filePath(QStringLiteral("demo/Failed/"));
  const struct {
    const char* name;
    QString from;
    bool read;
  } cases[] = {
      {"allowed.xml", sheets + QStringLiteral("/allowed.xml"), true},
      {"secret.xml", secret, false},
      {"fifo.xml", fifo, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString staging = home.filePath(QStringLiteral("staging.xml"));
    // The order is written outside the hot folder and then renamed into it, so the program cannot
    // pick up a half-written file. The rename also frees the staging name for the next case.
    testsupport::writeFile(staging, "<order from=\"" + c.from.toUtf8() + "\"/>");
    ASSERT_TRUE(QFile::rename(staging, in + QLatin1String(c.name)));
    // Create XML writes "<name>.XML"; the fail folder takes the order itself.
    const QString base = QString::fromLatin1(c.name).chopped(4);
    // The pattern covers either ending: "fifo.xml" loses four characters, and "fifo.*" matches
    // both a result "fifo.XML" and the order "fifo.xml" itself. A worker stuck on the FIFO would
    // show here as a wait that runs out.
    const auto landed = [&] { return QDir(c.read ? out : failed).entryList({base + QStringLiteral(".*")}, QDir::Files); };
    ASSERT_TRUE(testsupport::eventually([&] { return !landed().isEmpty(); }, 60'000)) << base.toStdString();
    if (c.read) {
      EXPECT_TRUE(testsupport::readFile(out + landed().front()).contains("allowed-value"));
    }
  }
  // The whole output folder is searched, not only the allowed order's result, so a refused order
  // that also left a file there would be noticed.
  for (const QString& name : QDir(out).entryList(QDir::Files)) {
    EXPECT_FALSE(testsupport::readFile(out + name).contains("s3cr3t")) << name.toStdString();
  }
  const QByteArray log = testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log")));
  EXPECT_TRUE(log.contains("The style sheet may not read " + secret.toUtf8() + " through document()")) << log.constData();
  EXPECT_TRUE(log.contains("The style sheet cannot read " + fifo.toUtf8() + " (not a regular file)")) << log.constData();
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  // This log is read after the exit, so that lines written while stopping are in it.
  EXPECT_FALSE(testsupport::readFile(home.filePath(QStringLiteral("debugLog.txt"))).contains("was abandoned"));
}

}  // namespace
