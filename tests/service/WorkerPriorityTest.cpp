// The `cpupriority` option in the real program: every worker's thread runs
// at its nice value, the main thread at the one the program started with.
// Beside a window the workers are batch threads, in the service they are not.
#include "actions/ServiceHome.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/resource.h>

namespace {

using actiontest::CheckCase;
using actiontest::ServiceHome;
using testsupport::eventually;

// A field of /proc/<id>/stat (numbered as proc(5) does, from 3 on, counted
// after the name in parentheses); nullopt once the thread has gone.
std::optional<int> statField(const QString& threadId, int field) {
  const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(threadId));
  const qsizetype nameEnd = stat.lastIndexOf(')');
  if (nameEnd < 0) return std::nullopt;
  const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
  if (fields.size() <= field - 3) return std::nullopt;
  return fields[field - 3].toInt();
}

constexpr int niceField = 19;
constexpr int policyField = 41;

// The workers' thread ids by name, from "starting <worker> id <thread id>
// handle ...", which each worker's own thread traces.
QList<std::pair<QString, QString>> startedWorkers(const QString& trace) {
  const QRegularExpression started(QStringLiteral("starting (\\S+) id (\\d+) handle"));
  QList<std::pair<QString, QString>> workers;
  for (auto match = started.globalMatch(trace); match.hasNext();) {
    const QRegularExpressionMatch worker = match.next();
    workers.append({worker.captured(1), worker.captured(2)});
  }
  return workers;
}

struct ProgramCase {
  const char* name;
  QStringList arguments;
  int nice;
  int workerPolicy;
};

class WorkerPriority : public testing::TestWithParam<ProgramCase> {};

TEST_P(WorkerPriority, EveryWorkerRunsAtTheLowestChoicesNiceValueAndItsStartsPolicy) {
  const ProgramCase& run = GetParam();
  ServiceHome home;
  const CheckCase pass{"Pass", actiontest::noProjectCode, "", "<action type=\"MoveCopyFolder\" destinationfolderid=\"1\"/>", {}};
  home.writeSettings({&pass}, "cpupriority=\"-2\"");
  testsupport::VandrelProcess vandrel(home.folder(), run.arguments);
  ASSERT_TRUE(vandrel.waitForTrace(QStringLiteral("starting thread CMonitorFolders"), 30'000)) << home.trace().toStdString();
  home.drop(QStringLiteral("a.pdf"), "x");
  ASSERT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/a.pdf"))); }, 60'000))
      << home.userLog().toStdString();
  QStringList expected;
  QStringList other;
  for (const auto& [name, threadId] : startedWorkers(home.trace())) {
    const std::optional<int> nice = statField(threadId, niceField);
    const std::optional<int> policy = statField(threadId, policyField);
    if (!nice || !policy) continue;
    (*nice == run.nice && *policy == run.workerPolicy ? expected : other) << name;
  }
  EXPECT_TRUE(expected.contains(QStringLiteral("CPolling"))) << expected.join(u' ').toStdString();
  EXPECT_TRUE(expected.contains(QStringLiteral("CPerformAction"))) << expected.join(u' ').toStdString();
  EXPECT_TRUE(expected.contains(QStringLiteral("CMonitorFolders"))) << expected.join(u' ').toStdString();
  EXPECT_TRUE(other.isEmpty()) << other.join(u' ').toStdString();
  // The start-up traces the size of each record, in its fixed order.
  QStringList sized;
  static const QRegularExpression sizeLine(QStringLiteral("sizeof (\\w+) is \\d+"));
  for (auto it = sizeLine.globalMatch(home.trace()); it.hasNext();) sized << it.next().captured(1);
  EXPECT_EQ(sized, QStringList({"CFtpConnection", "CFileFind", "CHttpFile", "FolderNode", "File", "CInternetSession",
                                "downloadProgress", "uploadProgress", "subFolderType", "monitorFile", "virtualAction",
                                "GUIMessageDelType", "FoundFile"}));
  // The main thread (the window's) keeps what it started with.
  EXPECT_EQ(statField(QString::number(vandrel.pid()), policyField), SCHED_OTHER);
  EXPECT_EQ(statField(QString::number(vandrel.pid()), niceField), ::getpriority(PRIO_PROCESS, 0));
  ServiceHome::stop(vandrel);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, WorkerPriority,
    testing::Values(ProgramCase{"Service", testsupport::serviceArguments, 10, SCHED_OTHER},
                    ProgramCase{"Window",
                                {QStringLiteral("-regstart"), QStringLiteral("-multivandrel"), QStringLiteral("-platform"),
                                 QStringLiteral("offscreen")},
                                10,
                                SCHED_BATCH}),
    [](const testing::TestParamInfo<ProgramCase>& programCase) { return std::string(programCase.param.name); });

}  // namespace
