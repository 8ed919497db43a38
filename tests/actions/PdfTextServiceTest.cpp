// The PDF text changes of a Move/Copy action, run by the real program in
// service mode: the file waits for Quorvane's status (the local fake), the
// PACKAGE that releases it carries `replacement` elements, and the action
// delivers the changed PDF instead of the file; a PDF whose stream inflates
// past its limit fails.
#include "app/cipher/Md5Crc.h"
#include "support/FakeSocketComponent.h"
#include "support/PdfChecks.h"
#include "support/QuorvaneFake.h"
#include "support/TestSupport.h"
#include "support/TextPdf.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using testsupport::FakeService;
using testsupport::VandrelProcess;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::jsonString;

const QByteArray projects =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" id=\"3\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"7\" statuscodes=\"3\"/>\n"
    "</Quorvane>\n";

// "Alpha " at x 100, "Beta" from 156.7 to 197.84 (Helvetica 20 pt), " Gamma"
// after it.
const QByteArray page = "BT /F1 20 Tf 100 500 Td (Alpha ) Tj (Beta) Tj ( Gamma) Tj ET";
const QByteArray betaGlyphs = "x=\"156.7;170.04;181.16;186.72\" y=\"500;500;500;500\"";

class PdfTextService : public ::testing::Test {
 protected:
  PdfTextService() {
    for (const char* folder : {"demo/In", "demo/Out", "demo/Failed", "staging"}) {
      QDir().mkpath(home_.path() + QLatin1Char('/') + QLatin1String(folder));
    }
  }
  QString path(const QString& name) const { return home_.file(name); }
  QString out() const { return path(QStringLiteral("demo/Out")); }
  QString trace() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("debugLog.txt")))); }
  QString userLog() const { return QString::fromUtf8(testsupport::readFile(path(QStringLiteral("Vandrel.log")))); }

  // Drops SPR12345.pdf into a flow whose Move waits for status 3; once the
  // WAIT is posted, lets the fake release it with `replacements` (unless
  // `release` is false).
  void runWith(const QByteArray& replacements, bool release = true, const QByteArray& rootAttributes = {},
               const QStringList& extraArguments = {}, const QByteArray& document = {}) {
    ASSERT_NO_FATAL_FAILURE(start(rootAttributes, extraArguments, document));
    const QByteArray& md5 = md5_;

    QByteArray wait;
    ASSERT_TRUE(eventually([&] {
      for (const QJsonObject& post : fake_.requestsTo(QStringLiteral("default.rez"), QStringLiteral("POST"))) {
        const QByteArray body = FakeService::body(post);
        if (body.contains("name=\"WAIT\"")) wait = body;
      }
      return !wait.isEmpty();
    }));
    // The file has left the files in work for the waiting list.
    ASSERT_TRUE(vandrel_->waitForTrace(QStringLiteral("waits for its status code"), 30'000));
    if (!release) return;
    const qsizetype at = wait.indexOf("guid=\"") + 6;
    const QByteArray guid = wait.mid(at, wait.indexOf('"', at) - at);
    const QByteArray status = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"PACKAGE\">"
                              "<packages packageid=\"Q-1\"><PACKAGE filename=\"SPR12345.pdf\" name=\"" +
                              path(QStringLiteral("demo/In")).toUtf8() + "/\" hash=\"" + md5 + "\" guid=\"" + guid +
                              "\" statuscode=\"3\"/>" + replacements + "</packages></Quorvane>\n";
    fake_.control("{\"updates\": [" + jsonString(status) + "]}");
  }

  // Writes the flow (fonts extracted at intake), starts the program and
  // drops SPR12345.pdf holding `document` (a page of text when empty).
  void start(const QByteArray& rootAttributes, const QStringList& extraArguments, const QByteArray& document) {
    fake_.control(R"({"receipts": true})");
    testsupport::QuorvaneFlowSettings flow;
    flow.port = fake_.port();
    flow.definition = "<template name=\"Jobs\" id=\"1\" extension=\"*.pdf\" pcfrom=\"0\" pcto=\"2\" pnfrom=\"3\" pnto=\"7\"/>";
    flow.actions = "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"2\" overwrite=\"1\" waitstatusid=\"3\"/>";
    flow.rootAttributes = rootAttributes;
    QByteArray settings = testsupport::quorvaneSettingsFile(home_.path(), flow);
    // The hot folder extracts the fonts of the PDFs that arrive.
    settings.replace("name=\"" + home_.path().toUtf8() + "/demo/In/\"",
                     "name=\"" + home_.path().toUtf8() + "/demo/In/\" extractfonts=\"1\"");
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), settings);
    testsupport::writeFile(path(QStringLiteral("Projects.XML")), projects);
    testsupport::TextPdf pdf;
    pdf.content = page;
    pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    const QByteArray content = document.isEmpty() ? testsupport::makeTextPdf(pdf) : document;
    md5_ = md5OfBytes(content).toUpper().toLatin1();
    vandrel_ = std::make_unique<VandrelProcess>(home_.path(), testsupport::serviceArguments + extraArguments);
    ASSERT_TRUE(vandrel_->waitForTrace(QStringLiteral("starting thread CMonitorFolders")));
    const QString staged = path(QStringLiteral("staging/SPR12345.pdf"));
    testsupport::writeFile(staged, content);
    ASSERT_TRUE(QFile::rename(staged, path(QStringLiteral("demo/In/SPR12345.pdf"))));
  }

  void stop() {
    vandrel_->terminate();
    EXPECT_EQ(vandrel_->waitForExit(), 0);
  }

  testsupport::ProgramFolder home_;
  QByteArray md5_;
  FakeService fake_;
  std::unique_ptr<VandrelProcess> vandrel_;
};

TEST_F(PdfTextService, TheMoveDeliversTheChangedPdfAndWarnsOfAMissingFont) {
  // Numbers are read as the C library reads them: "1.0" is 1, "20pt" is 20.
  runWith("<replacement orgtext=\"Beta\" newtext=\"Omi\" replacementtype=\"1.0\" fontsize=\"20pt\" " + betaGlyphs +
          "/><replacement orgtext=\"Gamma\" newtext=\"Zeta\" newfontname=\"NoSuchFontAtAll\" "
          "x=\"203.4;218.96;230.08;246.74;263.4\" y=\"500;500;500;500;500\"/>");
  const QString delivered = out() + QStringLiteral("/SPR12345.pdf");
  ASSERT_TRUE(eventually([&] { return QFile::exists(delivered); }, 30'000));
  stop();
  EXPECT_EQ(testsupport::qpdfCheckFailure(delivered), QString());
  EXPECT_EQ(testsupport::pdfPageText(delivered, 1), QStringLiteral("Alpha Omi Gamma"));
  // Right-aligned: the new text ends where "Beta" ended.
  for (const auto& word : testsupport::pdfWordBoxes(delivered)) {
    if (word.text == QStringLiteral("Omi")) {
      EXPECT_NEAR(word.xMax, 197.84, 0.5);
    }
  }
  EXPECT_TRUE(trace().contains(QLatin1String("Font NoSuchFontAtAll not found"))) << "no warning in the trace";
  EXPECT_TRUE(trace().contains(QLatin1String("change not applied : 203.4,500 Gamma")));
}

// PDFs of a few kilobytes whose streams inflate to gigabytes: a ToUnicode
// map Flate-encoded twice and a page's content (both read by the text change).
QByteArray decompressionBomb(const char* name) {
  const QString corpus = testsupport::sourceDir() + QStringLiteral("/tests/fuzz/corpus/pdf_text/");
  return testsupport::readFile(corpus + QLatin1String(name));
}

// Intake builds only the fonts that embed a program: the bomb, a map of a
// font that embeds none, is met by the text change, which fails the file.
TEST_F(PdfTextService, AToUnicodeBombOfAFontThatEmbedsNothingFailsTheTextChange) {
  runWith("<replacement orgtext=\"Beta\" newtext=\"Omi\" fontsize=\"20\" " + betaGlyphs + "/>", true, {}, {},
          decompressionBomb("tounicode-flate-bomb.pdf"));
  const QString failed = path(QStringLiteral("demo/Failed/SPR12345.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(failed) && userLog().contains(QLatin1String("moved to Failfolder")); },
                         60'000))
      << userLog().toStdString();
  stop();
  EXPECT_TRUE(userLog().contains(QLatin1String("is not read: a stream decodes to more than 8388608 bytes")))
      << userLog().toStdString();
  EXPECT_TRUE(filesIn(out()).isEmpty());
}

TEST_F(PdfTextService, APageContentBombFailsTheTextChange) {
  runWith("<replacement orgtext=\"Beta\" newtext=\"Omi\" fontsize=\"20\" " + betaGlyphs + "/>", true, {}, {},
          decompressionBomb("page-content-flate-bomb.pdf"));
  ASSERT_TRUE(eventually(
      [&] { return userLog().contains(QLatin1String("is not read: a stream decodes to more than 268435456 bytes")); },
      60'000))
      << userLog().toStdString();
  // Released from its wait, the file still knows its fail folder: the copy
  // goes there instead of staying in the temporary folder.
  const QString failed = path(QStringLiteral("demo/Failed/SPR12345.pdf"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(failed) && userLog().contains(QLatin1String("moved to Failfolder")); },
                         30'000))
      << userLog().toStdString();
  stop();
  EXPECT_FALSE(userLog().contains(QLatin1String("has no fail folder"))) << userLog().toStdString();
  EXPECT_EQ(testsupport::readFile(failed), decompressionBomb("page-content-flate-bomb.pdf"));
  QDirIterator temporary(path(QStringLiteral("TEMP")), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  EXPECT_FALSE(temporary.hasNext()) << temporary.next().toStdString();
  EXPECT_TRUE(filesIn(out()).isEmpty());
}

TEST_F(PdfTextService, ARejectedChangeListDeliversNothing) {
  runWith("<replacement newtext=\"No width\" newx=\"10\" newy=\"10\"/>");
  ASSERT_TRUE(eventually([&] { return trace().contains(QLatin1String("xml must contain width larger zero")); }, 30'000));
  stop();
  EXPECT_TRUE(filesIn(out()).isEmpty());
}

TEST_F(PdfTextService, TheFontsOfADroppedPdfAreExtractedUnlessTheyAreSubsets) {
  QFile font(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  ASSERT_TRUE(font.open(QIODevice::ReadOnly));
  const QByteArray program = font.readAll();
  runWith({}, false, {}, {}, testsupport::embeddedFontPdf(program, "KLMNOP"));
  stop();
  EXPECT_EQ(QDir(path(QStringLiteral("Fonts"))).entryList(QDir::Files), QStringList{QStringLiteral("DejaVuSans.ttf")});
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("Fonts/DejaVuSans.ttf"))), program);
  EXPECT_TRUE(trace().contains(QLatin1String("Font DejaVuSans-Bold is embedded as subset and cannot be extracted")));
}

// The bare CFF program of an OpenType font (its "CFF " table).
QByteArray cffTableOf(const QByteArray& otf) {
  const auto word = [&](qsizetype at, int bytes) {
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | quint8(otf[at + i]);
    return qsizetype(value);
  };
  for (qsizetype table = 0, count = word(4, 2); table < count; ++table) {
    const qsizetype entry = 12 + 16 * table;
    if (otf.mid(entry, 4) == "CFF ") return otf.mid(word(entry + 8, 4), word(entry + 12, 4));
  }
  return {};
}

TEST_F(PdfTextService, ACffFontIsKeptInOrgAndConvertedToType1ByFontForge) {
  const QByteArray cff = cffTableOf(testsupport::readFile(QStringLiteral("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf")));
  ASSERT_FALSE(cff.isEmpty());
  testsupport::TextPdf pdf;
  pdf.content = "BT /F1 12 Tf 10 10 Td (a) Tj ET";
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /NimbusSans-Regular /FontDescriptor << /Type "
                      "/FontDescriptor /FontName /NimbusSans-Regular /Flags 32 /FontBBox [0 0 1000 1000] /ItalicAngle 0 "
                      "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile3 10 0 R >> >>"}};
  pdf.extraObjects = {testsupport::streamObject(cff, "/Subtype /Type1C")};
  runWith({}, false, {}, {}, testsupport::makeTextPdf(pdf));
  stop();
  EXPECT_EQ(testsupport::readFile(path(QStringLiteral("Fonts/org/NimbusSans-Regular.cff"))), cff);
  // A PFB file: its first segment is the font's clear text.
  const QByteArray pfb = testsupport::readFile(path(QStringLiteral("Fonts/NimbusSans-Regular.pfb")));
  EXPECT_TRUE(pfb.startsWith("\x80\x01")) << trace().toStdString();
  EXPECT_TRUE(pfb.mid(6).startsWith("%!PS-AdobeFont-1.0: NimbusSans-Regular"));
}

TEST_F(PdfTextService, AnEditRequestOfTheSocketLinkWritesTheChangedCopy) {
  const testsupport::ProgramFolder scratch;
  const QString marker = scratch.file(QStringLiteral("waiting"));
  // The request names the waiting file by its md5 and its wait action by the
  // hot folder and the status it waits for.
  const QString request = QStringLiteral("<file md5=\"MD5\" folder=\"%1/\" status=\"3\" action=\"edit\">"
                                         "<replacement orgtext=\"Beta\" newtext=\"Omi\" fontsize=\"20\" %2/>"
                                         "<replacement orgtext=\"Gamma\" newtext=\"Zeta\" newfontname=\"NoSuchFontAtAll\" "
                                         "x=\"203.4;218.96;230.08;246.74;263.4\" y=\"500;500;500;500;500\"/></file>")
                              .arg(path(QStringLiteral("demo/In")), QString::fromLatin1(betaGlyphs));
  // The md5 is known once the PDF is written: the script is written then.
  testsupport::TextPdf pdf;
  pdf.content = page;
  pdf.fonts = {{"F1", "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
  const QString md5 = md5OfBytes(testsupport::makeTextPdf(pdf)).toUpper();
  QJsonArray requests{QJsonObject{{QStringLiteral("xml"), QString(request).replace(QStringLiteral("MD5"), md5)}}};
  testsupport::FakeSocketComponent component(
      scratch, QJsonArray{QJsonObject{{QStringLiteral("mode"), QStringLiteral("whole")},
                                      {QStringLiteral("wait_for_path"), marker},
                                      {QStringLiteral("requests"), requests}}});
  runWith({}, false,
          " enablesocket=\"1\" server=\"127.0.0.1\" serverhttpport=\"1\" listenport=\"" + component.port().toLatin1() +
              "\" comurl=\"/vandrelcom\"",
          {QStringLiteral("-uploadtodll")});
  ASSERT_EQ(md5_, md5.toLatin1());
  testsupport::writeFile(marker, "go");
  const QJsonArray replies = component.result()[QStringLiteral("replies")].toArray();
  ASSERT_EQ(replies.size(), 1);
  const QByteArray reply = QByteArray::fromHex(replies[0].toObject()[QStringLiteral("data")].toString().toLatin1());
  EXPECT_TRUE(reply.contains("<warnings>Font NoSuchFontAtAll not found\nchange not applied : 203.4,500 Gamma \n</warnings>"))
      << reply.toStdString();
  EXPECT_FALSE(reply.contains("<error")) << reply.toStdString();
  const QString edited = out() + QStringLiteral("/SPR12345.pdf");
  ASSERT_TRUE(QFile::exists(edited));
  EXPECT_EQ(testsupport::qpdfCheckFailure(edited), QString());
  EXPECT_EQ(testsupport::pdfPageText(edited, 1), QStringLiteral("Alpha Omi Gamma"));
  stop();
}

}  // namespace
