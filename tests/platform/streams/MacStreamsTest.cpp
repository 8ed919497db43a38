// The Mac formats and the stream store: AppleDouble files read and written,
// resource forks whose offsets point outside them refused, POST resources
// made a PFB, the PICT fork, EtherShare headers, and streams kept in
// attributes or, when too long, in the AppleDouble companion.
#include "platform/streams/AfpInfo.h"
#include "platform/streams/AppleDouble.h"
#include "platform/streams/BigEndian.h"
#include "platform/streams/EtherShare.h"
#include "platform/streams/FormatError.h"
#include "platform/streams/ResourceFork.h"
#include "platform/streams/StreamStore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/xattr.h>

namespace {

namespace streams = platform::streams;

QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// A fork with one type of resources, in the layout of the Mac resource file.
QByteArray forkWith(const char* type, const std::vector<QByteArray>& resources) {
  QByteArray data;
  std::vector<std::uint32_t> offsets;
  for (const QByteArray& resource : resources) {
    offsets.push_back(std::uint32_t(data.size()));
    streams::appendBig32(data, std::uint32_t(resource.size()));
    data.append(resource);
  }
  QByteArray map(16, '\0');
  streams::appendBig32(map, 0);
  streams::appendBig16(map, 0);
  streams::appendBig16(map, 0);
  streams::appendBig16(map, 28);  // type list
  streams::appendBig16(map, 0);   // name list (none)
  streams::appendBig16(map, 0);   // one type
  map.append(type, 4);
  streams::appendBig16(map, std::uint16_t(resources.size() - 1));
  streams::appendBig16(map, 10);
  for (std::size_t i = 0; i < resources.size(); ++i) {
    streams::appendBig16(map, std::uint16_t(500 + i));
    streams::appendBig16(map, 0xFFFF);
    streams::appendBig32(map, offsets[i]);  // attributes 0, 24-bit offset
    streams::appendBig32(map, 0);
  }
  QByteArray fork;
  streams::appendBig32(fork, 16);
  streams::appendBig32(fork, std::uint32_t(16 + data.size()));
  streams::appendBig32(fork, std::uint32_t(data.size()));
  streams::appendBig32(fork, std::uint32_t(map.size()));
  fork.append(data).append(map);
  fork.replace(16 + data.size(), 16, fork.left(16));
  return fork;
}

QByteArray post(char type, const QByteArray& bytes) { return QByteArray(1, type) + QByteArray(1, '\0') + bytes; }

TEST(AppleDouble, WritesEntriesAfterTheTableAndReadsThemBack) {
  const QByteArray file = streams::writeAppleDouble({{9, QByteArray(32, 'f')}, {2, QByteArray()}});
  ASSERT_EQ(file.size(), 82);  // an empty fork: header, two entries, the Finder information
  const auto entries = streams::readAppleDoubleEntries(file);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].id, 9u);
  EXPECT_EQ(entries[0].offset, 50u);
  EXPECT_EQ(entries[1].offset, 82u);
  EXPECT_EQ(entries[1].length, 0u);
  EXPECT_EQ(streams::entryBytes(file, entries[0]), QByteArray(32, 'f'));
  EXPECT_EQ(streams::readBig32(file, 4), streams::appleDoubleVersion);
}

TEST(AppleDouble, RefusesWhatItsHeaderDoesNotHold) {
  const QByteArray good = streams::writeAppleDouble({{2, QByteArray(100, 'r')}});
  QByteArray badMagic = good;
  badMagic[3] = 0x08;
  QByteArray tableCut = good.left(30);
  QByteArray entryPastEnd = good;
  entryPastEnd.replace(26 + 8, 4, QByteArray("\xff\xff\xff\xf0", 4));  // offset + length wraps in 32 bits
  const std::vector<std::pair<QByteArray, const char*>> cases{
      {good.left(25), "Wrong filelen 25"},
      {badMagic, "Wrong magicnumber in header 51608"},
      {tableCut, "Resource file error1"},
      {entryPastEnd, "Resource file error2"},
      {good.left(good.size() - 1), "Resource file error2"},
  };
  for (const auto& [bytes, message] : cases) {
    try {
      streams::readAppleDoubleEntries(bytes);
      ADD_FAILURE() << message;
    } catch (const streams::FormatError& e) {
      EXPECT_EQ(e.text().toStdString(), message);
    }
  }
}

TEST(AppleDouble, FindsCompanionsBesideAndInArchiveFolders) {
  EXPECT_EQ(streams::companionPath(QStringLiteral("/in/fonts/Helvetica")), QStringLiteral("/in/fonts/._Helvetica"));
  const std::vector<QString> candidates = streams::archiveCompanionPaths(QStringLiteral("/in/fonts/Helvetica"));
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], QStringLiteral("/in/__MACOSX/fonts/._Helvetica"));
  EXPECT_EQ(candidates[1], QStringLiteral("/in/fonts/__MACOSX/._Helvetica"));
}

TEST(ResourceFork, PostResourcesBecomeAPfbUpToTheEndResource) {
  const QByteArray fork = forkWith("POST", {post(1, "%!PS"), post(2, "\x01\x02"), post(2, "\x03"), post(5, "x"),
                                            post(3, ""), post(1, "after the end")});
  const streams::ResourceForkView view(fork);
  const QByteArray pfb = streams::postScriptFontToPfb(view);
  const QByteArray expected = QByteArray("\x80\x01\x04\0\0\0%!PS", 10) + QByteArray("\x80\x02\x02\0\0\0\x01\x02", 8) +
                              QByteArray("\x80\x02\x01\0\0\0\x03", 7) + QByteArray("\x80\x03", 2);
  EXPECT_EQ(pfb.toHex(), expected.toHex());
  EXPECT_THROW(streams::postScriptFontToPfb(streams::ResourceForkView(forkWith("ICN#", {post(1, "x")}))),
               streams::FormatError);
}

TEST(ResourceFork, OffsetsOutsideTheForkAreRefused) {
  const QByteArray fork = forkWith("POST", {post(1, "abc"), post(2, "def")});
  const qsizetype map = qsizetype(streams::readBig32(fork, 4));
  const auto patched = [&](qsizetype at, QByteArray bytes) { return QByteArray(fork).replace(at, bytes.size(), bytes); };
  const std::vector<std::pair<const char*, QByteArray>> cases{
      {"short header", fork.left(10)},
      {"map offset", patched(4, QByteArray("\0\1\0\0", 4))},
      {"type list offset", patched(map + 24, QByteArray("\xff\xf0", 2))},
      {"number of types", patched(map + 28, QByteArray("\x10\x00", 2))},
      {"reference list", patched(map + 36, QByteArray("\xff\x00", 2))},
      {"number of resources", patched(map + 34, QByteArray("\x7f\x00", 2))},
      {"data offset", patched(map + 38 + 5, QByteArray("\xff\xff\xff", 3))},
      {"resource length", patched(16, QByteArray("\x7f\xff\xff\xff", 4))},
      {"data area offset", patched(0, QByteArray("\xff\xff\xff\xff", 4))},
  };
  for (const auto& [what, bytes] : cases) {
    EXPECT_THROW(streams::postScriptFontToPfb(streams::ResourceForkView(bytes)), streams::FormatError) << what;
  }
  // References that share one resource's data would multiply the output: refused.
  std::vector<QByteArray> many{post(1, QByteArray(64, 'a'))};
  many.resize(20, post(1, ""));
  QByteArray shared = forkWith("POST", many);
  const qsizetype sharedMap = qsizetype(streams::readBig32(shared, 4));
  for (qsizetype i = 1; i < 20; ++i) shared.replace(sharedMap + 38 + 12 * i + 5, 3, QByteArray(3, '\0'));
  EXPECT_THROW(streams::postScriptFontToPfb(streams::ResourceForkView(shared)), streams::FormatError);
}

TEST(ResourceFork, APictFileBecomesResource256OfItsOwnFork) {
  // A 512-byte file header, the size word, the frame, the version-2 opening.
  QByteArray pict(512, '\0');
  pict.append("\x00\x20", 2).append(QByteArray("\0\0\0\0\0\x1e\0\x28", 8)).append("\x00\x11\x02\xff\x0c\x00", 6);
  pict.append(QByteArray(40, 'p'));
  const QByteArrayView picture = streams::pictureOfPictFile(pict, QStringLiteral("p.pict"));
  EXPECT_EQ(picture.size(), pict.size() - 514);
  const QByteArray fork = streams::pictResourceFork(picture);
  EXPECT_EQ(streams::readBig32(fork, 0), 256u);
  EXPECT_EQ(streams::readBig32(fork, 12), 50u);
  EXPECT_EQ(fork.size(), 256 + 6 + picture.size() + 50);
  const std::vector<streams::ResourceEntry> resources = streams::ResourceForkView(fork).resources("PICT");
  ASSERT_EQ(resources.size(), 1u);
  EXPECT_EQ(resources[0].id, 256);
  EXPECT_EQ(resources[0].data.size(), picture.size() + 2);
  EXPECT_EQ(resources[0].data.sliced(2), picture);
  try {
    streams::pictureOfPictFile(QByteArray("\x00\x11\x02\xff\x0c", 5) + QByteArray(100, 'x'), QStringLiteral("a.pict"));
    ADD_FAILURE();
  } catch (const streams::FormatError& e) {
    EXPECT_EQ(e.text(), QStringLiteral("pict file a.pict has wrong format "));
  }
}

TEST(EtherShare, HeaderHoldsTheFinderInformationAndIsChecked) {
  const QByteArray finder = QByteArray("EPSFVNDR") + QByteArray(24, '\x01');
  const QByteArray header = streams::etherShareHeader(finder);
  ASSERT_EQ(header.size(), 512);
  EXPECT_EQ(header.left(10).toHex(), QByteArray("03681093000000000102"));
  EXPECT_EQ(streams::etherShareFinderInfo(header, 512), finder);
  EXPECT_THROW(streams::etherShareFinderInfo(header.left(63), 63), streams::FormatError);
  EXPECT_THROW(streams::etherShareFinderInfo(QByteArray(64, 'x'), 64), streams::FormatError);
}

TEST(AfpInfo, ANewBlockIsSignedAndVersioned) {
  streams::AfpInfo block;
  block.setFileType("EPSF");
  block.setCreator("VNDR");
  EXPECT_EQ(block.bytes().size(), 60);
  EXPECT_EQ(block.bytes().left(8), QByteArray("AFP\0\0\0\1\0", 8));
  EXPECT_EQ(block.finderInfo().left(8), QByteArray("EPSFVNDR"));
}

class StreamStore : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    file_ = dir_.filePath(QStringLiteral("job.eps"));
    writeAll(file_, "data");
  }
  QTemporaryDir dir_;
  QString file_;
};

TEST_F(StreamStore, ShortStreamsAreAttributesLongOnesGoIntoTheCompanion) {
  const QByteArray small(1000, 's');
  const QByteArray large(100 * 1024, 'L');
  ASSERT_TRUE(streams::writeStream(file_, streams::afpInfoStream, streams::AfpInfo().bytes()));
  ASSERT_TRUE(streams::writeStream(file_, streams::afpResourceStream, small));
  EXPECT_FALSE(streams::hasCompanion(file_));
  EXPECT_EQ(streams::readStream(file_, streams::afpResourceStream), small);

  ASSERT_TRUE(streams::writeStream(file_, streams::afpResourceStream, large));
  EXPECT_TRUE(streams::hasCompanion(file_));
  EXPECT_EQ(streams::readStream(file_, streams::afpResourceStream), large);
  EXPECT_LT(::getxattr(QFile::encodeName(file_).constData(), "user.AFP_Resource", nullptr, 0), 0);
  // The companion is an AppleDouble file a Mac client reads.
  const QByteArray companion = readAll(dir_.filePath(QStringLiteral("._job.eps")));
  const auto entries = streams::readAppleDoubleEntries(companion);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(streams::entryBytes(companion, entries[0]), large);
  // Nothing is written for an empty stream.
  EXPECT_TRUE(streams::writeStream(file_, "Other", QByteArray()));
  EXPECT_FALSE(streams::readStream(file_, "Other"));
}

TEST_F(StreamStore, AMacCompanionReadsAsTheFilesStreams) {
  const QByteArray finder = QByteArray("TEXTttxt") + QByteArray(24, '\0');
  writeAll(dir_.filePath(QStringLiteral("._job.eps")),
           streams::writeAppleDouble({{streams::finderInfoEntry, finder}, {streams::resourceForkEntry, "fork"}}));
  const std::optional<QByteArray> info = streams::readStream(file_, streams::afpInfoStream);
  ASSERT_TRUE(info);
  EXPECT_EQ(streams::AfpInfo::fromBytes(*info).fileType(), QByteArray("TEXT"));
  EXPECT_EQ(info->left(4), QByteArray("AFP\0", 4));
  EXPECT_EQ(streams::readStream(file_, streams::afpResourceStream), QByteArray("fork"));
  // A broken companion is no stream.
  writeAll(dir_.filePath(QStringLiteral("._job.eps")), "broken");
  EXPECT_FALSE(streams::readStream(file_, streams::afpResourceStream));
}

TEST_F(StreamStore, CompanionsFollowTheirFile) {
  ASSERT_TRUE(streams::writeStream(file_, streams::afpResourceStream, QByteArray(20000, 'c')));
  const QString copy = dir_.filePath(QStringLiteral("copy.eps"));
  const QString moved = dir_.filePath(QStringLiteral("moved.eps"));
  writeAll(copy, "data");
  ASSERT_TRUE(streams::copyCompanion(file_, copy));
  EXPECT_EQ(streams::readStream(copy, streams::afpResourceStream), QByteArray(20000, 'c'));
  ASSERT_TRUE(QFile::rename(file_, moved));
  ASSERT_TRUE(streams::moveCompanion(file_, moved));
  EXPECT_FALSE(streams::hasCompanion(file_));
  EXPECT_EQ(streams::readStream(moved, streams::afpResourceStream), QByteArray(20000, 'c'));
  // A file without companion that replaces one with a companion takes it away.
  writeAll(file_, "new");
  ASSERT_TRUE(streams::moveCompanion(file_, copy));
  EXPECT_FALSE(streams::hasCompanion(copy));
  // A companion that is a link is never read.
  ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("._moved.eps")), dir_.filePath(QStringLiteral("._file_"))));
  writeAll(dir_.filePath(QStringLiteral("file_")), "x");
  EXPECT_FALSE(streams::readCompanion(dir_.filePath(QStringLiteral("file_"))));
}

}  // namespace
