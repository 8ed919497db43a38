// The real program in service mode: a move action with rename rules delivers
// files under their new names, counts its counter on and saves it; a name the
// rules cannot rename fails the file into its fail folder.
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;

namespace {

// "job" becomes "print", then the counter (four digits) goes before the
// extension; a name without "_" fails the last rule (Error 61).
const char* const renameRules =
    R"(overwrite="1" renamecounter="5"><renamerules>
<renamerule type="2" search="job" insert="print"/>
<renamerule type="8" counterlength="4" at="." left="1"/>
<renamerule type="0" from="#" to="#" mustmatch="0"/>
<renamerule type="0" from="_" to="." mustmatch="1" deleteall="0"/>
</renamerules></action>)";

}  // namespace

TEST(RenameRulesService, MoveActionDeliversFilesUnderTheirNewNames) {
  QTemporaryDir home;
  ASSERT_EQ(testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()}).exitCode,
            0);
  const QString settings = home.filePath(QStringLiteral("Vandrel.XML"));
  QByteArray xml = testsupport::readFile(settings);
  ASSERT_TRUE(xml.contains("overwrite=\"1\"/>"));
  xml.replace("overwrite=\"1\"/>", renameRules);
  testsupport::writeFile(settings, xml);
  const QString in = home.filePath(QStringLiteral("demo/In"));
  const QString out = home.filePath(QStringLiteral("demo/Out"));
  const QString failed = home.filePath(QStringLiteral("demo/Failed"));

  VandrelProcess vandrel(home.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  const QString staging = home.filePath(QStringLiteral("staging"));
  QDir().mkpath(staging);
  for (const char* name : {"job_a.pdf", "nounderscore.pdf"}) {
    testsupport::writeFile(staging + QLatin1Char('/') + QLatin1String(name), QByteArray("content of ") + name);
    ASSERT_TRUE(QFile::rename(staging + QLatin1Char('/') + QLatin1String(name), in + QLatin1Char('/') + QLatin1String(name)));
  }

  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 1 && !filesIn(failed).isEmpty(); }))
      << filesIn(out).join(u' ').toStdString() << " / " << filesIn(failed).join(u' ').toStdString();
  // "print_a" + "0005" before ".", then the part between "_" and "." deleted.
  EXPECT_EQ(filesIn(out), QStringList{QStringLiteral("print_.pdf")});
  EXPECT_EQ(testsupport::readFile(out + QStringLiteral("/print_.pdf")), "content of job_a.pdf");
  EXPECT_TRUE(filesIn(failed).join(u' ').contains(QStringLiteral("nounderscore.pdf")));
  EXPECT_TRUE(eventually([&] {
    return QString::fromUtf8(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))))
        .contains(QStringLiteral("Error 61: Rename Rules do not match filename (rule #4 failed)"));
  }));

  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
  const QByteArray saved = testsupport::readFile(settings);
  EXPECT_TRUE(saved.contains("renamecounter=\"6\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("<renamerule type=\"2\"  mustmatch=\"1\" from=\"\" to=\"\" relativeto=\"0\" at=\"\" "
                             "atdirection=\"1\" direction=\"1\" numberforwards=\"0\" insert=\"print\" search=\"job\" "
                             "deleteall=\"0\" deleteextracted=\"0\" left=\"0\"/>\n"));
}
