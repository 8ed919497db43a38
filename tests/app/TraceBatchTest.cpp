/*
 * Tests a trace log that gathers lines in memory and puts them into a named file, by adding lines
 * and reading the file back. Each test builds its own batch over a fresh temporary directory, so
 * the tests share no state. Lines reach the file by the batch's own writer, by flush(), by
 * writeForCrash() or by close(), and a test reads the file only after the call or the wait that
 * promises they are there.
 */
#include "app/TraceBatch.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

QByteArray numbered(int thread, int line) { return QByteArray("line ") + QByteArray::number(thread) + ' ' + QByteArray::number(line) + '\n'; }

}  // namespace

TEST(TraceBatch, LinesOfManyThreadsArriveWholeAndInEachThreadsOrder) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("trace.txt"));
  TraceBatch batch(path);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&batch, t] {
      for (int i = 0; i < 5000; ++i) batch.add(numbered(t, i));
    });
  }
  for (auto& thread : threads) thread.join();
  // Written by the writer within moments, without a flush.
  ASSERT_TRUE(testsupport::eventually([&] { return testsupport::readFile(path).count('\n') == 20'000; }));
  // One counter per thread: lines of different threads may interleave freely, but thread t must
  // show 0, 1, 2 and so on without a gap.
  std::vector<int> next(4, 0);
  for (const QByteArray& line : testsupport::readFile(path).split('\n')) {
    if (line.isEmpty()) continue;
    const QList<QByteArray> fields = line.split(' ');
    ASSERT_EQ(fields.size(), 3) << line.constData();
    const int t = fields[1].toInt();
    EXPECT_EQ(fields[2].toInt(), next[static_cast<std::size_t>(t)]++) << line.constData();
  }
}

TEST(TraceBatch, FlushWritesEverythingAddedAndALongLineKeepsItsPlace) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("trace.txt"));
  TraceBatch batch(path);
  batch.add("first\n");
  // Longer than the whole buffer, so it cannot be gathered like the short lines around it, yet
  // must land between them.
  const QByteArray longLine = QByteArray(TraceBatch::bufferSize + 10, 'x') + '\n';
  batch.add(longLine);
  batch.add("last\n");
  batch.flush();
  EXPECT_EQ(testsupport::readFile(path), "first\n" + longLine + "last\n");
}

TEST(TraceBatch, AfterACrashGatheredLinesAndEveryLaterLineAreInTheFileAtOnce) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("trace.txt"));
  TraceBatch batch(path);
  for (int i = 0; i < 100; ++i) batch.add(numbered(0, i));
  batch.writeForCrash();
  // Written by its caller, once a batch on its way has landed.
  batch.add("after the crash\n");
  const QByteArray written = testsupport::readFile(path);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(written.count(numbered(0, i)), 1) << i;
  EXPECT_TRUE(written.endsWith("after the crash\n"));
  EXPECT_EQ(written.count("after the crash\n"), 1);
}

TEST(TraceBatch, AClosedLogIsOpenedAgainByNameForTheNextLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("trace.txt"));
  TraceBatch batch(path);
  batch.add("old\n");
  batch.close();
  // The rename shows that close() let go of the file: "new" must go to a new file under the old
  // name, not follow the renamed one.
  ASSERT_TRUE(QFile::rename(path, path + QStringLiteral(".old")));
  batch.add("new\n");
  batch.flush();
  EXPECT_EQ(testsupport::readFile(path + QStringLiteral(".old")), "old\n");
  EXPECT_EQ(testsupport::readFile(path), "new\n");
}
