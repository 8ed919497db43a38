#include "engine/ftp/FtpReplies.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using platform::net::NetError;

// Hands out `stream` in pieces of at most `piece` bytes, then reports a close.
class StreamSource {
 public:
  // Seven bytes by default, so that line ends and codes fall across piece boundaries.
  explicit StreamSource(QByteArray stream, std::size_t piece = 7) : stream_(std::move(stream)), piece_(piece) {}
  // Since count never exceeds what is left, at_ cannot pass the end and the subtraction cannot
  // wrap. Once all is handed out, it returns 0, which stands for the close.
  std::size_t operator()(char* buffer, std::size_t room) {
    const std::size_t count = std::min({piece_, room, std::size_t(stream_.size()) - at_});
    std::memcpy(buffer, stream_.constData() + at_, count);
    at_ += count;
    return count;
  }
  std::size_t consumed() const { return at_; }

 private:
  QByteArray stream_;
  std::size_t piece_;
  std::size_t at_ = 0;
};

// Reads until NetError, which is how the end of the stream shows. A malformed reply ends the loop
// the same way, so callers should check the number of replies. The one reader is kept throughout,
// and std::ref keeps the source's position shared between reads.
std::vector<ftp::FtpReply> readAll(const QByteArray& stream) {
  StreamSource source(stream);
  ftp::FtpReplyReader reader;
  std::vector<ftp::FtpReply> replies;
  try {
    for (;;) replies.push_back(reader.read(std::ref(source), {}));
  } catch (const NetError&) {
  }
  return replies;
}

TEST(FtpReplyReader, GathersMultiLineRepliesInPieces) {
  StreamSource source("220-Welcome\r\n 220 inside\r\n220-still inside\r\n220 Ready\r\n331 Password\r\n");
  ftp::FtpReplyReader reader;
  QStringList seen;
  const ftp::FtpReply greeting = reader.read(std::ref(source), [&](const QString& line) { seen << line; });
  EXPECT_EQ(greeting.code, 220);
  EXPECT_EQ(greeting.text, QStringLiteral("220-Welcome\n 220 inside\n220-still inside\n220 Ready"));
  EXPECT_EQ(seen, greeting.text.split(QLatin1Char('\n')));
  // The same reader has to go on: the greeting takes 55 bytes, but eight pieces of seven bring 56,
  // so the first "3" of 331 has already been taken from the source.
  const ftp::FtpReply next = reader.read(std::ref(source), {});
  EXPECT_EQ(next.code, 331);
}

TEST(FtpReplyReader, EndsAMultiLineReplyOnItsOwnThreeDigits) {
  // A code with a leading zero ends on the same three digits.
  const std::vector<ftp::FtpReply> replies = readAll("099-one\r\n099 two\r\n230-x\n230\n");
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0].code, 99);
  EXPECT_EQ(replies[0].text, QStringLiteral("099-one\n099 two"));
  // A bare code without a space or text also ends the reply, as does a line closed by LF alone.
  EXPECT_EQ(replies[1].text, QStringLiteral("230-x\n230"));
}

TEST(FtpReplyReader, RefusesRepliesWithoutAThreeDigitCode) {
  // The first three have three characters that a lenient number parser would accept, so the digits
  // themselves must be checked.
  for (const char* line : {"-12 signed\r\n", " 22 space\r\n", "+22 plus\r\n", "22\r\n", "abc\r\n"}) {
    StreamSource source(line);
    ftp::FtpReplyReader reader;
    EXPECT_THROW(reader.read(std::ref(source), {}), NetError) << line;
  }
}

TEST(FtpReplyReader, RefusesAReplyOfEmptyLinesAtTheLimit) {
  // Empty lines add no text but cost memory: their line ends count.
  QByteArray stream("220-start\n");
  stream += QByteArray(2 * ftp::FtpReplyReader::maxReplyBytes, '\n');
  StreamSource source(stream, 4096);
  ftp::FtpReplyReader reader;
  EXPECT_THROW(reader.read(std::ref(source), {}), NetError);
  // The reader has to give up near the limit, not after draining the stream, which is about twice
  // as long.
  EXPECT_LE(source.consumed(), std::size_t(ftp::FtpReplyReader::maxReplyBytes + ftp::FtpReplyReader::maxLineBytes));
}

TEST(FtpReplyReader, RefusesALineOverItsLimit) {
  StreamSource source("220 " + QByteArray(ftp::FtpReplyReader::maxLineBytes + 10, 'x'), 4096);
  ftp::FtpReplyReader reader;
  EXPECT_THROW(reader.read(std::ref(source), {}), NetError);
}

TEST(FtpReplyValues, PassivePorts) {
  // The last two numbers are the high and low byte: 195 * 256 + 80 = 50000.
  EXPECT_EQ(ftp::passivePort(QStringLiteral("227 Entering Passive Mode (127,0,0,1,195,80)."), false), 50000);
  EXPECT_EQ(ftp::passivePort(QStringLiteral("229 Entering Extended Passive Mode (|||50001|)"), true), 50001);
  // A number of the reply times 256 once overflowed an int.
  EXPECT_EQ(ftp::passivePort(QStringLiteral("227 (1,2,3,4,8388608,0)"), false), std::nullopt);
  // Each number must fit a byte; the sum alone, 1 * 256 + 256 = 512, would look like a valid port.
  EXPECT_EQ(ftp::passivePort(QStringLiteral("227 (1,2,3,4,1,256)"), false), std::nullopt);
  EXPECT_EQ(ftp::passivePort(QStringLiteral("227 (1,2,3,4,99999999999999999,999)"), false), std::nullopt);
  EXPECT_EQ(ftp::passivePort(QStringLiteral("227 (1,2,3,4,0,0)"), false), std::nullopt);
  EXPECT_EQ(ftp::passivePort(QStringLiteral("229 (|||65536|)"), true), std::nullopt);
  EXPECT_EQ(ftp::passivePort(QStringLiteral("229 (|||99999999999999999999|)"), true), std::nullopt);
}

TEST(FtpReplyValues, FolderSizeTimeChecksumsFeatures) {
  // Doubled quotes inside the quoted path stand for one quote each.
  EXPECT_EQ(ftp::quotedFolder(QStringLiteral("257 \"/a \"\"b\"\"\" is current")), QStringLiteral("/a \"b\""));
  EXPECT_EQ(ftp::quotedFolder(QStringLiteral("257 /a")), std::nullopt);
  EXPECT_EQ(ftp::replySize(QStringLiteral("213 1048576")), 1048576u);
  EXPECT_EQ(ftp::replySize(QStringLiteral("213 -1")), std::nullopt);
  EXPECT_EQ(ftp::replyTime(QStringLiteral("213 20240229120000.123")),
            QDateTime(QDate(2024, 2, 29), QTime(12, 0), Qt::UTC));
  EXPECT_EQ(ftp::replyTime(QStringLiteral("213 20240230120000")), std::nullopt);
  // The digits are lower-cased and padded with zeros to the upper length, so six become eight.
  // Nine digits exceed that length and six fall short of a minimum of 32, so both are refused
  // below.
  EXPECT_EQ(ftp::replyChecksum(QStringLiteral("250 1A2B3C"), 1, 8), QStringLiteral("001a2b3c"));
  EXPECT_EQ(ftp::replyChecksum(QStringLiteral("250 123456789"), 1, 8), std::nullopt);
  EXPECT_EQ(ftp::replyChecksum(QStringLiteral("250 1a2b3c"), 32, 32), std::nullopt);
  EXPECT_EQ(ftp::replyChecksum(QStringLiteral("250 xyz"), 1, 8), std::nullopt);
  EXPECT_EQ(ftp::replyFeatures(QStringLiteral("211-Features:\n mdtm\n REST STREAM\n211 End")),
            (QStringList{QStringLiteral("MDTM"), QStringLiteral("REST STREAM")}));
}

}  // namespace
