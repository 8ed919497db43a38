/*
 * Tests the stages that bytes are pushed through and the pump that feeds them from a file
 * descriptor. A chain is built from its end: a Collector keeps what arrives, the stage under test
 * is constructed over it, and write() calls followed by one finish() drive the data through. A
 * false return means the stream failed, and the tests then check that the end was not finished.
 * Expected results come from zlib called directly or from the input itself, and inputs are cut
 * into pieces of many sizes because the result must not depend on the cuts.
 */
#include "app/bytes/BytePump.h"
#include "app/bytes/ByteStages.h"
#include "app/bytes/DeflateStage.h"
#include "app/bytes/InflateStage.h"
#include "app/cipher/Md5Crc.h"
#include "app/bytes/ThreadedStage.h"

#include "support/TestSupport.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>
#include <zlib.h>

#include <fcntl.h>
#include <stdexcept>
#include <thread>
#include <sched.h>
#include <unistd.h>

namespace {

using testsupport::randomBytes;

std::uint32_t zlibCrc(const QByteArray& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.constData()), static_cast<uInt>(bytes.size())));
}

QByteArray deflateRaw(const QByteArray& content) {
  // Negative window bits select raw deflate, with no zlib header or checksum around the data;
  // inflateRaw() must use the same setting.
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // deflateBound() gives the worst-case size, so a single deflate() call with Z_FINISH can
  // complete the stream; the unused tail is cut off below.
  QByteArray out(static_cast<qsizetype>(deflateBound(&z, static_cast<uLong>(content.size()))), Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
  z.avail_in = static_cast<uInt>(content.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.truncate(out.size() - static_cast<qsizetype>(z.avail_out));
  deflateEnd(&z);
  return out;
}

QByteArray inflateRaw(const QByteArray& packed) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  QByteArray out;
  QByteArray buffer(1 << 16, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = static_cast<uInt>(packed.size());
  int status = Z_OK;
  // Each round refills the same buffer and appends only the part that was written. The loop ends
  // at the end of the stream or on an error, and input that is cut short ends it too, since
  // inflate() reports Z_BUF_ERROR once it can make no progress.
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    status = inflate(&z, Z_NO_FLUSH);
    out.append(buffer.constData(), buffer.size() - z.avail_out);
  }
  // Leftover input counts as a failure, so output made of two streams in a row would not pass as
  // one. The text returned instead makes the caller's comparison fail.
  const bool ended = status == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return ended ? out : QByteArray("not one complete stream");
}

// Collects what reaches the end of a chain; can be told to fail.
bool feed(ByteStage& stage, const QByteArray& bytes, qsizetype step);

struct Collector : ByteStage {
  QByteArray bytes;
  int finished = 0;
  // Negative means no limit. Otherwise a write that would pass the limit is refused whole: with
  // 100'000 and writes of 65536 bytes the first is kept, and the second is refused because 131072
  // is too many.
  qsizetype failAfter = -1;
  bool write(QByteArrayView b) override {
    if (failAfter >= 0 && bytes.size() + b.size() > failAfter) return false;
    bytes.append(b);
    return true;
  }
  // Only the first call succeeds, so a stage that finishes its successor twice sees a failure as
  // well as a count of 2.
  bool finish() override { return ++finished == 1; }
};

TEST(Md5Crc, FoldedCrcEqualsZlibAtEveryBlockBorder) {
  // The sizes lie just below, on and just above multiples of 64, where a whole block is completed
  // or a rest is left over.
  for (const qsizetype size : {63, 64, 65, 127, 128, 129, 191, 192, 4096, 100'003}) {
    const QByteArray content = randomBytes(size, static_cast<quint32>(size));
    for (const qsizetype step : {qsizetype{1}, qsizetype{17}, qsizetype{64}, qsizetype{1000}, size}) {
      Md5Crc pieces;
      // The last piece is whatever remains: size 65 in steps of 17 gives 17, 17, 17 and 14, so a
      // partly filled block must carry over between calls.
      for (qsizetype at = 0; at < size; at += step) pieces.update(QByteArrayView(content).sliced(at, std::min(step, size - at)));
      EXPECT_EQ(pieces.crc(), zlibCrc(content)) << size << " in steps of " << step;
      EXPECT_EQ(md5ToHex(pieces.final()), md5OfBytes(content)) << size;
      // Asked again because final() must leave the checksum as it was.
      EXPECT_EQ(pieces.crc(), zlibCrc(content)) << size << " after final";
    }
  }
}

TEST(ThreadedStage, PassesEveryByteInOrderWhateverTheWrites) {
  const QByteArray content = randomBytes(1'000'000, 3);
  // Steps below, equal to and far above the 4096 given to the stage, so writes are both joined and
  // split on their way.
  for (const qsizetype step : {qsizetype{1000}, qsizetype{4096}, qsizetype{333'333}}) {
    Collector end;
    ThreadedStage threaded(end, 4096, 3);
    for (qsizetype at = 0; at < content.size(); at += step)
      ASSERT_TRUE(threaded.write(QByteArrayView(content).sliced(at, std::min(step, content.size() - at))));
    EXPECT_TRUE(threaded.finish());
    EXPECT_EQ(end.bytes, content) << step;
    EXPECT_EQ(end.finished, 1);
  }
}

TEST(ThreadedStage, DownstreamFailureReachesTheWriterAndAbandonEnds) {
  const QByteArray content = randomBytes(200'000, 4);
  Collector end;
  end.failAfter = 50'000;
  {
    ThreadedStage threaded(end, 8192, 2);
    bool accepted = true;
    for (qsizetype at = 0; at < content.size() && accepted; at += 8192) accepted = threaded.write(QByteArrayView(content).sliced(at, std::min<qsizetype>(8192, content.size() - at)));
    // The helper runs behind the writer, so the refusal may show in a later write() or only in
    // finish(); either one will do.
    EXPECT_FALSE(accepted && threaded.finish());
  }
  // Read after the inner scope has ended, when the destructor has stopped the helper and nothing
  // can still call the collector.
  EXPECT_EQ(end.finished, 0);
  // Given up half way: the destructor stops the helper without finishing.
  Collector other;
  { ThreadedStage threaded(other, 4096, 2); threaded.write(QByteArrayView(content).first(20'000)); }
  EXPECT_EQ(other.finished, 0);
}

// A stage that throws on the helper thread fails the stream with its reason
// (the copy turns it into its error); the thrown exception never ends the process.
TEST(ThreadedStage, AStageThatThrowsFailsTheStreamWithItsReason) {
  struct Throwing : ByteStage {
    qsizetype seen = 0;
    bool write(QByteArrayView b) override {
      seen += b.size();
      // With pieces of 65536 bytes the second one brings the total to 131072 and throws, well
      // before the 400'000 bytes are through.
      if (seen > 100'000) throw std::runtime_error("the hash broke");
      return true;
    }
    bool finish() override { return true; }
  } end;
  const QByteArray content = randomBytes(400'000, 6);
  ThreadedStage threaded(end, 65536, 2);
  EXPECT_FALSE(feed(threaded, content, 65536));
  EXPECT_EQ(threaded.failure(), QStringLiteral("the hash broke"));
  EXPECT_LT(end.seen, content.size()) << "nothing is passed on after the failure";
}

// The caller passes the slots on itself where it would otherwise wait for
// the helper: every byte still arrives once, in order, and finish() returns
// only when the last slot went through.
TEST(ThreadedStage, SlowStageGetsEveryByteInOrderWhoeverPassesItOn) {
  struct Slow : Collector {
    bool write(QByteArrayView b) override {
      // Giving up the processor on each write lets the caller catch up with the helper and run out
      // of free slots, which is the case under test.
      std::this_thread::yield();
      return Collector::write(b);
    }
  };
  const QByteArray content = randomBytes(3'000'000, 7);
  Slow end;
  {
    ThreadedStage threaded(end, 4096, 2);
    ASSERT_TRUE(feed(threaded, content, 10'000));
    // Compared while the stage still exists, so it is finish() and not the destructor that must
    // have waited for the last slot.
    EXPECT_EQ(end.bytes, content);
  }
  EXPECT_EQ(end.finished, 1);
}

TEST(DeflateStage, BlocksOnThreadsMakeOneStreamAsOnOneThread) {
  const QByteArray text = QByteArray("0.5 0.25 l\nBT /F1 9 Tf (Sheet 12) Tj ET\n").repeated(40'000);
  // Empty input, a single byte, one byte short of a block, exactly one block, and several blocks
  // with a short rest: the places where cutting into blocks can go wrong.
  for (const qsizetype size : {qsizetype{0}, qsizetype{1}, DeflateStage::blockSize - 1, DeflateStage::blockSize,
                               3 * DeflateStage::blockSize + 7, text.size()}) {
    // Where the size asked for exceeds the text, random bytes fill up the rest, so the content has
    // the full size.
    const QByteArray content = text.left(size) + randomBytes(std::max<qsizetype>(0, size - text.size()), 5);
    QByteArray packed[2];
    for (const unsigned threads : {1u, 4u}) {
      Collector end;
      DeflatePool pool(8, threads);
      DeflateStage deflate(end, pool);
      for (qsizetype at = 0; at < content.size(); at += 16384)
        ASSERT_TRUE(deflate.write(QByteArrayView(content).sliced(at, std::min<qsizetype>(16384, content.size() - at))));
      ASSERT_TRUE(deflate.finish());
      EXPECT_EQ(inflateRaw(end.bytes), content) << size << " on " << threads;
      // Kept per thread count for the comparison below: blocks may be packed in any order, but
      // must be cut and joined the same way.
      packed[threads == 1 ? 0 : 1] = end.bytes;
    }
    EXPECT_EQ(packed[0], packed[1]) << "the same bytes whatever the threads";
  }
  // The blocks share their dictionaries: repetitive text still packs tightly.
  Collector end;
  DeflatePool pool(8);
  DeflateStage deflate(end, pool);
  ASSERT_TRUE(deflate.write(text) && deflate.finish());
  // The text is 40 bytes repeated 40'000 times, so 1'600'000 bytes must pack into fewer than
  // 16'000.
  EXPECT_LT(end.bytes.size(), text.size() / 100);
}

// Writes `bytes` into the stage in pieces of `step`, then finishes it.
bool feed(ByteStage& stage, const QByteArray& bytes, qsizetype step) {
  // Empty input skips the loop and only finishes the stage. After a refused write finish() is not
  // called, which is why tests of failures can expect a finish count of 0.
  for (qsizetype at = 0; at < bytes.size(); at += step) {
    if (!stage.write(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)))) return false;
  }
  return stage.finish();
}

TEST(DeflatePool, CountsOnlyTheCoresTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  // Takes the first core already allowed rather than core 0, which a container or taskset may have
  // excluded; asking for such a core alone would fail.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned threads = DeflatePool::defaultThreads();
  // The old mask is restored before the result is checked, so a wrong count does not leave the
  // thread tied to one core for later tests.
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
  EXPECT_EQ(threads, 1u);
}

TEST(InflateStage, GivesBackWhatDeflateTookWhateverThePieces) {
  // Repetitive text inflates to many output blocks per input piece.
  const QByteArray text = QByteArray("0.5 0.25 l\nBT /F1 9 Tf (Sheet 12) Tj ET\n").repeated(20'000);
  for (const QByteArray& content : {QByteArray(), randomBytes(70'000, 8), text}) {
    const QByteArray packed = deflateRaw(content);
    // The lower bound of 1 keeps the step from being zero, with which feed() would never advance.
    for (const qsizetype step : {qsizetype{1}, qsizetype{1000}, std::max<qsizetype>(packed.size(), 1)}) {
      Collector end;
      InflateStage inflate(end, 4096);
      EXPECT_TRUE(feed(inflate, packed, step)) << content.size() << " in steps of " << step;
      EXPECT_EQ(end.bytes, content) << content.size() << " in steps of " << step;
      EXPECT_EQ(end.finished, 1);
    }
  }
}

TEST(InflateStage, NamesWhatWentWrong) {
  const QByteArray content = randomBytes(50'000, 9);
  const QByteArray packed = deflateRaw(content);
  using Fault = InflateStage::Fault;
  // refuseAfter becomes the collector's failAfter, so -1 leaves the fault to the input alone.
  struct Case {
    const char* name;
    QByteArray input;
    qsizetype refuseAfter;
    Fault fault;
  };
  const Case cases[] = {
      {"not deflate data", QByteArray(100, '\xff'), -1, Fault::damaged},
      {"cut short", packed.left(packed.size() / 2), -1, Fault::unfinished},
      {"bytes after the end", packed + "tail", -1, Fault::trailingData},
      {"next stage refuses", packed, 10'000, Fault::next},
  };
  for (const Case& c : cases) {
    Collector end;
    end.failAfter = c.refuseAfter;
    InflateStage inflate(end);
    EXPECT_FALSE(feed(inflate, c.input, 4096)) << c.name;
    EXPECT_EQ(inflate.fault(), c.fault) << c.name;
    EXPECT_EQ(end.finished, 0) << c.name;
  }
  // Bytes after the end that come in a later write are refused too.
  Collector end;
  InflateStage inflate(end);
  // The complete stream is accepted by itself; only the next byte is at fault. In the table above
  // the tail could arrive in the same write as the end of the stream.
  EXPECT_TRUE(inflate.write(packed));
  EXPECT_FALSE(inflate.write("x"));
  EXPECT_EQ(inflate.fault(), Fault::trailingData);
}

TEST(LimitStage, PassesUpToItsLimitAndRefusesTheWriteBeyond) {
  Collector end;
  LimitStage limit(end, 10);
  // Two writes of 5 reach the limit of 10 exactly, which is still allowed; the eleventh byte is
  // refused and not passed on.
  EXPECT_TRUE(limit.write("12345") && limit.write("67890"));
  EXPECT_FALSE(limit.write("1"));
  EXPECT_TRUE(limit.exceeded());
  EXPECT_EQ(end.bytes, "1234567890");
  EXPECT_TRUE(limit.finish());
  EXPECT_EQ(end.finished, 1);
}

TEST(BytePump, ReadsToTheEndStopsAndReportsFailures) {
  testsupport::ProgramFolder folder;
  const QString path = folder.file(QStringLiteral("source.bin"));
  const QByteArray content = randomBytes(300'000, 6);
  testsupport::writeFile(path, content);
  // Each run opens the file anew, because a pump without a range reads from the descriptor's
  // offset and moves it.
  const auto openSource = [&] { return ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC); };

  int fd = openSource();
  Collector whole;
  std::uint64_t progress = 0;
  PumpControl control{65536, {}, [&](std::uint64_t done) { progress = done; }};
  PumpOutcome outcome = pumpBytes(fd, whole, control);
  ::close(fd);
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(whole.bytes, content);
  EXPECT_EQ(progress, content.size());
  EXPECT_EQ(whole.finished, 1);

  fd = openSource();
  Collector stopped;
  int blocks = 0;
  // The callback is asked before each block and answers yes twice, so the third is not read and
  // 131072 bytes have gone through. Stopping leaves the stage unfinished.
  outcome = pumpBytes(fd, stopped, {65536, [&] { return ++blocks <= 2; }, {}});
  ::close(fd);
  EXPECT_TRUE(outcome.stopped);
  EXPECT_EQ(outcome.bytes, 2u * 65536);
  EXPECT_EQ(stopped.finished, 0);

  fd = openSource();
  Collector refusing;
  refusing.failAfter = 100'000;
  outcome = pumpBytes(fd, refusing, {65536, {}, {}});
  ::close(fd);
  EXPECT_TRUE(outcome.stageFailed);

  // Through a threaded stage the pump reads straight into its slots.
  fd = openSource();
  Collector behind;
  ThreadedStage threaded(behind, 65536, 2);
  outcome = pumpBytes(fd, threaded, {65536, {}, {}});
  ::close(fd);
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(behind.bytes, content);

  // A range is read with pread: the descriptor's own offset does not move.
  fd = openSource();
  ASSERT_EQ(::lseek(fd, 1000, SEEK_SET), 1000);
  Collector part;
  // The range is an offset and a length, not two ends: 150'000 bytes from 100'000 on.
  PumpControl ranged{4096, {}, {}, ByteRange{100'000, 150'000}};
  outcome = pumpBytes(fd, part, ranged);
  EXPECT_TRUE(outcome.complete());
  EXPECT_EQ(part.bytes, content.sliced(100'000, 150'000));
  EXPECT_EQ(part.finished, 1);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 1000);
  // A range beyond the end of the file: the stage is not finished.
  Collector beyond;
  // Only 50'000 bytes lie between offset 250'000 and the end of the 300'000-byte file; they are
  // delivered, but the outcome is not complete.
  outcome = pumpBytes(fd, beyond, {4096, {}, {}, ByteRange{250'000, 100'000}});
  ::close(fd);
  EXPECT_TRUE(outcome.endedEarly);
  EXPECT_FALSE(outcome.complete());
  EXPECT_EQ(beyond.bytes, content.sliced(250'000));
  EXPECT_EQ(beyond.finished, 0);

  // A directory can be opened for reading but read() on it fails with EISDIR, which gives a real
  // read error without special files.
  const int folderFd = ::open(QFile::encodeName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  Collector none;
  outcome = pumpBytes(folderFd, none);
  ::close(folderFd);
  EXPECT_TRUE(outcome.readFailed);
  EXPECT_EQ(outcome.error, EISDIR);
}

}  // namespace
