// The monitor's countdown of a file that waits for its retry, in the real
// window over the real engine: the seconds shown are the seconds until the
// retry time the user log gives, counted from now.
#include "GuiDriver.h"

#include "app/Logs.h"
#include "gui/monitor/CFileLogWnd.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The seconds of the first "Waiting (n seconds) to retry action" the monitor shows.
std::optional<qint64> shownCountdown(gui::CFileLogWnd& monitor) {
  static const QRegularExpression waiting(QStringLiteral("^Waiting \\((\\d+) seconds\\) to retry action"));
  const QAbstractItemModel& rows = *monitor.model();
  for (int row = 0; row < rows.rowCount(); ++row) {
    for (int column = 0; column < rows.columnCount(); ++column) {
      const QRegularExpressionMatch match = waiting.match(rows.index(row, column).data().toString());
      if (match.hasMatch()) return match.captured(1).toLongLong();
    }
  }
  return std::nullopt;
}

// The retry time of the user log's line "... retry 1 is due at <time>".
std::optional<QDateTime> loggedRetryTime(const QString& userLog) {
  static const QRegularExpression due(QStringLiteral("retry 1 is due at (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
  const QRegularExpressionMatch match = due.match(QString::fromUtf8(testsupport::readFile(userLog)));
  if (!match.hasMatch()) return std::nullopt;
  return QDateTime::fromString(match.captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

TEST(RetryCountdownDriver, TheWaitShownIsTheTimeLeftUntilTheLoggedRetry) {
  QTemporaryDir folder;
  const QString home = guitest::demoHome(folder);
  // The user log of the program folder, as the program writes it.
  Logs& logs = Logs::instance();
  const bool slowLogging = logs.slowLogging();
  const QString logFolder = logs.userLogPath().isEmpty() ? QString() : QFileInfo(logs.userLogPath()).path();
  logs.setSlowLogging(true);
  logs.setFolder(home);
  const auto restore = qScopeGuard([&] {
    logs.setFolder(logFolder);
    logs.setSlowLogging(slowLogging);
  });
  // A folder where the moved file should go: the move fails, and the file waits for its retry.
  ASSERT_TRUE(QDir(home).mkpath(QStringLiteral("demo/Out/job.pdf")));
  guitest::GuiDriver driver(home, QStringLiteral("demo/In"));
  ASSERT_TRUE(driver.waitUntilLoaded());
  driver.play(QStringLiteral("start\ndrop job.pdf first day\n"));
  gui::CFileLogWnd& monitor = driver.frame().monitorList();
  std::optional<QDateTime> retryAt;
  ASSERT_TRUE(guitest::eventuallyWithEvents(
      [&] { return (retryAt = loggedRetryTime(QDir(home).filePath(QStringLiteral("Vandrel.log")))).has_value(); }));
  std::optional<qint64> shown;
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return (shown = shownCountdown(monitor)).has_value(); }));
  // The log gives whole seconds and the row was written up to one refresh ago.
  const qint64 left = QDateTime::currentDateTime().secsTo(*retryAt);
  EXPECT_LE(std::abs(*shown - left), 2) << "shown " << *shown << " s, the log's retry is in " << left << " s";
  EXPECT_GT(*shown, 0);
  driver.play(QStringLiteral("stop\nwaitstopped\n"));
}

}  // namespace
