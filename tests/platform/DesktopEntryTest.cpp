// The desktop's view of Vandrel: the autostart entry and, after
// `cmake --install`, the program, its menu entry, its icon in the hicolor
// theme and its man page, each checked by the desktop's own validator.
#include "platform/Autostart.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// desktop-file-validate's verdict: empty when the entry is valid (hints too are refused).
QString validationErrors(const QString& entry) {
  // Both output streams are joined below, so a remark on either one counts as an error even when
  // the exit code is 0.
  const testsupport::ProgramRun run = testsupport::runProgram(QStringLiteral("desktop-file-validate"), {entry});
  if (run.exitCode == -1) return QStringLiteral("desktop-file-validate did not run (package desktop-file-utils)");
  const QString said = QString::fromLocal8Bit(run.output + run.errors).trimmed();
  return run.exitCode == 0 && said.isEmpty() ? QString() : said;
}

}  // namespace

TEST(DesktopEntry, TheAutostartEntryIsValidAndShowsTheProgramIcon) {
  testsupport::ProgramFolder folder;
  // Both paths lie in the test's own folder, so the autostart entry of whoever runs the tests is
  // left alone.
  const platform::AutostartPaths paths{folder.file(QStringLiteral("autostart/vandrel.desktop")),
                                       folder.file(QStringLiteral("unit/Vandrel.service"))};
  ASSERT_TRUE(platform::setAutostartEntry(platform::AutostartMode::atLogon, QStringLiteral("/opt/my apps/vandrel"), paths));
  // The newlines on both sides make this match a whole line; a longer key ending in Icon, or a
  // longer icon name, would not pass.
  EXPECT_TRUE(testsupport::readFile(paths.autostartEntry).contains("\nIcon=vandrel\n"));
  EXPECT_EQ(validationErrors(paths.autostartEntry), QString());
}

TEST(DesktopEntry, CmakeInstallPutsTheProgramItsMenuEntryIconAndManPageInPlace) {
  QTemporaryDir prefix;
  // Installs from the build tree, so the program must have been built first. The prefix given here
  // overrides the configured one and keeps the files inside the temporary directory.
  const testsupport::ProgramRun install = testsupport::runProgram(
      QStringLiteral("cmake"), {QStringLiteral("--install"), testsupport::binaryDir(), QStringLiteral("--prefix"), prefix.path()},
      {}, 120'000);
  // Stops here on failure, with cmake's own error text, because each check below would otherwise
  // only report a missing file.
  ASSERT_EQ(install.exitCode, 0) << install.errors.toStdString();
  for (const char* file : {"bin/vandrel", "bin/vandrel-gsrender", "share/applications/vandrel.desktop",
                           "share/icons/hicolor/scalable/apps/vandrel.svg", "share/man/man1/vandrel.1",
                           "share/vandrel/help"}) {
    EXPECT_TRUE(QFileInfo::exists(prefix.filePath(QLatin1String(file)))) << file;
  }
  const QString entry = prefix.filePath(QStringLiteral("share/applications/vandrel.desktop"));
  EXPECT_EQ(validationErrors(entry), QString());
  const QByteArray text = testsupport::readFile(entry);
  // The program is named without a directory, so the desktop finds it through PATH and the entry
  // holds for whatever prefix was chosen.
  EXPECT_TRUE(text.contains("\nExec=vandrel\n"));
  EXPECT_TRUE(text.contains("\nIcon=vandrel\n")) << "the icon's name in the hicolor theme";
  // Existence was checked above; this looks inside, so an empty file or another image format under
  // the .svg name fails.
  EXPECT_TRUE(testsupport::readFile(prefix.filePath(QStringLiteral("share/icons/hicolor/scalable/apps/vandrel.svg")))
                  .contains("<svg"));
}
