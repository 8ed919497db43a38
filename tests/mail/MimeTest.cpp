/*
 * Checks how outgoing mail is put together, from single codecs up to a whole message header, by
 * comparing results with literal bytes. The digest and MIME tests call functions directly, and the
 * address and message tests build objects and read back their formatted text. Data runs upward: a
 * subject set on a message reappears as an encoded word, and a text body comes back with CRLF line
 * ends and doubled dots. The last tests pin the error side, where a failure carries a facility, a
 * code and details that together make up the text shown. The tests share no state, so they can run
 * in any order.
 */
#include "mail/Md5Digest.h"
#include "mail/MimeCodecs.h"
#include "mail/SmtpAddress.h"
#include "mail/SmtpMessage.h"

#include "mail/MailException.h"
#include "support/TestSupport.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

TEST(Md5Digest, KnownDigestsAndFormat) {
  // Even with no input the hasher must pad and finish a block, so the digest of nothing is a fixed
  // value and not an empty one.
  EXPECT_EQ(CMd5Hasher::hash("").format(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
  // Feeding "a" and then "bc" has to give the digest of "abc", which shows that update() carries a
  // partly filled block over to the next call.
  CMd5Hasher joined;
  joined.update("a");
  joined.update("bc");
  EXPECT_EQ(joined.finish().format(), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
  // Byte values 0 to 15 all need a leading zero, so a formatter that drops it would give 16 digits
  // instead of 32. Passing true changes the letters to upper case and nothing else.
  CMd5Digest counting;
  for (std::uint8_t i = 0; i < 16; ++i) counting.bytes[i] = i;
  EXPECT_EQ(counting.format(), QStringLiteral("000102030405060708090a0b0c0d0e0f"));
  EXPECT_EQ(counting.format(true), QStringLiteral("000102030405060708090A0B0C0D0E0F"));
}

TEST(Md5Digest, HmacMatchesRfc2104AndCramMd5Examples) {
  // RFC 2104 test 2 and the CRAM-MD5 example of RFC 2195.
  EXPECT_EQ(CMd5Hasher::hmac("Jefe", "what do ya want for nothing?").format(),
            QStringLiteral("750c783e6ab0b503eaa86e310a5db738"));
  EXPECT_EQ(CMd5Hasher::hmac("tanstaaftanstaaf", "<1896.697170952@postoffice.reston.mci.net>").format(),
            QStringLiteral("b913a602c7eda7a495b4e6e7334d3890"));
  // A key longer than a block is replaced by its digest (RFC 2202 test 6).
  EXPECT_EQ(CMd5Hasher::hmac(QByteArray(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First").format(),
            QStringLiteral("6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"));
}

// Subjects and names in UTF-8: encoded words of at most 75 characters, cut
// between characters, and RFC 2231 parameters for names beyond ASCII.
TEST(MimeCodecs, Utf8HeaderTexts) {
  // Plain ASCII subjects are wrapped in an encoded word too; there is no unencoded form to fall
  // back on.
  EXPECT_EQ(subjectLine(QStringLiteral("Hello")), QByteArray("Subject: =?utf-8?Q?Hello?=\r\n"));
  EXPECT_EQ(subjectLine(QString()), QByteArray("Subject: =?utf-8?Q?" "?=\r\n"));
  // Besides the two bytes of the umlaut, the characters with a meaning inside a Q word are
  // escaped: the blank, =, ? and _. A bare underscore would be decoded as a blank.
  EXPECT_EQ(subjectLine(QStringLiteral("a b=c?d_e\u00e4")), QByteArray("Subject: =?utf-8?Q?a=20b=3Dc=3Fd=5Fe=C3=A4?=\r\n"));
  // The 40 characters take three UTF-8 bytes each, so they need 40 * 9 = 360 characters of escapes
  // and cannot fit one word. The emoji adds the four-byte case at the end.
  const QString japanese = QString(40, QChar(0x6821)) + QStringLiteral("\U0001F600");
  const QByteArray line = subjectLine(japanese);
  // Skipping 9 characters removes "Subject: ". Splitting at LF leaves the CR and the folding blank
  // on the pieces, which is why each word is trimmed again below.
  const QList<QByteArray> words = line.sliced(9).trimmed().split('\n');
  EXPECT_GT(words.size(), 1);
  for (const QByteArray& word : words) {
    EXPECT_LE(word.trimmed().size(), 75) << word.constData();
    // Each word holds whole characters: three escapes for each, four for the last.
    const QByteArray inside = word.trimmed().sliced(10).chopped(2);
    // The 10 characters of the word's opening and the 2 of its end are already gone, so each =
    // left starts one escaped byte. A character cut in half would leave a count that three does
    // not divide; the word with the emoji is accepted by finding its four escapes in one piece.
    EXPECT_TRUE(inside.count('=') % 3 == 0 || word.contains("=F0=9F=98=80")) << word.constData();
  }
  // An ASCII name stays in the plain quoted form, with a backslash before inner quotes so that
  // they do not end the value early.
  EXPECT_EQ(mime::headerParameter("filename", QStringLiteral("proof \"1\".pdf")), QByteArray("filename=\"proof \\\"1\\\".pdf\""));
  EXPECT_EQ(mime::headerParameter("filename", QStringLiteral("Gr\u00f6\u00dfe 1.pdf")),
            QByteArray("filename*=utf-8''Gr%C3%B6%C3%9Fe%201.pdf"));
  // The phrase is quoted because a bare comma would separate two addresses in a header.
  EXPECT_EQ(mime::headerPhrase(QStringLiteral("Berg, Anna")), QByteArray("\"Berg, Anna\""));
  EXPECT_EQ(mime::headerPhrase(QStringLiteral("J\u00fcrgen")), QByteArray("=?utf-8?Q?J=C3=BCrgen?="));
}

TEST(MimeCodecs, QuotedPrintable) {
  // CR and LF are escaped like other control bytes, so line ends in the input survive as data,
  // while a tab in mid-line may stay as it is.
  EXPECT_EQ(mime::quotedPrintable("a=b\r\nc\t\xff"), QByteArray("a=3Db=0D=0Ac\t=FF"));
  const QByteArray hundred(100, 'q');
  // A soft break comes once a line holds 65 characters and more input follows, so 100 letters
  // split into 65 and 35.
  EXPECT_EQ(mime::quotedPrintable(hundred), QByteArray(65, 'q') + "=\r\n" + QByteArray(35, 'q'));
  // Blanks at or past column 64 are escaped.
  const QByteArray blanks = QByteArray(63, 'q') + "  x";
  // The first blank is at column 63 and stays; the second is at column 64 and becomes =20. The
  // line has then grown to 67 characters, so the break falls before the x.
  EXPECT_EQ(mime::quotedPrintable(blanks), QByteArray(63, 'q') + " =20=\r\nx");
}

// Encodes everything with a single write, as the reference for the piecewise run below. finish()
// is needed to flush the bytes that do not fill a group of three.
QByteArray base64InOneWrite(QByteArrayView bytes) {
  QByteArray out;
  mime::Base64Lines lines;
  lines.write(bytes, out);
  lines.finish(out);
  return out;
}

TEST(MimeCodecs, Base64LinesAndDotStuffing) {
  const QByteArray data = testsupport::randomBytes(200, 3);
  const QByteArray lines = base64InOneWrite(data);
  const QList<QByteArray> split = lines.split('\n');
  // 200 bytes make 67 groups of four, or 268 characters: three lines of 76 and a last one of 40.
  // No line break follows the last line, so the split gives four pieces and not five.
  ASSERT_EQ(split.size(), 4);
  EXPECT_EQ(split[0].size(), 77);  // 76 and the CR
  EXPECT_FALSE(lines.endsWith("\r\n"));
  EXPECT_EQ(mime::decodeBase64Lenient(lines), data);
  QByteArray pieces;
  mime::Base64Lines writer;
  // Since 13 is not a multiple of three, the writer must keep leftover bytes and its column
  // between calls for the result to equal the single write.
  for (qsizetype at = 0; at < data.size(); at += 13) writer.write(QByteArrayView(data).sliced(at, std::min<qsizetype>(13, data.size() - at)), pieces);
  writer.finish(pieces);
  EXPECT_EQ(pieces, lines);
  EXPECT_EQ(base64InOneWrite(""), QByteArray());

  // A dot is doubled at the start of the text and after a line break, whatever follows it, so
  // "..two" gets a third dot. The dot inside "mid.dle" is left alone.
  EXPECT_EQ(mime::dotStuffed(".start\r\n.\r\nmid.dle\r\n..two"), QByteArray("..start\r\n..\r\nmid.dle\r\n...two"));
  EXPECT_EQ(mime::decodeBase64Lenient("VXNlcm5hbWU6\r\n"), QByteArray("Username:"));
}

TEST(SmtpAddress, Forms) {
  const CKWDSMTPAddress angle(QStringLiteral("  \"Anna Berg\" <anna@example.com> "));
  EXPECT_EQ(angle.friendlyName, QStringLiteral("Anna Berg"));
  EXPECT_EQ(angle.emailAddress, QStringLiteral("anna@example.com"));
  EXPECT_EQ(angle.format(), QByteArray("\"Anna Berg\" <anna@example.com>"));
  const CKWDSMTPAddress round(QStringLiteral("bo@example.com (Bo)"));
  EXPECT_EQ(round.friendlyName, QStringLiteral("Bo"));
  EXPECT_EQ(round.emailAddress, QStringLiteral("bo@example.com"));
  const CKWDSMTPAddress bare(QStringLiteral("cy@example.com"));
  EXPECT_TRUE(bare.friendlyName.isEmpty());
  EXPECT_EQ(bare.format(), QByteArray("cy@example.com"));
  // A name cannot leave its quoted string or start a header line.
  const CKWDSMTPAddress hostile(QStringLiteral("Evil\"\r\nBcc: x <e@example.com>"));
  // The quote gets a backslash, and CR and LF turn into one blank each, hence the two blanks
  // before Bcc.
  EXPECT_EQ(hostile.format(), QByteArray("\"Evil\\\"  Bcc: x\" <e@example.com>"));

  std::vector<CKWDSMTPAddress> list;
  // Semicolons separate the entries and the blank entry is dropped, leaving two. The comma inside
  // the quotes belongs to the name.
  EXPECT_EQ(parseRecipients(QStringLiteral("\"Berg, Anna\" <anna@example.com>;  ; bo@example.com"), list), 2u);
  EXPECT_EQ(list[0].friendlyName, QStringLiteral("Berg, Anna"));
  EXPECT_EQ(list[1].emailAddress, QStringLiteral("bo@example.com"));
  EXPECT_TRUE(isSendableAddress(QStringLiteral("a@b.c")));
  EXPECT_FALSE(isSendableAddress(QStringLiteral("a@b.c>\r\nRCPT TO:<x@y")));
  EXPECT_FALSE(isSendableAddress(QString()));
}

TEST(SmtpMessage, DateLine) {
  const QDateTime moment(QDate(2026, 1, 5), QTime(9, 7, 3), QTimeZone(3600));
  EXPECT_EQ(dateLine(moment), QByteArray("Date: Mon, 5 Jan 2026 09:07:03 +0100\r\n"));
  // The offset is -19800 seconds, which must come out as -0530: the sign applies to hours and
  // minutes together.
  const QDateTime west(QDate(2026, 12, 31), QTime(23, 0, 0), QTimeZone(-(5 * 3600 + 1800)));
  EXPECT_EQ(dateLine(west), QByteArray("Date: Thu, 31 Dec 2026 23:00:00 -0530\r\n"));
}

TEST(SmtpMessage, PlainHeader) {
  CKWDSMTPMessage message;
  message.from = CKWDSMTPAddress(QStringLiteral("vandrel@example.com"));
  message.subject = QStringLiteral("Hi");
  message.addTextBody(QStringLiteral("one\ntwo"));
  QByteArray header = message.getHeaderText();
  const qsizetype date = header.indexOf("Date: ");
  ASSERT_GT(date, 0);
  // The date and the message ID change from run to run, so the exact comparison stops before them.
  // The assertion above makes sure there is a place to cut.
  header.truncate(date);
  EXPECT_EQ(header, QByteArray("From: vandrel@example.com\r\nTo: \r\nSubject: =?utf-8?Q?Hi?=\r\n"
                               "X-Mailer: CKWDSMTPConnection v2.83\r\nMIME-Version: 1.0\r\nContent-Type: text/plain;\r\n"
                               "\tcharset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"));
  EXPECT_TRUE(message.getHeaderText().contains("\r\nMessage-ID: <"));
  EXPECT_TRUE(message.getHeaderText().endsWith("@example.com>\r\n"));
  // The bare LF given to addTextBody() is stored as CRLF.
  EXPECT_EQ(message.getRootText(), QStringLiteral("one\r\ntwo"));
}

TEST(SmtpMessage, MultipartChildren) {
  testsupport::ProgramFolder folder;
  const QString empty = folder.file(QStringLiteral("empty.bin"));
  testsupport::writeFile(empty, {});
  CKWDSMTPMessage message;
  CKWDSMTPBodyPart attachment;
  attachment.setFilename(empty);
  message.addBodyPart(attachment);
  message.addBodyPart(attachment);
  ASSERT_EQ(message.root.getChildCount(), 2u);
  EXPECT_TRUE(message.root.getChild(0).isAttachment());
  // An empty file is a valid attachment with an empty body, not an error.
  EXPECT_EQ(message.root.getChild(0).getPartBody(), QByteArray());
  EXPECT_EQ(message.root.contentType(), QStringLiteral("multipart/mixed"));

  CKWDSMTPMessage withText;
  withText.addTextBody(QStringLiteral(".dot first"));
  withText.addBodyPart(attachment);
  // The text body that was set first moves into a child of its own, ahead of the attachment, once
  // a part is added.
  ASSERT_EQ(withText.root.getChildCount(), 2u);
  EXPECT_FALSE(withText.root.getChild(0).isAttachment());
  // getPartBody() returns text with the leading dot already doubled for SMTP, so a caller must not
  // stuff it again.
  EXPECT_EQ(withText.root.getChild(0).getPartBody(), QByteArray("..dot first"));
  EXPECT_TRUE(withText.getHeaderText().contains("MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" +
                                                 withText.root.getBoundary().toLatin1() + "\"\r\n"));
}

// The file is opened when the body is asked for, so the error arises in getPartBody() and not in
// setFilename(). The errno value is kept as the code and the path as the details.
TEST(SmtpMessage, MissingAttachmentRaisesItsSystemError) {
  CKWDSMTPBodyPart part;
  part.setFilename(QStringLiteral("/nonexistent/file.pdf"));
  try {
    part.getPartBody();
    FAIL() << "no exception";
  } catch (const CKWDSMTPException& error) {
    EXPECT_EQ(error.facility(), MailException::facilitySystem);
    EXPECT_EQ(error.code(), ENOENT);
    EXPECT_EQ(error.details(), QStringLiteral("/nonexistent/file.pdf"));
  }
}

TEST(MailException, TextsAndResultCodes) {
  const CKWDSMTPException smtp(MailException::makeResult(519, MailException::facilityInterface), QStringLiteral("550 no"));
  // The code 519 is 0x207 and fills the low bits; the facility and the failure bit give the 0x8004
  // above it.
  EXPECT_EQ(smtp.result(), 0x80040207u);
  EXPECT_EQ(smtp.errorText(), QStringLiteral("Unexpected MAIL FROM response, Last Response: 550 no"));
  const CKWDPOP3Exception pop(MailException::makeResult(ECONNREFUSED, MailException::facilitySystem), {});
  // A system code takes its text from the operating system, and with empty details no "Last
  // Response" part is added.
  EXPECT_EQ(pop.errorText(), QStringLiteral("Connection refused"));
}

}  // namespace
