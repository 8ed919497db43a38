// The style-sheet test of the XML action on real files through libxslt:
// the output, each failing step's text, and sheets that try to write a
// file or reach the network, which must fail without doing either.
#include "actions/XmlDocument.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "dialogs/xmlpages/StyleSheetDialogs.h"
#include "model/xml/SchemaCollection.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <libxml/tree.h>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using dialogs::transformSample;

// Each test writes a style sheet and a sample into a temporary folder, points an XML action at the
// sheet and hands both to transformSample. That returns the output or the text of the step that
// failed, and no value when it was stopped. sheetWith wraps a template body into a complete sheet,
// Sample owns the folder and the action, and Listener is a local peer that shows whether a sheet
// opened a connection. The last test runs the transform on a second thread so that it can be
// stopped while it waits for input.
QByteArray sheetWith(const QByteArray& body, const QByteArray& output = "xml") {
  return "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
         "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">"
         "<xsl:output method=\"" + output + "\"/><xsl:param name=\"todaydate\"/>"
         "<xsl:template match=\"/\">" + body + "</xsl:template></xsl:stylesheet>";
}

// A listening socket on 127.0.0.1 that nobody should reach.
struct Listener {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Stays 0 when bind, listen or getsockname fails, which the test checks before it relies on the
  // listener.
  int port = 0;
  Listener() {
    sockaddr_in address{};
    // The port is left at 0, so the system picks a free one and getsockname reads it back.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~Listener() { ::close(fd); }
  // A connection is waiting (checked without waiting).
  bool reached() const {
    // A listening socket becomes readable when a connection is queued. The system completes the
    // connection without an accept, so even a brief attempt is seen here.
    pollfd waiting{fd, POLLIN, 0};
    return ::poll(&waiting, 1, 0) > 0;
  }
};

// The folder and its files go when the Sample does, so the action's sheet path is good only as
// long as the Sample lives.
struct Sample {
  QTemporaryDir folder;
  actions::AXMLQuorvane action;

  QString file(const QString& name, const QByteArray& content) {
    const QString path = folder.filePath(name);
    testsupport::writeFile(path, content);
    return path;
  }
  QString run(const QByteArray& sheet, const QByteArray& input, const SchemaCollection* schemas = nullptr) {
    // Type 2 makes the action take its sheet from styleSheetFile.
    action.styleSheetType = 2;
    action.styleSheetFile = file(QStringLiteral("sheet.xsl"), sheet);
    // A stopped run would come back as an empty string here; the test of the stop therefore calls
    // transformSample itself.
    return transformSample(action, file(QStringLiteral("sample.xml"), input), schemas).value_or(QString());
  }
};

TEST(XmlPagesStyleSheet, TheOutputOrTheFailingStepIsShown) {
  // The day is read once, so every case expects the same date for the todaydate parameter.
  const QDate today = QDate::currentDate();
  const QString date = today.toString(QStringLiteral("yyyyMMdd"));
  const QByteArray order = sheetWith("<out date=\"{$todaydate}\"><xsl:value-of select=\"/order/@no\"/></out>");
  struct Case {
    QByteArray sheet, input;
    QString expected;
  };
  // In order: a plain run; text before the XML declaration, which is skipped; a text output, where
  // the bare 77 is not XML and cannot be loaded back; a sample cut off inside a tag; and a sheet
  // cut off likewise.
  for (const Case& c : {Case{order, "<order no=\"77\"/>", QStringLiteral("<out date=\"%1\">77</out>").arg(date)},
                        Case{order, "junk before<?xml version=\"1.0\"?><order no=\"5\"/>",
                             QStringLiteral("<out date=\"%1\">5</out>").arg(date)},
                        Case{sheetWith("<xsl:value-of select=\"/order/@no\"/>", "text"), "<order no=\"77\"/>",
                             QStringLiteral("Could not load output from XSL processor")},
                        Case{order, "<order no=", QStringLiteral("Could not load XML error: ")},
                        Case{"<xsl:stylesheet", "<order/>", QStringLiteral("Could not open external stylesheet")}}) {
    Sample s;
    const QString shown = s.run(c.sheet, c.input);
    // Only a part is compared, because a message may go on with the parser's details and an output
    // may carry more than the element.
    EXPECT_TRUE(shown.contains(c.expected)) << shown.toStdString();
  }
  Sample missing;
  missing.action.styleSheetType = 2;
  missing.action.styleSheetFile = missing.file(QStringLiteral("sheet.xsl"), order);
  EXPECT_EQ(transformSample(missing.action, missing.folder.filePath(QStringLiteral("none.xml")), nullptr),
            QStringLiteral("Could not open file"));
  // A folder given as the sample is answered like a missing file.
  EXPECT_EQ(transformSample(missing.action, missing.folder.path(), nullptr), QStringLiteral("Could not open file"));
}

TEST(XmlPagesStyleSheet, ASheetThatWritesAFileOrReachesTheNetworkFails) {
  Sample s;
  const QString written = s.folder.filePath(QStringLiteral("written.txt"));
  // The sheet also produces a valid <out/>, yet the refused write fails the whole transform and
  // not just that element.
  EXPECT_EQ(s.run(sheetWith("<exsl:document href=\"" + written.toUtf8() + "\" method=\"text\">x</exsl:document><out/>"),
                  "<order/>"),
            QStringLiteral("Could not transform XML with Style Sheet"));
  // Checked apart from the message, since a failure reported after the write would leave the file
  // behind.
  EXPECT_FALSE(QFile::exists(written));

  Listener peer;
  // Without a working listener the check at the end would pass whatever the sheet did.
  ASSERT_NE(peer.port, 0);
  const QByteArray url = "http://127.0.0.1:" + QByteArray::number(peer.port) + "/order.xml";
  EXPECT_EQ(s.run(sheetWith("<out><xsl:copy-of select=\"document('" + url + "')\"/></out>"), "<order/>"),
            QStringLiteral("Could not transform XML with Style Sheet"));
  EXPECT_FALSE(peer.reached()) << "the sheet reached the peer";
}

TEST(XmlPagesStyleSheet, AnOutputTheSchemasRefuseIsReportedWithItsPlace) {
  actions::XmlParseError error;
  // The schema allows out a date attribute but no text, so the 7 that the sheet puts inside makes
  // the output invalid while the attribute is fine.
  const actions::XmlDocumentPtr schema = actions::parseXmlBytes(
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"out\">"
      "<xs:complexType><xs:attribute name=\"date\" type=\"xs:string\"/></xs:complexType></xs:element></xs:schema>",
      error);
  ASSERT_TRUE(schema);
  // Declared after the schema document, so the collection goes first and the element it was given
  // outlives it.
  SchemaCollection schemas;
  schemas.add(xmlDocGetRootElement(schema.get()));
  Sample s;
  const QString shown = s.run(sheetWith("<out date=\"x\"><xsl:value-of select=\"/order/@no\"/></out>"), "<order no=\"7\"/>",
                              &schemas);
  // The start and the end are compared, which leaves the validator's own wording in between free.
  EXPECT_TRUE(shown.startsWith(QStringLiteral("XML file could not be validated: "))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("source : )"))) << shown.toStdString();
}

// A sample that gives nothing (a FIFO with no writer) keeps the read
// waiting until the stop ends it with no output; a FIFO that is written and
// closed is a sample like a file.
TEST(XmlPagesStyleSheet, AReadWaitingOnTheSampleEndsAtTheStop) {
  Sample s;
  s.action.styleSheetType = 2;
  s.action.styleSheetFile = s.file(QStringLiteral("sheet.xsl"), sheetWith("<out><xsl:value-of select=\"/order/@no\"/></out>"));
  const QString fifo = s.folder.filePath(QStringLiteral("sample.xml"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

  std::stop_source stop;
  std::atomic<bool> ended = false;
  // Starts with a value, so finding none after the stop proves that the call returned none.
  std::optional<QString> shown = QString();
  std::thread reader([&] {
    shown = transformSample(s.action, fifo, nullptr, stop.get_token());
    // Set after the result is stored. The main thread polls only this flag and reads the result
    // after the join.
    ended = true;
  });
  // The wait is expected to run out: 300 ms pass and the read is still blocked.
  EXPECT_FALSE(testsupport::eventually([&ended] { return ended.load(); }, 300)) << "the read did not wait";
  stop.request_stop();
  reader.join();
  EXPECT_FALSE(shown.has_value());

  // Opening a FIFO for writing blocks until someone opens it for reading, so the writer needs its
  // own thread while this one reads.
  std::thread writer([&fifo] {
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return;
    const char sample[] = "<order no=\"12\"/>";
    // The terminating zero is left out, as it would be a stray byte after the XML. Closing the
    // descriptor then gives the reader its end of file.
    EXPECT_EQ(::write(fd, sample, sizeof sample - 1), ssize_t(sizeof sample - 1));
    ::close(fd);
  });
  // The same FIFO serves again after the stopped read, this time without a stop token.
  shown = transformSample(s.action, fifo, nullptr);
  writer.join();
  EXPECT_TRUE(shown && shown->contains(QStringLiteral("<out>12</out>"))) << shown.value_or(QString()).toStdString();
}

}  // namespace
