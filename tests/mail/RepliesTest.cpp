/*
 * Tests the parsing of SMTP and POP3 replies on literal byte strings, with no server involved. The
 * SMTP half decides when a reply is complete, whether its lines are well formed and which login
 * mechanism to use. The POP3 half reads counts, sizes and ids, and takes a mail out of its dotted
 * reply. Malformed input must give an empty result or -1, so that a caller can tell it from a
 * valid reply with nothing in it.
 */
#include "mail/Pop3Replies.h"
#include "mail/SmtpReplies.h"

#include <gtest/gtest.h>

namespace {

// A reply is complete once an ended line has three digits without a hyphen after them. A hyphen
// announces more lines, and text without its line end does not count yet.
TEST(SmtpReplies, CompletionRule) {
  struct Case {
    QByteArray reply;
    bool complete;
    int code;
  };
  const Case cases[] = {
      {"220 ready\r\n", true, 220},
      {"250-one\r\n250-two\r\n", false, 250},
      {"250-one\r\n250-two\r\n250 three\r\n", true, 250},
      {"250-one\r\n250 thr", false, 0},
      {"250\r\n", true, 250},  // a code needs no text
      {"334 \r\n", true, 334},
      {"25\r\n", false, 0},
      {"abc def\r\n", false, 0},
      {"\r\n", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smtp::isCompleteReply(c.reply), c.complete) << c.reply.toStdString();
    // The code is compared for complete replies alone, so the numbers in the incomplete rows have
    // no effect.
    if (c.complete) {
      EXPECT_EQ(smtp::replyCode(c.reply), c.code) << c.reply.toStdString();
    }
  }
}

// Every ended line must be a reply line; a line still arriving is checked once it ends.
TEST(SmtpReplies, LinesThatAreNoReplyLinesAreFound) {
  // The number is the offset just past the last ended line, or -1 when an ended line is malformed.
  // In the third row 9 bytes are checked and the unfinished "25" is left for later.
  const std::pair<QByteArray, qsizetype> cases[] = {
      {"250-one\r\n250 two\r\n", 18},
      {"250\r\n", 5},
      {"250-one\r\n25", 9},
      {"250 fake\r\n\x01\xff not a reply\r\n", -1},
      {"\r\n", -1},
      {"25\r\n", -1},
      {"2500\r\n", -1},
      {"abc def\r\n", -1},
      {"", 0},
  };
  for (const auto& [reply, expected] : cases) EXPECT_EQ(smtp::checkReplyLines(reply, 0), expected) << reply.toStdString();
  // The returned offset serves as the next start: from 9, the line of 8 bytes leads to 17, and the
  // garbage before it is not looked at again.
  EXPECT_EQ(smtp::checkReplyLines("garbage\r\n250 ok\r\n", 9), 17);  // lines before `from` were checked before
}

TEST(SmtpReplies, AuthCapabilityAndPick) {
  // The keyword is matched in either case and the list comes back in upper case, ready for
  // pickAuthMechanism().
  EXPECT_EQ(smtp::authCapability("250-host\r\n250-AUTH PLAIN LOGIN CRAM-MD5\r\n250 HELP\r\n"), QByteArray("PLAIN LOGIN CRAM-MD5"));
  EXPECT_EQ(smtp::authCapability("250-host\r\n250 auth login plain\r\n"), QByteArray("LOGIN PLAIN"));
  EXPECT_EQ(smtp::authCapability("250 host\r\n"), QByteArray());
  // The client's own ranking decides, not the server's order: CRAM-MD5, then LOGIN, then PLAIN.
  // Names must match as whole words, so XLOGINX is not LOGIN.
  EXPECT_EQ(smtp::pickAuthMechanism("PLAIN LOGIN CRAM-MD5"), smtp::AuthCramMd5);
  EXPECT_EQ(smtp::pickAuthMechanism("LOGIN PLAIN"), smtp::AuthLogin);
  EXPECT_EQ(smtp::pickAuthMechanism("PLAIN"), smtp::AuthPlain);
  EXPECT_EQ(smtp::pickAuthMechanism("NTLM GSSAPI"), smtp::AuthNone);
  EXPECT_EQ(smtp::pickAuthMechanism("XLOGINX"), smtp::AuthNone);
  EXPECT_TRUE(smtp::isLoginPrompt(smtp::challengeOf("334 VXNlcm5hbWU6\r\n"), "username"));
  // The explicit length of 10 keeps the zero byte in the test data. Case, the inner blank and the
  // trailing zero are ignored in the comparison.
  EXPECT_TRUE(smtp::isLoginPrompt(QByteArray("User Name\0", 10), "username"));
  EXPECT_TRUE(smtp::isLoginPrompt("password:", "password"));
  EXPECT_FALSE(smtp::isLoginPrompt("Password:", "username"));
}

TEST(Pop3Replies, StatListAndUidl) {
  // An empty mailbox is a valid status and differs from the failed parses below, which return no
  // value.
  EXPECT_EQ(pop3::parseStat("+OK 0 0\r\n")->count, 0);
  const auto status = pop3::parseStat("+OK 2 5120\r\n");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->count, 2);
  EXPECT_EQ(status->bytes, 5120u);
  EXPECT_FALSE(pop3::parseStat("+OK\r\n"));
  EXPECT_FALSE(pop3::parseStat("+OK 2\r\n"));
  EXPECT_FALSE(pop3::parseStat("+OK -2 10\r\n"));

  EXPECT_EQ(*pop3::parseList("+OK\r\n1 120\r\n2 5000\r\n.\r\n"), (std::vector<std::uint64_t>{120, 5000}));
  EXPECT_EQ(*pop3::parseList("+OK\r\n1  120\r\n.\r\n"), (std::vector<std::uint64_t>{120}));
  // Without the closing dot line the list may have been cut off, so it is refused and not read as
  // empty.
  EXPECT_FALSE(pop3::parseList("+OK\r\n"));

  EXPECT_EQ(*pop3::parseUidl("+OK\r\n1 abc\r\n2   def\r\n.\r\n", 2), (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
  // The second argument is the number of mails expected. Each number from 1 to that count must
  // appear once with a distinct, non-empty id.
  EXPECT_FALSE(pop3::parseUidl("+OK\r\n1 abc\r\n.\r\n", 2));
  EXPECT_FALSE(pop3::parseUidl("+OK\r\n1 \r\n.\r\n", 1));
  EXPECT_FALSE(pop3::parseUidl("+OK\r\n1 abc\r\n2 abc\r\n.\r\n", 2));  // one id for two mails
  // Each id belongs to its line's message number.
  EXPECT_EQ(*pop3::parseUidl("+OK\r\n2 def\r\n1 abc\r\n.\r\n", 2), (QStringList{QStringLiteral("abc"), QStringLiteral("def")}));
  EXPECT_FALSE(pop3::parseUidl("+OK\r\n1 abc\r\n1 def\r\n.\r\n", 2));
  EXPECT_FALSE(pop3::parseUidl("+OK\r\n1 abc\r\n3 def\r\n.\r\n", 2));
  EXPECT_FALSE(pop3::parseUidl("+OK\r\nx abc\r\n.\r\n", 1));
}

// A mail's reply is bounded near the size LIST gave it, a lying size by the client's limit.
TEST(Pop3Replies, MessageReplyLimit) {
  constexpr qsizetype gib = qsizetype(1) << 30;
  EXPECT_EQ(pop3::messageReplyLimit(0, gib), qsizetype(1) << 20);
  // The limit is twice the listed size plus 1 MiB, capped by the client's limit: 1000 gives 2000 +
  // 1'048'576 = 1'050'576.
  EXPECT_EQ(pop3::messageReplyLimit(1000, gib), 2000 + (qsizetype(1) << 20));
  EXPECT_EQ(pop3::messageReplyLimit(gib / 2, gib), gib);
  // Doubling 2^63 in 64 bits would wrap to 0 and leave a limit of 1 MiB, so huge sizes must reach
  // the cap without overflowing.
  EXPECT_EQ(pop3::messageReplyLimit(std::uint64_t(1) << 63, gib), gib);
  EXPECT_EQ(pop3::messageReplyLimit(UINT64_MAX, gib), gib);
}

TEST(Pop3Replies, MessagesAndTerminators) {
  // The status line is dropped, one leading dot is removed from a line, and a lone dot ends the
  // mail.
  EXPECT_EQ(pop3::messageOf("+OK 9 octets\r\nA\r\n..B\r\n.C\r\n.\r\n"), QByteArray("A\r\n.B\r\nC\r\n"));
  EXPECT_EQ(pop3::messageOf("+OK\r\n.\r\n"), QByteArray());
  EXPECT_EQ(pop3::messageOf(".x\r\n"), QByteArray());
  // A reply that breaks off still yields the text received so far; completeness is for
  // hasTerminator() to decide.
  EXPECT_EQ(pop3::messageOf("+OK\r\npartial li"), QByteArray("partial li"));
  EXPECT_EQ(pop3::firstLine("+OK 9 octets\r\nA"), QByteArray("+OK 9 octets"));
  // The zero byte is dropped and 0xE9 becomes the single character U+00E9, so the text can be
  // shown even if it is not UTF-8.
  EXPECT_EQ(pop3::replyText(QByteArray("a\0b\xe9", 4)), QStringLiteral("ab\u00e9"));

  // The terminator split over two reads is found when the search reaches back into the old bytes.
  const QByteArray first = "+OK\r\nbody\r\n";
  EXPECT_FALSE(pop3::hasTerminator(first, -100, pop3::listEnd));
  const QByteArray joined = first + ".\r\n";
  // The start is 11 - 100 = -89, and a negative start means the beginning. Searching from the end
  // of the old bytes would miss the line break before the dot.
  EXPECT_TRUE(pop3::hasTerminator(joined, first.size() - 100, pop3::listEnd));
  EXPECT_FALSE(pop3::hasTerminator(joined, joined.size(), pop3::listEnd));
}

}  // namespace
