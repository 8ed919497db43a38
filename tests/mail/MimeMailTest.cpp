// The parse of fetched mail, the naming rules of its files and the $md5
// function of mail texts.
#include "MailFixtures.h"

#include "app/cipher/Md5Crc.h"
#include "mail/FetchNames.h"
#include "mail/MailSender.h"
#include "mail/MimeCodecs.h"
#include "mail/MimeMail.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(MimeMail, GivesTheTextsAndTheDecodedAttachments) {
  // The subject and the second file name are encoded words in different charsets: F6 is one
  // ISO-8859-1 character, while C3 A4 together make one UTF-8 character. Each has to be decoded by
  // the charset it names itself.
  const auto mail = parseMimeMail(mailtest::mailWith("=?iso-8859-1?q?Gr=F6=DFe_4711?=", "Gr=F6=DFe,\r\nAnna",
                                                     {{"a.pdf", "%PDF-a"}, {"=?utf-8?q?b=C3=A4.pdf?=", "%PDF-b"}}));
  ASSERT_TRUE(mail.has_value());
  EXPECT_EQ(mail->subject, QStringLiteral("Gr\u00f6\u00dfe 4711"));
  EXPECT_TRUE(mail->from.contains(QStringLiteral("anna@example.com")));
  EXPECT_EQ(mail->to, QStringLiteral("orders@example.com"));
  EXPECT_EQ(mail->textBody, QStringLiteral("Gr\u00f6\u00dfe,\r\nAnna"));
  // The raw bytes keep the mail's own charset, with the quoted-printable coding already undone.
  // The literal is split after \xdf because the following "e" would otherwise be read as another
  // hex digit.
  EXPECT_EQ(mail->textBodyBytes, QByteArray("Gr\xf6\xdf" "e,\r\nAnna"));
  EXPECT_EQ(mail->textCharset, QStringLiteral("iso-8859-1"));
  // Compared in UTC so that the result does not depend on the time zone of the machine.
  EXPECT_EQ(mail->received.toUTC().toString(Qt::ISODate), QStringLiteral("2026-12-14T09:30:00Z"));
  ASSERT_EQ(mail->attachments.size(), 2u);
  EXPECT_EQ(mail->attachments[0].fileName, QStringLiteral("a.pdf"));
  EXPECT_EQ(mail->attachments[0].content, QByteArray("%PDF-a"));
  EXPECT_EQ(mail->attachments[1].fileName, QStringLiteral("b\u00e4.pdf"));
  EXPECT_EQ(mail->attachments[1].content, QByteArray("%PDF-b"));
}

// Long attachment names go out as RFC 2231 continuations on lines of at
// most 78 characters, cut between characters, and a mail reader puts them
// together again.
TEST(MimeMail, LongAttachmentNamesAreContinuedAndReadBackWhole) {
  // The names cover three-byte characters, a surrogate pair that must not be cut in half, quotes
  // and backslashes that need escaping, and a short name with non-ASCII letters. The first is 25
  // times 3 characters plus ".pdf", 79 in all, so it exceeds a line even before encoding.
  const QString names[] = {
      QStringLiteral("\u8ACB\u6C42\u66F8").repeated(25) + QStringLiteral(".pdf"),
      QStringLiteral("Gr\u00FC\u00DFe \U0001F600 ").repeated(12) + QStringLiteral("end.pdf"),
      QStringLiteral("a \"quoted\" \\ plain name ").repeated(8) + QStringLiteral(".pdf"),
      QStringLiteral("Gr\u00f6\u00dfe 1.pdf"),
  };
  for (const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QByteArray type = "Content-Type: application/pdf; ";
    const QByteArray disposition = "Content-Disposition: attachment; ";
    // headerParameter gets the length of the text already on the line, 31 characters for the type
    // and 33 for the disposition, so that the first piece leaves room for it.
    const QByteArray headers = type + mime::headerParameter("name", name, type.size()) + "\r\nContent-Transfer-Encoding: base64\r\n" +
                               disposition + mime::headerParameter("filename", name, disposition.size()) + "\r\n";
    // Splitting at \n leaves the \r on each line; trimming takes it off before the length is
    // checked.
    for (const QByteArray& line : headers.split('\n')) EXPECT_LE(line.trimmed().size(), 78) << line.constData();
    const QByteArray mail = "From: a@example.com\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                            "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\n--XYZ\r\n" +
                            headers + "\r\nJVBERi0=\r\n--XYZ--\r\n";
    const auto parsed = parseMimeMail(mail);
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->attachments.size(), 1u);
    EXPECT_EQ(parsed->attachments[0].fileName, name);
  }
}

TEST(MimeMail, ReadsTheSizeParameterAndGivesNothingForNoMailAtAll) {
  // The mail has no multipart wrapper: its single part is itself the attachment. The declared size
  // is far larger than the two-byte body, which shows that sizeParameter comes from the header and
  // is not measured.
  const QByteArray sized = "Subject: big\r\nContent-Type: application/pdf; size=200000000\r\n"
                           "Content-Disposition: attachment; filename=big.pdf\r\n\r\nxx\r\n";
  const auto mail = parseMimeMail(sized);
  ASSERT_TRUE(mail.has_value());
  ASSERT_EQ(mail->attachments.size(), 1u);
  EXPECT_EQ(mail->attachments[0].sizeParameter, 200'000'000);
  EXPECT_FALSE(parseMimeMail({}).has_value());
}

// `input` holds what the rule returned, computed while the table is built, and `function` is just
// the label shown when a case fails.
struct NameCase {
  const char* function;
  QString input;
  QString expected;
};

TEST(FetchNames, NameTheFilesByTheRules) {
  using namespace fetchnames;
  // Numbers are padded to three digits, so 0 gives 000 and 12 gives 012, and go at the end if
  // there is no extension. Extensions compare case-sensitively: "report.PDF" does not count as
  // having ".pdf" and gets it appended.
  const NameCase cases[] = {
      {"numbered", numberedBeforeExtension(QStringLiteral("Order.pdf"), QStringLiteral("-"), 0), QStringLiteral("Order-000.pdf")},
      {"numbered without extension", numberedBeforeExtension(QStringLiteral("Order"), QStringLiteral("_"), 12),
       QStringLiteral("Order_012")},
      {"same extension", withExtension(QStringLiteral("report.pdf"), QStringLiteral(".pdf")), QStringLiteral("report.pdf")},
      {"other extension", withExtension(QStringLiteral("report.PDF"), QStringLiteral(".pdf")),
       QStringLiteral("report.PDF.pdf")},
      {"cut", cutAtLastDot(QStringLiteral("Order 4711.v2")), QStringLiteral("Order 4711")},
      {"clean", cleanName(QStringLiteral(" a/b:c\n ")), QStringLiteral("a b c")},
  };
  for (const NameCase& c : cases) EXPECT_EQ(c.input, c.expected) << c.function;
  // Refused are path separators of both kinds, the two directory names, an empty name and a line
  // break inside a name.
  for (const char* hostile : {"../evil.pdf", "..", ".", "", "/etc/passwd", "a\\b.pdf", "a\nb.pdf"}) {
    EXPECT_FALSE(isSafeName(QString::fromLatin1(hostile))) << hostile;
  }
  EXPECT_TRUE(isSafeName(QStringLiteral("report 1.pdf")));
}

// With "report.pdf" and "report_.pdf" both taken, a second underscore is added. A name not yet in
// the folder comes back unchanged, and the result is the bare name without the folder's path.
TEST(FetchNames, FreeNameInsertsUnderscoresBeforeTheExtension) {
  testsupport::ProgramFolder folder;
  testsupport::writeFile(folder.file(QStringLiteral("report.pdf")), "1");
  testsupport::writeFile(folder.file(QStringLiteral("report_.pdf")), "2");
  EXPECT_EQ(fetchnames::freeName(folder.path(), QStringLiteral("report.pdf")), QStringLiteral("report__.pdf"));
  EXPECT_EQ(fetchnames::freeName(folder.path(), QStringLiteral("other.pdf")), QStringLiteral("other.pdf"));
}

TEST(MailText, Md5FunctionIsExpanded) {
  const QString abc = md5OfString(QStringLiteral("abc"));
  EXPECT_EQ(expandMd5(QStringLiteral("key=$md5(abc)")), QStringLiteral("key=") + abc);
  // Two calls side by side are expanded separately, each up to its own closing parenthesis.
  EXPECT_EQ(expandMd5(QStringLiteral("$md5(x)$md5(abc)")), md5OfString(QStringLiteral("x")) + abc);
  // With an empty argument just the "$md5(" is dropped and no hash is put in, so the closing
  // parenthesis stays in the text.
  EXPECT_EQ(expandMd5(QStringLiteral("a$md5()b")), QStringLiteral("a)b"));
  // Without a closing parenthesis the marker is dropped as well, and the text after it is kept
  // unhashed.
  EXPECT_EQ(expandMd5(QStringLiteral("a$md5(open")), QStringLiteral("aopen"));
}

}  // namespace
