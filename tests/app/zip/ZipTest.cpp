/*
 * Checks that the zip writer and reader agree with each other and with Info-ZIP and Python's
 * zipfile. Tests write source files into a folder of their own, pack them here or with an outside
 * program, then unpack and compare names, bytes and result codes. Others patch bytes at known
 * header offsets or stop the writer midway, and check that nothing half-written stays behind. A
 * writer is closed before its archive is read. The tests that start unzip, zip, cmp or Python fail
 * where these are not installed.
 */
#include "app/zip/ZipFormat.h"
#include "app/zip/ZipReader.h"
#include "app/zip/ZipWriter.h"
#include "io/StagedFiles.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDirIterator>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <ctime>

using namespace zip;

namespace {

using testsupport::randomBytes;

// What an outside program left behind: its exit code, and its standard output followed by its
// error output in one text.
struct ProcessRun {
  int exitCode;
  QByteArray output;
};

ProcessRun run(const QString& program, const QStringList& arguments, const QString& folder = QString()) {
  testsupport::ChildOptions options;
  options.workingDirectory = folder;
  // A fixed UTF-8 locale, so that names such as the Japanese one are read and printed the same way
  // whatever locale the tests are started in.
  options.environment = {{QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8")}};
  const testsupport::ProgramRun result = testsupport::runProgram(program, arguments, options, 20000);
  // The errors come after the output, so a check that the text starts with "OK 7" still holds when
  // a tool also prints warnings.
  return {result.exitCode, result.output + result.errors};
}

// Debian's interpreter, not whatever wrapper comes first on the path.
ProcessRun python(const char* script, const QStringList& arguments = {}) {
  // Looked up once, on the first call, and kept for the rest of the run.
  static const QString interpreter = QFileInfo::exists(QStringLiteral("/usr/bin/python3"))
                                         ? QStringLiteral("/usr/bin/python3")
                                         : QStringLiteral("python3");
  return run(interpreter, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
}

// Text that compresses well, since it repeats eight short words. The same seed gives the same
// bytes on every run, so a failure can be repeated. The last word may be cut to reach exactly
// `size` bytes.
QByteArray randomText(qsizetype size, quint32 seed) {
  static const char words[][8] = {"plate ", "cyan ", "proof ", "bleed ", "trim ", "\n", "ink ", "sheet "};
  QRandomGenerator generator(seed);
  QByteArray text;
  while (text.size() < size) text.append(words[generator.bounded(8)]);
  text.truncate(size);
  return text;
}

// Every file below `folder` with its content, by relative path.
std::map<QString, QByteArray> filesBelow(const QString& folder) {
  std::map<QString, QByteArray> files;
  // Hidden files are included so that a temporary file left behind shows up as a difference.
  // Folders are not listed; a test that cares about an empty folder has to look for it itself.
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    files[QDir(folder).relativeFilePath(path)] = testsupport::readFile(path);
  }
  return files;
}

// Unzips every item under its own name; the result codes in item order.
std::vector<Result> unzipAll(const QString& archive, const QString& root) {
  // When the archive does not open, the one code returned is that of the opening, so a caller
  // looping over the results still sees the failure. An archive without items gives an empty list,
  // and such a loop then checks nothing.
  Result opened = ok;
  auto reader = ZipReader::open(archive, root, &opened);
  if (!reader) return {opened};
  std::vector<Result> results;
  for (int i = 0; i < reader->itemCount(); ++i) results.push_back(reader->unzipItem(i));
  return results;
}

void setModificationTime(const QString& path, std::time_t seconds) {
  // The first entry is the access time, the second the modification time. Both are set, as the
  // headers written by ZipWriter carry both.
  const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
  // ASSERT_EQ only returns from this helper. The test that called it runs on, though it is marked
  // as failed.
  ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Prints "OK" and the number of items if every checksum holds, otherwise "BAD" and the first bad
// name. One line per item follows: name, method (0 stored, 8 deflated), flags, unpacked size and
// the system that made it. The tests look for pieces of these lines, so the order of the fields
// matters.
const char* pythonTestZip = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    print("BAD", bad) if bad else print("OK", len(z.infolist()))
    for i in z.infolist():
        print(i.filename, i.compress_type, i.flag_bits, i.file_size, i.create_system)
)";

}  // namespace

TEST(ZipResult, TextsOfTheCodes) {
  EXPECT_EQ(resultText(ok), QStringLiteral("Success"));
  EXPECT_EQ(resultText(corrupt), QStringLiteral("Zipfile is corrupt or not a zipfile"));
  EXPECT_EQ(resultText(previousError), QStringLiteral("Caller: there was a previous error"));
  EXPECT_EQ(resultText(flateFailed), QStringLiteral("Zip-bug: an internal error during flation"));
  // A number that is no known code must still give a text.
  EXPECT_EQ(resultText(0x123), QStringLiteral("unknown zip result code"));
}

TEST(ZipWriter, StoredExtensions) {
  // These are packed already and are stored instead of deflated again. The case of the letters
  // does not count, and neither does a dot in a folder name, as in "dir.v2/a.gz".
  for (const char* name :
       {"a.zip", "B.ZIP", "x.Z", "x.z", "old.tgz", "dir.v2/a.gz", "a.lzh", "a.arj", "a.zoo", "a.arc"}) {
    EXPECT_TRUE(ZipWriter::isStoredName(QString::fromLatin1(name))) << name;
  }
  // Only the last extension decides, and it has to match whole: "a.zip.pdf" and "a.zipx" are
  // deflated. "gz" has no dot and so no extension.
  for (const char* name : {"a.txt", "noextension", "a.zip.pdf", "a.zipx", "gz"}) {
    EXPECT_FALSE(ZipWriter::isStoredName(QString::fromLatin1(name))) << name;
  }
}

TEST(ZipWriter, ArchivesPassUnzipAndPython) {
  testsupport::ProgramFolder folder;
  // One file for each path through the writer: deflated, incompressible, stored by its extension,
  // without extension, empty, and two names beyond ASCII. The seven entries are the 7 that Python
  // has to count below.
  const std::map<QString, QByteArray> sources = {
      {QStringLiteral("text.txt"), randomText(200000, 1)},
      {QStringLiteral("random.bin"), randomBytes(70000, 2)},
      {QStringLiteral("inner.ZIP"), randomBytes(40000, 3)},
      {QStringLiteral("noextension"), randomText(5000, 4)},
      {QStringLiteral("empty.pdf"), QByteArray()},
      {QStringLiteral("Caf\u00E9 \u20AC.txt"), randomText(100, 5)},
      {QStringLiteral("\u65E5\u672C.pdf"), randomText(100, 6)},
  };
  QDir().mkpath(folder.file(QStringLiteral("src")));
  for (const auto& [name, content] : sources) testsupport::writeFile(folder.file("src/" + name), content);

  const QString archive = folder.file(QStringLiteral("out.zip"));
  auto writer = ZipWriter::create(archive, 0644);
  ASSERT_TRUE(writer);
  for (const auto& [name, _] : sources) {
    // One item gets a Windows path. The writer has to turn its backslashes into slashes, which the
    // checks for sub/deeper/noextension below rely on.
    const QString item = name == u"noextension" ? QStringLiteral("sub\\deeper\\noextension") : name;
    EXPECT_EQ(writer->add(item, folder.file("src/" + name)), ok) << name.toStdString();
  }
  EXPECT_EQ(writer->close(), ok);

  // unzip -t unpacks every item in memory and compares its checksum, without writing files.
  const ProcessRun tested = run(QStringLiteral("unzip"), {QStringLiteral("-t"), archive});
  EXPECT_EQ(tested.exitCode, 0) << tested.output.toStdString();
  const ProcessRun listed = python(pythonTestZip, {archive});
  ASSERT_EQ(listed.exitCode, 0) << listed.output.toStdString();
  EXPECT_TRUE(listed.output.startsWith("OK 7")) << listed.output.toStdString();
  // Method by extension, flags 0 after the rewrite, made by host 11.
  EXPECT_TRUE(listed.output.contains("inner.ZIP 0 0 40000 11")) << listed.output.toStdString();
  EXPECT_TRUE(listed.output.contains("sub/deeper/noextension 8 0 5000 11")) << listed.output.toStdString();
  EXPECT_TRUE(listed.output.contains("text.txt 8 0 200000 11")) << listed.output.toStdString();
  // Names beyond ASCII are UTF-8, flagged so (bit 11).
  EXPECT_TRUE(listed.output.contains("\xE6\x97\xA5\xE6\x9C\xAC.pdf 8 2048 100 11")) << listed.output.toStdString();
  EXPECT_TRUE(listed.output.contains("Caf\xC3\xA9 \xE2\x82\xAC.txt 8 2048 100 11")) << listed.output.toStdString();

  // Info-ZIP unpacks the same bytes under the same names.
  const QString unpacked = folder.file(QStringLiteral("unpacked"));
  QDir().mkpath(unpacked);
  // unzip is started inside the target folder and unpacks there, as no other folder is given to
  // it.
  const ProcessRun extracted = run(QStringLiteral("unzip"), {QStringLiteral("-q"), archive}, unpacked);
  EXPECT_EQ(extracted.exitCode, 0) << extracted.output.toStdString();
  EXPECT_EQ(testsupport::readFile(unpacked + "/text.txt"), sources.at(QStringLiteral("text.txt")));
  EXPECT_EQ(testsupport::readFile(unpacked + QStringLiteral("/Caf\u00E9 \u20AC.txt")),
            sources.at(QStringLiteral("Caf\u00E9 \u20AC.txt")));
  EXPECT_EQ(testsupport::readFile(unpacked + "/sub/deeper/noextension"), sources.at(QStringLiteral("noextension")));

  // And our reader gives back every file, the UTF-8 names included.
  const QString ours = folder.file(QStringLiteral("ours"));
  QDir().mkpath(ours);
  for (Result r : unzipAll(archive, ours)) EXPECT_EQ(r, ok);
  auto expected = sources;
  // Only the name in the archive differs from the source name, so the content is moved to the key
  // that the reader must produce. The right side is evaluated first: the old entry is gone before
  // the new one is made.
  expected[QStringLiteral("sub/deeper/noextension")] = expected.extract(QStringLiteral("noextension")).mapped();
  EXPECT_EQ(filesBelow(ours), expected);
}

TEST(ZipWriter, EmptyArchiveIsOnlyTheEndRecord) {
  testsupport::ProgramFolder folder;
  const QString archive = folder.file(QStringLiteral("empty.zip"));
  ZipWriter::create(archive, 0644)->close();
  // The end record is 22 bytes long: the 4-byte signature and 18 more, all zero because there are
  // no items, no directory and no comment.
  EXPECT_EQ(testsupport::readFile(archive), QByteArray::fromHex("504b0506") + QByteArray(18, '\0'));
  auto reader = ZipReader::open(archive, folder.path());
  ASSERT_TRUE(reader);
  Item item;
  // Index -1 asks about the archive as a whole, and item.index then holds the number of items.
  // Index 0 is already out of range here.
  EXPECT_EQ(reader->getItem(-1, item), ok);
  EXPECT_EQ(item.index, 0);
  EXPECT_EQ(reader->getItem(0, item), badArguments);
}

TEST(ZipWriter, HeadersSkipCountAndTimes) {
  testsupport::ProgramFolder folder;
  const QString log = folder.file(QStringLiteral("big.log"));
  // Ten digits to skip and 15 bytes to keep. The 15 comes back below as the size in the local
  // header and in the item.
  testsupport::writeFile(log, "0123456789tail of the log");
  // 1960-05-05 12:34:56 local time: stored as 1970-01-01 with the time of day kept.
  std::tm old{};
  // tm_year counts from 1900 and tm_mon from 0, so 60 and 4 mean May 1960. With tm_isdst at -1,
  // mktime finds out itself whether summer time applied.
  old.tm_year = 60;
  old.tm_mon = 4;
  old.tm_mday = 5;
  old.tm_hour = 12;
  old.tm_min = 34;
  old.tm_sec = 56;
  old.tm_isdst = -1;
  setModificationTime(log, std::mktime(&old));

  const QString archive = folder.file(QStringLiteral("a.zip"));
  auto writer = ZipWriter::create(archive, 0644);
  EXPECT_EQ(writer->add(QStringLiteral("big.log"), log, 10), ok);
  EXPECT_EQ(writer->close(), ok);

  // The first local header starts at byte 0. By the zip format, the needed version is at offset 4,
  // flags at 6, method at 8, DOS time and date at 10, the unpacked size at 22 and the length of
  // the extra field at 28. The name begins at 30, with the extra field behind it.
  const QByteArray bytes = testsupport::readFile(archive);
  const char* p = bytes.constData();
  EXPECT_EQ(format::get32(p), format::localSignature);
  EXPECT_EQ(format::get16(p + 4), 20);
  EXPECT_EQ(format::get16(p + 6), 0);  // flags rewritten for a seekable output
  EXPECT_EQ(format::get16(p + 8), 8);
  // The date is in the upper half: day from bit 16, month from bit 21, years since 1980 from bit
  // 25. Day 1 and month 1 set one bit each, and midnight is 0. DOS time starts in 1980, so it is
  // clamped further than the Unix time below.
  EXPECT_EQ(format::get32(p + 10), (1u << 21 | 1u << 16)) << "DOS time clamped to 1980-01-01";
  EXPECT_EQ(format::get32(p + 22), 15u);
  EXPECT_EQ(format::get16(p + 28), 17);
  // The name "big.log" takes 7 bytes, so the extra field starts at 37. It holds the id "UT", a
  // length of 13 and flags 7 for three times: 1 flag byte and 3 times 4 bytes make 13, and the 4
  // bytes of id and length make it 17.
  EXPECT_EQ(QByteArray(p + 30 + 7, 5), QByteArray::fromHex("5554"
                                                           "0d00"
                                                           "07"));
  std::tm clamped = old;
  clamped.tm_year = 70;
  clamped.tm_mon = 0;
  clamped.tm_mday = 1;
  // The modification time is the first of the three, right after the 5 bytes just checked.
  EXPECT_EQ(format::get32(p + 30 + 7 + 5), static_cast<std::uint32_t>(std::mktime(&clamped)));

  auto reader = ZipReader::open(archive, folder.path());
  ASSERT_TRUE(reader);
  Item item;
  ASSERT_EQ(reader->getItem(0, item), ok);
  EXPECT_EQ(item.uncompressedSize, 15u);
  // The reader must take the time from the extra field; the DOS time would give 1980.
  EXPECT_EQ(item.modificationTime, std::mktime(&clamped));
  EXPECT_EQ(reader->unzipItem(0, QStringLiteral("out/tail.log")), ok);
  EXPECT_EQ(testsupport::readFile(folder.file(QStringLiteral("out/tail.log"))), QByteArray("tail of the log"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(folder.file(QStringLiteral("out/tail.log"))).constData(), &st), 0);
  // The time of the item is also put on the unpacked file.
  EXPECT_EQ(st.st_mtime, std::mktime(&clamped));
}

TEST(ZipWriter, RefusesBadItemsAndKeepsTheArchiveValid) {
  testsupport::ProgramFolder folder;
  const QString good = folder.file(QStringLiteral("good.txt"));
  testsupport::writeFile(good, "good");
  const QString archive = folder.file(QStringLiteral("a.zip"));
  auto writer = ZipWriter::create(archive, 0644);
  EXPECT_EQ(writer->add(QString(), good), badArguments);
  EXPECT_EQ(writer->add(QStringLiteral("../up.txt"), good), badArguments);
  EXPECT_EQ(writer->add(QStringLiteral("/abs.txt"), good), badArguments);
  EXPECT_EQ(writer->add(QStringLiteral("a\\..\\..\\up.txt"), good), badArguments);
  EXPECT_EQ(writer->add(QStringLiteral("missing.txt"), folder.file(QStringLiteral("missing.txt"))), cantOpenFile);
  EXPECT_EQ(writer->add(QStringLiteral("folder"), folder.path()), notInitialised);
  // The writer must still take items after the refusals, which may leave nothing in the archive
  // that unzip would stumble over.
  EXPECT_EQ(writer->add(QStringLiteral("good.txt"), good), ok);
  EXPECT_EQ(writer->close(), ok);
  // After close() the end record is written, so nothing more can be added.
  EXPECT_EQ(writer->add(QStringLiteral("late.txt"), good), alreadyEnded);
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
  // The folder of the archive has to exist; create() gives null and does not make it.
  EXPECT_EQ(ZipWriter::create(folder.file(QStringLiteral("no/such/folder/a.zip")), 0644), nullptr);
}

// Processing stops while an item is copied: that item fails and is cut off,
// the items before it stay whole. Deflated and stored items alike.
TEST(ZipWriter, AStopInsideAnItemCutsItOffAndKeepsTheArchiveValid) {
  for (const QString& name : {QStringLiteral("big.dat"), QStringLiteral("big.jpg")}) {
    SCOPED_TRACE(name.toStdString());
    testsupport::ProgramFolder folder;
    const QString first = folder.file(QStringLiteral("first.txt"));
    testsupport::writeFile(first, "first");
    const QString big = folder.file(name);
    // 1 MiB of random bytes is far more than four blocks, so the stop falls inside the item.
    testsupport::writeFile(big, randomBytes(1 << 20, 7));
    const QString archive = folder.file(QStringLiteral("a.zip"));
    auto writer = ZipWriter::create(archive, 0644);
    ASSERT_EQ(writer->add(QStringLiteral("first.txt"), first), ok);
    int blocks = 0;
    // Says yes to asks 1 to 3 and no to the fourth. The count of exactly 4 also shows that the
    // writer does not ask again once refused.
    writer->setKeepGoing([&] { return ++blocks < 4; });
    EXPECT_EQ(writer->add(name, big), writeFailed);
    EXPECT_EQ(blocks, 4) << "asked before every block, stopped before the fourth";
    // A stopped item does not spoil the writer: close() still writes a directory, with first.txt
    // alone in it.
    ASSERT_EQ(writer->close(), ok);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    const QString root = folder.file(QStringLiteral("out"));
    QDir().mkpath(root);
    for (Result r : unzipAll(archive, root)) EXPECT_EQ(r, ok);
    EXPECT_EQ(filesBelow(root), (std::map<QString, QByteArray>{{QStringLiteral("first.txt"), "first"}}));
  }
}

// A list is read item after item while the blocks of the ones before are
// still being compressed: the archive is byte for byte the one that adding
// the items one by one makes, and passes unzip and Python.
TEST(ZipWriter, AListGivesTheArchiveOfAddingItsItemsOneByOne) {
  testsupport::ProgramFolder folder;
  // Large and small items, deflated and stored ones and an empty one take turns, so that small
  // items are ready while blocks of a large one before them are still in work. The order in the
  // archive must be that of the list.
  const std::vector<std::pair<QString, QByteArray>> files = {
      {QStringLiteral("big.txt"), randomText(900000, 21)},
      {QStringLiteral("one.txt"), randomText(3000, 22)},
      {QStringLiteral("empty.txt"), QByteArray()},
      {QStringLiteral("packed.gz"), randomBytes(300000, 23)},
      {QStringLiteral("two.txt"), randomText(5000, 24)},
      {QStringLiteral("random.bin"), randomBytes(400000, 25)},
      {QStringLiteral("sub/last.txt"), randomText(200000, 26)},
  };
  std::vector<ZipWriter::Source> sources;
  for (const auto& [name, content] : files) {
    testsupport::writeFile(folder.file("src/" + name), content);
    sources.push_back({name, folder.file("src/" + name)});
  }
  // Reading a file may move its access time, which the headers carry.
  auto resetTimes = [&] {
    for (const ZipWriter::Source& source : sources) setModificationTime(source.path, 1700000000);
  };
  resetTimes();
  const QString oneByOne = folder.file(QStringLiteral("one-by-one.zip"));
  auto writer = ZipWriter::create(oneByOne, 0644);
  for (const ZipWriter::Source& source : sources) ASSERT_EQ(writer->add(source.itemName, source.path), ok);
  ASSERT_EQ(writer->close(), ok);
  // Making the first archive has read the sources, so their times are set again. Otherwise the two
  // archives could differ in the access times alone.
  resetTimes();
  const QString listed = folder.file(QStringLiteral("listed.zip"));
  writer = ZipWriter::create(listed, 0644);
  ASSERT_EQ(writer->addAll(sources), ok);
  ASSERT_EQ(writer->close(), ok);

  EXPECT_EQ(testsupport::readFile(listed), testsupport::readFile(oneByOne));
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), listed}).exitCode, 0);
  EXPECT_TRUE(python(pythonTestZip, {listed}).output.startsWith("OK 7"));
  const QString root = folder.file(QStringLiteral("out"));
  QDir().mkpath(root);
  for (Result r : unzipAll(listed, root)) EXPECT_EQ(r, ok);
  EXPECT_EQ(filesBelow(root), (std::map<QString, QByteArray>(files.begin(), files.end())));
}

// The first item of a list that fails is named; it and the items after it
// are not in the archive, the ones before it are, whole, even those whose
// blocks were still being compressed when it failed.
TEST(ZipWriter, AListStopsAtItsFirstFailingItemAndKeepsTheOnesBefore) {
  // One way for the third of four items to fail. The items before it are good, and d.txt after it
  // shows whether the writer really stops.
  struct Case {
    const char* what;
    QString failingName;  // item 2's name
    bool missing;         // item 2's file
    int stopAtAsk;        // the keep-going check says no from this ask on; 0: never
    Result expected;
  };
  // 1 MiB in 16 KiB reads: 64 reads and the one that finds the end.
  const Case cases[] = {
      {"missing file", QStringLiteral("c.txt"), true, 0, cantOpenFile},
      {"hostile name", QStringLiteral("../c.txt"), false, 0, badArguments},
      {"stop inside a deflated item", QStringLiteral("c.txt"), false, 2 * 65 + 3, writeFailed},
      {"stop inside a stored item", QStringLiteral("c.zip"), false, 2 * 65 + 3, writeFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::ProgramFolder folder;
    const QByteArray a = randomText(1 << 20, 31);
    const QByteArray b = randomText(1 << 20, 32);
    testsupport::writeFile(folder.file(QStringLiteral("a.txt")), a);
    testsupport::writeFile(folder.file(QStringLiteral("b.txt")), b);
    // The file on disk is called just "c"; the item name alone decides between deflating and
    // storing. When it is to be missing, it is simply not written, as every case has a fresh
    // folder.
    if (!c.missing) testsupport::writeFile(folder.file(QStringLiteral("c")), randomText(1 << 20, 33));
    testsupport::writeFile(folder.file(QStringLiteral("d.txt")), "after");
    const std::vector<ZipWriter::Source> sources = {
        {QStringLiteral("a.txt"), folder.file(QStringLiteral("a.txt"))},
        {QStringLiteral("b.txt"), folder.file(QStringLiteral("b.txt"))},
        {c.failingName, folder.file(QStringLiteral("c"))},
        {QStringLiteral("d.txt"), folder.file(QStringLiteral("d.txt"))},
    };
    const QString archive = folder.file(QStringLiteral("a.zip"));
    auto writer = ZipWriter::create(archive, 0644);
    int asks = 0;
    // a.txt and b.txt use up 65 asks each, 130 together. A limit of 2 * 65 + 3 = 133 therefore
    // says no at the third ask of item 2, after two of its blocks have been let through. With 0
    // the asks are not even counted.
    writer->setKeepGoing([&] { return c.stopAtAsk == 0 || ++asks < c.stopAtAsk; });
    // 99 is no index of the list, so the check below fails if addAll() does not set it.
    std::size_t failedAt = 99;
    EXPECT_EQ(writer->addAll(sources, &failedAt), c.expected);
    EXPECT_EQ(failedAt, 2u);
    ASSERT_EQ(writer->close(), ok);
    EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
    const QString root = folder.file(QStringLiteral("out"));
    QDir().mkpath(root);
    for (Result r : unzipAll(archive, root)) EXPECT_EQ(r, ok);
    EXPECT_EQ(filesBelow(root), (std::map<QString, QByteArray>{{QStringLiteral("a.txt"), a}, {QStringLiteral("b.txt"), b}}));
  }
}

TEST(ZipReader, ExtractsArchivesOfInfoZipAndPython) {
  testsupport::ProgramFolder folder;
  const QString tree = folder.file(QStringLiteral("tree"));
  // "docs/empty folder" has no files in it and comes back only if the reader also handles folder
  // items.
  QDir().mkpath(tree + "/docs/empty folder");
  const std::map<QString, QByteArray> files = {
      {QStringLiteral("a.txt"), randomText(30000, 11)},
      {QStringLiteral("docs/Gr\u00F6\u00DFe \u20AC.txt"), randomText(300, 13)},
      {QStringLiteral("docs/b.bin"), randomBytes(20000, 12)},
      {QStringLiteral("docs/c.txt"), QByteArray()},
  };
  for (const auto& [name, content] : files) testsupport::writeFile(tree + '/' + name, content);

  const char* pythonZip = R"(
import os, sys, zipfile
method = zipfile.ZIP_DEFLATED if sys.argv[3] == "deflated" else zipfile.ZIP_STORED
with zipfile.ZipFile(sys.argv[1], "w", method) as z:
    for base, dirs, files in os.walk(sys.argv[2]):
        for d in dirs:
            z.write(os.path.join(base, d), os.path.relpath(os.path.join(base, d), sys.argv[2]))
        for f in files:
            z.write(os.path.join(base, f), os.path.relpath(os.path.join(base, f), sys.argv[2]))
)";
  // One program and way of packing. `make` gets the path of the archive to write, and `name`
  // serves for the archive, the target folder and the messages.
  struct Maker {
    const char* name;
    std::function<ProcessRun(const QString&)> make;
  };
  const Maker makers[] = {
      {"infozip-deflated",
       [&](const QString& a) {
         // zip runs inside the tree and packs ".", so the item names are relative to it. In the
         // two calls below, -0 stores without compressing and -fz forces the zip64 records, which
         // small files would not need.
         return run("zip", {"-rq", a, "."}, tree);
       }},
      {"infozip-stored",
       [&](const QString& a) {
         return run("zip", {"-rq0", a, "."}, tree);
       }},
      // zip64 end records and extra fields, as Info-ZIP writes them for
      // archives past 4 GB.
      {"infozip-zip64",
       [&](const QString& a) {
         return run("zip", {"-rqfz", a, "."}, tree);
       }},
      {"python-deflated",
       [&](const QString& a) {
         return python(pythonZip, {a, tree, "deflated"});
       }},
      {"python-stored",
       [&](const QString& a) {
         return python(pythonZip, {a, tree, "stored"});
       }},
  };
  for (const Maker& maker : makers) {
    const QString archive = folder.file(QString::fromLatin1(maker.name) + ".zip");
    const ProcessRun made = maker.make(archive);
    ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
    const QString root = folder.file(QString::fromLatin1(maker.name));
    QDir().mkpath(root);
    for (Result r : unzipAll(archive, root)) EXPECT_EQ(r, ok) << maker.name;
    EXPECT_EQ(filesBelow(root), files) << maker.name;
    // filesBelow() lists no folders, so the empty one needs a check of its own.
    EXPECT_TRUE(QFileInfo(root + "/docs/empty folder").isDir()) << maker.name;
    // Info-ZIP stores exact times; Python only the DOS time, in 2-second steps.
    const qint64 drift = QFileInfo(root + "/a.txt").lastModified().secsTo(QFileInfo(tree + "/a.txt").lastModified());
    // Info-ZIP must match to the second. For Python up to 2 seconds are allowed: 12:00:05 can only
    // be kept as 12:00:04.
    EXPECT_LE(std::abs(drift), QByteArray(maker.name).startsWith("infozip") ? 0 : 2) << maker.name;
  }
}

// "plain.zip" in `folder` with the one item `itemName`: "s.txt", of random text.
static QString oneItemArchive(const testsupport::ProgramFolder& folder, const QString& itemName, quint32 seed) {
  const QString source = folder.file(QStringLiteral("s.txt"));
  testsupport::writeFile(source, randomText(10000, seed));
  const QString archive = folder.file(QStringLiteral("plain.zip"));
  auto writer = ZipWriter::create(archive, 0644);
  // EXPECT_EQ and not ASSERT_EQ, which works only in functions that return nothing.
  EXPECT_EQ(writer->add(itemName, source), ok);
  writer->close();
  return archive;
}

TEST(ZipReader, ReadsArchivesBehindOtherData) {
  testsupport::ProgramFolder folder;
  const QString plain = oneItemArchive(folder, QStringLiteral("dir/s.txt"), 21);
  const QString source = folder.file(QStringLiteral("s.txt"));
  const QString prefixed = folder.file(QStringLiteral("sfx.exe"));
  // The 3000 bytes in front shift everything, while the offsets inside the archive still count
  // from its own start. The reader has to find the difference and add it to each offset.
  testsupport::writeFile(prefixed, randomBytes(3000, 22) + testsupport::readFile(plain));

  const QString root = folder.file(QStringLiteral("out"));
  QDir().mkpath(root);
  auto reader = ZipReader::open(prefixed, root);
  ASSERT_TRUE(reader);
  Item item;
  ASSERT_EQ(reader->getItem(0, item), ok);
  EXPECT_EQ(item.name, QStringLiteral("dir/s.txt"));
  EXPECT_EQ(reader->getItem(1, item), badArguments);
  EXPECT_EQ(reader->unzipItem(0), ok);
  EXPECT_EQ(testsupport::readFile(root + "/dir/s.txt"), testsupport::readFile(source));
  // A target path is taken below the root, with one folder level created.
  EXPECT_EQ(reader->unzipItem(0, QStringLiteral("other/renamed.txt")), ok);
  EXPECT_EQ(testsupport::readFile(root + "/other/renamed.txt"), testsupport::readFile(source));
}

// An item unzipped into a file reserved for it (a staged entry) is written
// in place through that file's handle, which stays open for its holder: no
// second hidden file, no rename.
TEST(ZipReader, AnItemGoesIntoItsReservedFileInPlace) {
  testsupport::ProgramFolder folder;
  const QString archive = oneItemArchive(folder, QStringLiteral("s.txt"), 23);
  const QString source = folder.file(QStringLiteral("s.txt"));
  const QString root = folder.file(QStringLiteral("out"));
  QDir().mkpath(root);
  auto reader = ZipReader::open(archive, root);
  ASSERT_TRUE(reader);
  io::StagedFiles staged;
  // `staged` owns the reserved file; the pointer is only borrowed here. The file gets its final
  // name at commit().
  io::AsideFile* reserved = staged.reserve(root + QStringLiteral("/s.txt"));
  ASSERT_NE(reserved, nullptr);
  struct stat before {};
  ASSERT_EQ(::stat(QFile::encodeName(reserved->path()).constData(), &before), 0);
  EXPECT_EQ(reader->unzipItem(0, *reserved), ok);
  EXPECT_TRUE(reserved->valid()) << "left open for its holder";
  struct stat after {};
  ASSERT_EQ(::stat(QFile::encodeName(reserved->path()).constData(), &after), 0);
  // The same inode means the bytes went into the reserved file itself and not into a new one
  // renamed over it.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 1) << "no second hidden file";
  // A wrong index must leave the reserved file as it is: the commit after it still has to bring
  // out the content of s.txt.
  EXPECT_EQ(reader->unzipItem(1, *reserved), badArguments) << "no such item";
  EXPECT_TRUE(staged.commit().isEmpty());
  EXPECT_EQ(testsupport::readFile(root + QStringLiteral("/s.txt")), testsupport::readFile(source));
}

TEST(ZipReader, Zip64ArchivesKeepTheCapsAndHostileCountsAreRefused) {
  testsupport::ProgramFolder folder;
  const QString tree = folder.file(QStringLiteral("tree"));
  QDir().mkpath(tree);
  testsupport::writeFile(tree + "/a.txt", randomText(30000, 31));
  testsupport::writeFile(tree + "/b.txt", randomText(100, 32));
  const QString archive = folder.file(QStringLiteral("z64.zip"));
  // -fz makes zip write zip64 fields even for these two small files, so no archive of 4 GB is
  // needed.
  ASSERT_EQ(run("zip", {"-rqfz", archive, "."}, tree).exitCode, 0);
  const QByteArray bytes = testsupport::readFile(archive);
  const QString root = folder.file(QStringLiteral("out"));
  QDir().mkpath(root);
  {
    auto reader = ZipReader::open(archive, root);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->itemCount(), 2);
    // The stated sizes come from the zip64 fields.
    EXPECT_EQ(reader->statedTotal(), 30100u);
  }
  // Behind other data, as a self-extracting program.
  const QString prefixed = folder.file(QStringLiteral("sfx.exe"));
  // The zip64 records hold offsets of their own, which have to be shifted by the 3000 bytes as
  // well.
  testsupport::writeFile(prefixed, randomBytes(3000, 33) + bytes);
  {
    auto reader = ZipReader::open(prefixed, root);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->unzipItem(0), ok);
  }
  // The zip64 end record claiming more items than its directory can hold.
  const qsizetype end64 = bytes.lastIndexOf(QByteArray("PK\x06\x06", 4));
  ASSERT_GT(end64, 0);
  QByteArray hostile = bytes;
  // Offsets 24 and 32 of the zip64 end record hold the item count for this disk and for the whole
  // archive, 8 bytes each with the lowest first. Five bytes of 0xFF make both 2^40 - 1, so the two
  // agree with each other and only the size of the directory gives the lie away.
  for (const int field : {24, 32}) {
    for (int i = 0; i < 8; ++i) hostile[end64 + field + i] = char(i < 5 ? 0xFF : 0);
  }
  testsupport::writeFile(folder.file(QStringLiteral("count.zip")), hostile);
  Result result = ok;
  EXPECT_FALSE(ZipReader::open(folder.file(QStringLiteral("count.zip")), root, &result));
  EXPECT_EQ(result, corrupt);
  // An item's zip64 size that its local header does not repeat.
  const qsizetype extra = bytes.lastIndexOf(QByteArray("\x01\x00\x08\x00", 4), end64);
  ASSERT_GT(extra, 0);
  QByteArray grown = bytes;
  // The 4 bytes of id and length are skipped; byte 5 of the size counts in steps of 2^40.
  grown[extra + 4 + 5] = 1;  // 2^40 more bytes
  const QString path = folder.file(QStringLiteral("grown.zip"));
  testsupport::writeFile(path, grown);
  auto reader = ZipReader::open(path, root);
  // Refusing the archive on opening is accepted too. If it opens, the item itself has to fail.
  if (reader) {
    EXPECT_EQ(reader->unzipItem(1), corrupt);
  }
}

TEST(ZipReader, RefusesHostileNamesAndWritesNothingOutside) {
  testsupport::ProgramFolder folder;
  const QString archive = folder.file(QStringLiteral("evil.zip"));
  const char* makeEvil = R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in ["../evil1.txt", "/tmp/evil2.txt", "..\\evil3.txt", "a/../../evil4.txt",
                 "C:/evil5.txt", "a\\..\\..\\evil6.txt", "link/evil7.txt", "../evildir/"]:
        info = zipfile.ZipInfo("x")
        info.filename = name
        z.writestr(info, b"evil")
    z.writestr("fine/ok.txt", b"ok")
)";
  const ProcessRun made = python(makeEvil, {archive});
  ASSERT_EQ(made.exitCode, 0) << made.output.toStdString();
  // The root lies one level down, so that a name like "../evil1.txt" would land in a folder that
  // the test can search.
  const QString root = folder.file(QStringLiteral("root/inside"));
  QDir().mkpath(root);
  const QString outside = folder.file(QStringLiteral("outside"));
  QDir().mkpath(outside);
  // Makes "link/evil7.txt" hostile: the name itself looks harmless, but the folder it goes through
  // leads out of the root.
  ASSERT_TRUE(QFile::link(outside, root + "/link"));

  const std::vector<Result> results = unzipAll(archive, root);
  ASSERT_EQ(results.size(), 9u);
  // The eight bad names come first and are refused one by one. The ninth item still has to unpack,
  // so a refusal does not end the work on the archive.
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(results[i], corrupt) << i;
  EXPECT_EQ(results[8], ok);
  EXPECT_EQ(testsupport::readFile(root + "/fine/ok.txt"), QByteArray("ok"));
  EXPECT_TRUE(filesBelow(outside).empty());
  // Counts from the folder above the root, so the 1 is fine/ok.txt and nothing has climbed out.
  // The folder item "../evildir/" needs the next check, as folders are not counted.
  EXPECT_EQ(filesBelow(folder.file(QStringLiteral("root"))).size(), 1u);
  EXPECT_FALSE(QFileInfo::exists(folder.file(QStringLiteral("root/evildir"))));

  // Targets from the caller are held to the same rule.
  auto reader = ZipReader::open(archive, root);
  // Item 8 is the good one, so only the target can be at fault. The code is badArguments and not
  // corrupt, since the caller gave the path and not the archive.
  EXPECT_EQ(reader->unzipItem(8, QStringLiteral("..\\ok.txt")), badArguments);
  EXPECT_EQ(reader->unzipItem(8, QStringLiteral("/tmp/ok.txt")), badArguments);
  EXPECT_EQ(reader->unzipItem(8, QStringLiteral("link/ok.txt")), badArguments);
  EXPECT_EQ(reader->lastResult(), badArguments);
}

TEST(ZipReader, DamagedArchivesGiveResultCodesAndNoFiles) {
  testsupport::ProgramFolder folder;
  const QString source = folder.file(QStringLiteral("s.txt"));
  testsupport::writeFile(source, randomText(100000, 31));
  const QString archive = folder.file(QStringLiteral("good.zip"));
  {
    auto writer = ZipWriter::create(archive, 0644);
    ASSERT_EQ(writer->add(QStringLiteral("deflated.txt"), source), ok);
    ASSERT_EQ(writer->add(QStringLiteral("stored.gz"), source), ok);
    ASSERT_EQ(writer->close(), ok);
  }
  const QByteArray good = testsupport::readFile(archive);
  // The first "stored.gz" is the one in the local header. Its 9 bytes and the 17 of the extra
  // field lead to the first byte of the stored data.
  const qsizetype storedData = good.indexOf("stored.gz") + 9 + 17;

  // One kind of damage, the code expected from opening, and the code for each item. The last list
  // is empty where opening fails.
  struct Damage {
    const char* name;
    std::function<QByteArray()> bytes;
    Result openResult;
    std::vector<Result> unzipResults;
  };
  // Overwrites bytes of a copy without changing the length, so the other offsets stay right and
  // `good` can be used again.
  auto patched = [&](qsizetype at, QByteArray with) {
    QByteArray b = good;
    b.replace(at, with.size(), with);
    return b;
  };
  // The last "deflated.txt" is in the central directory; the signature before it starts that
  // entry.
  const qsizetype centralStart = good.lastIndexOf(QByteArray::fromHex("504b0102"), good.lastIndexOf("deflated.txt"));
  // The stored text has no "#", so that patch surely changes a byte. In the first item the data
  // starts at 30 + 12 + 17 = 59, and the bad bytes begin 200 further on. The understated size of
  // 16 is set both in the local header (offset 22) and in the directory entry (offset 24), so the
  // headers agree and only the data shows it. The end record is the last 22 bytes, with the disk
  // number at offset 4.
  const Damage cases[] = {
      {"not a zip", [] { return QByteArray("hello, this is not an archive at all"); }, corrupt, {}},
      {"empty file", [] { return QByteArray(); }, corrupt, {}},
      {"cut in half", [&] { return good.left(good.size() / 2); }, corrupt, {}},
      {"flipped stored byte (crc)", [&] { return patched(storedData + 500, "#"); }, ok, {ok, corrupt}},
      {"flipped deflate bytes",
       [&] { return patched(30 + 12 + 17 + 200, QByteArray(40, '\xff')); },
       ok,
       {writeFailed, ok}},
      {"central entry signature", [&] { return patched(centralStart, "PK99"); }, ok, {corrupt, corrupt}},
      {"uncompressed size understated",
       [&] {
         QByteArray b = patched(22, QByteArray("\x10\x00\x00\x00", 4));
         return b.replace(centralStart + 24, 4, QByteArray("\x10\x00\x00\x00", 4));
       },
       ok,
       {corrupt, ok}},
      {"multi-disk end record", [&] { return patched(good.size() - 22 + 4, QByteArray("\x01\x00", 2)); }, corrupt, {}},
  };
  for (const Damage& damage : cases) {
    const QString path = folder.file(QStringLiteral("damaged.zip"));
    testsupport::writeFile(path, damage.bytes());
    // A root for each kind of damage, so that files from one case are not counted in the next.
    const QString root = folder.file(QString::fromLatin1(damage.name));
    QDir().mkpath(root);
    Result opened = ok;
    auto reader = ZipReader::open(path, root, &opened);
    EXPECT_EQ(opened, damage.openResult) << damage.name;
    if (!reader) continue;
    std::vector<Result> results;
    for (int i = 0; i < reader->itemCount(); ++i) results.push_back(reader->unzipItem(i));
    EXPECT_EQ(results, damage.unzipResults) << damage.name;
    // Only items that checked out are there; no temporary files are left.
    const auto files = filesBelow(root);
    EXPECT_EQ(files.size(), std::size_t(std::count(results.begin(), results.end(), ok))) << damage.name;
    // Both items were made from s.txt, so one comparison serves for either name.
    for (const auto& [name, content] : files) EXPECT_EQ(content, testsupport::readFile(source)) << name.toStdString();
  }
  // The result pointer may be left out; null alone then tells of the failure.
  EXPECT_EQ(ZipReader::open(folder.file(QStringLiteral("missing.zip")), folder.path()), nullptr);
  Result missing = ok;
  ZipReader::open(folder.file(QStringLiteral("missing.zip")), folder.path(), &missing);
  EXPECT_EQ(missing, cantOpenFile);
}

TEST(ZipRoundTrip, LargeFileIsStreamed) {
  testsupport::ProgramFolder folder;
  const QString source = folder.file(QStringLiteral("large.dat"));
  {
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Half of each 1 MiB block is random and half is text, so parts that shrink and parts that do
    // not take turns within the item. Six blocks give the 6 << 20 bytes checked below. The inner
    // scope closes the file, which writes out what is still buffered before the writer reads it.
    const QByteArray block = randomBytes(1 << 19, 41) + randomText(1 << 19, 42);
    for (int i = 0; i < 6; ++i) file.write(block);
  }
  const QString archive = folder.file(QStringLiteral("large.zip"));
  {
    auto writer = ZipWriter::create(archive, 0644);
    ASSERT_EQ(writer->add(QStringLiteral("large.dat"), source), ok);
    ASSERT_EQ(writer->close(), ok);
  }
  const QString root = folder.file(QStringLiteral("out"));
  QDir().mkpath(root);
  for (Result r : unzipAll(archive, root)) EXPECT_EQ(r, ok);
  EXPECT_EQ(QFileInfo(root + "/large.dat").size(), 6 << 20);
  // cmp compares the files byte by byte and exits with 0 only if they are equal, so the test need
  // not load both.
  EXPECT_EQ(run(QStringLiteral("cmp"), {source, root + "/large.dat"}).exitCode, 0);
  // Compressed in blocks on several threads, the item is still one stream.
  EXPECT_EQ(run(QStringLiteral("unzip"), {QStringLiteral("-tq"), archive}).exitCode, 0);
}
