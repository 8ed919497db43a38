// The install-path check of the start-up on a real registry.ini: when it
// asks, what it asks, and what it writes.
#include "gui/presenters/InstallPathCheck.h"
#include "platform/IniProfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Runs the start-up path check over a table of cases in one temporary folder, which is both the
// folder under test and the home of registry.ini. A pass clears that file, seeds the stored path,
// calls the check with a scripted answer, and reads the file back through a new profile object to
// see which path is left.
TEST(InstallPathCheck, AFolderOtherThanTheLastOneAsksAndARefusalWritesNothing) {
  const QString key = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Vandrel");
  struct Case {
    const char* name;
    QString stored;
    bool multivandrel;
    std::optional<bool> answer;  // none: not asked
    bool starts;
    bool written;
  };
  QTemporaryDir home;
  const QString folder = home.path();
  const Case cases[] = {
      {"first start", {}, false, std::nullopt, true, true},
      {"same folder, other case", folder.toUpper(), false, std::nullopt, true, true},
      {"moved, the operator goes on", QStringLiteral("/old/Vandrel"), false, true, true, true},
      {"moved, the operator refuses", QStringLiteral("/old/Vandrel"), false, false, false, false},
      {"several programs", QStringLiteral("/old/Vandrel"), true, std::nullopt, true, true},
  };
  for (const Case& c : cases) {
    // The cases share one file, so a path written by one pass would otherwise decide the next.
    QFile::remove(QDir(folder).filePath(QStringLiteral("registry.ini")));
    if (!c.stored.isEmpty()) {
      platform::IniProfile(QDir(folder).filePath(QStringLiteral("registry.ini"))).writeString(key, QStringLiteral("path"), c.stored);
    }
    QStringList asked;
    const bool starts = gui::checkInstallPath(folder, c.multivandrel, [&](const QString& question) {
      asked << question;
      // An unexpected question is answered with yes, so the check runs to its end and the count of
      // questions below reports it.
      return c.answer.value_or(true);
    });
    EXPECT_EQ(starts, c.starts) << c.name;
    EXPECT_EQ(asked.size(), c.answer ? 1 : 0) << c.name;
    if (c.answer) {
      EXPECT_EQ(asked.front(), QStringLiteral("Serious Warning\nVandrel was started from a different path (/old/Vandrel) "
                                              "last time the program was run on this computer.\nAre you sure you "
                                              "still want to start Vandrel?"))
          << c.name;
    }
    const QString now =
        platform::IniProfile(QDir(folder).filePath(QStringLiteral("registry.ini"))).getString(key, QStringLiteral("path"));
    // After a refusal /old/Vandrel must still stand there; the upper-case path of the second case
    // is replaced by the folder's own spelling.
    EXPECT_EQ(now, c.written ? folder : c.stored) << c.name;
  }
}

}  // namespace
