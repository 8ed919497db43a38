// The `cpupriority` option in the real program: every worker's thread runs
// at its nice value, the main thread at the one the program started with.
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;

// The nice value of a thread (field 19 of /proc/<id>/stat, counted after the
// name in parentheses); nullopt once the thread has gone.
std::optional<int> niceOf(const QString& threadId) {
  const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(threadId));
  const qsizetype nameEnd = stat.lastIndexOf(')');
  if (nameEnd < 0) return std::nullopt;
  const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
  // After the name: state is field 3, nice field 19.
  if (fields.size() < 17) return std::nullopt;
  return fields[16].toInt();
}

TEST(WorkerPriority, TheLowestChoiceRunsEveryWorkerAtNiceTen) {
  ServiceHome home;
  const CheckCase pass{"Pass", actiontest::noProjectCode, "", "<action type=\"MoveCopyFolder\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&pass}, "cpupriority=\"-2\"");
  testsupport::VandrelProcess vandrel(home.folder(), testsupport::serviceArguments);
  home.drop(QStringLiteral("a.pdf"), "x");
  ASSERT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/a.pdf"))); }, 60'000))
      << home.userLog().toStdString();
  // "starting <worker> id <thread id> handle ..." is traced by each worker's own thread.
  const QRegularExpression started(QStringLiteral("starting (\\S+) id (\\d+) handle"));
  QStringList niced;
  QStringList other;
  for (auto match = started.globalMatch(home.trace()); match.hasNext();) {
    const QRegularExpressionMatch worker = match.next();
    const std::optional<int> nice = niceOf(worker.captured(2));
    if (!nice) continue;
    (*nice == 10 ? niced : other) << worker.captured(1);
  }
  EXPECT_TRUE(niced.contains(QStringLiteral("CPolling"))) << niced.join(u' ').toStdString();
  EXPECT_TRUE(niced.contains(QStringLiteral("CPerformAction"))) << niced.join(u' ').toStdString();
  EXPECT_TRUE(other.isEmpty()) << other.join(u' ').toStdString();
  ServiceHome::stop(vandrel);
}

}  // namespace
