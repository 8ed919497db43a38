// Passwords stored in clear (by an older version or by hand) are ciphered by
// the first run of the real program, and no file of the program folder
// holds them in clear afterwards: not the settings, not their backup copy,
// not the profile, not the logs.
#include "platform/TextCodec.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path) {
  struct stat status {};
  return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 0777 : 0;
}

TEST(ClearPasswords, NoFileHoldsAClearPasswordAfterOneRun) {
  QTemporaryDir home;
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()});
  ASSERT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  const QString settingsPath = home.filePath(QStringLiteral("Vandrel.XML"));
  const QString rootPassword = QStringLiteral("Root-Cl3ar&pw");
  const QString widePassword = QStringLiteral("Ftp-W1de&pw");
  const QString proxyPassword = QStringLiteral("Proxy-T3st&pw");
  QByteArray settings = testsupport::readFile(settingsPath);
  settings.replace("<vandrel type=\"vandrel_setup\"", "<vandrel type=\"vandrel_setup\" password=\"" +
                                                        rootPassword.toLatin1().toBase64() + "\" ftppasswordw=\"" +
                                                        platform::toUtf16LE(widePassword).toBase64() + "\"");
  testsupport::writeFile(settingsPath, settings);
  ASSERT_EQ(::chmod(QFile::encodeName(settingsPath).constData(), 0644), 0);
  testsupport::writeFile(home.filePath(QStringLiteral("Vandrel.ini")),
                         "[Settings]\nproxytesthost=127.0.0.1\nproxytestpassword=" + proxyPassword.toUtf8() + "\n");

  testsupport::VandrelProcess vandrel(home.path(), testsupport::serviceArguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
  vandrel.terminate();
  ASSERT_EQ(vandrel.waitForExit(), 0);

  std::vector<QByteArray> forms;
  for (const QString& password : {rootPassword, widePassword, proxyPassword}) {
    forms.push_back(password.toUtf8());
    forms.push_back(password.toLatin1().toBase64());
    forms.push_back(platform::toUtf16LE(password));
    forms.push_back(platform::toUtf16LE(password).toBase64());
  }
  QStringList files;
  for (QDirIterator it(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
    const QString file = it.next();
    files << QDir(home.path()).relativeFilePath(file);
    const QByteArray content = testsupport::readFile(file);
    for (const QByteArray& form : forms) EXPECT_FALSE(content.contains(form)) << file.toStdString() << ": " << form.constData();
  }
  for (const char* name : {"Vandrel.XML", "VandrelOLD.XML", "Vandrel.ini"}) {
    EXPECT_TRUE(files.contains(QLatin1String(name))) << name << " in " << files.join(u' ').toStdString();
    EXPECT_EQ(modeOf(home.filePath(QLatin1String(name))), 0600u) << name;
  }
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("VandrelOLD.XML"))).contains(" passwordc2=\""));
  EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.ini"))).contains("proxytestpasswordc2="));
}

}  // namespace
