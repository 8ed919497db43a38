// The PDF and archive convert types in the real program: spot colours made
// to agree between two files by rewriting bytes in place (offsets unchanged,
// qpdf still happy), a PDF split page by page with each engine, PDFs
// merged by time and by a project's pages in page-number order, and files
// zipped alone or by sub folder.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/ChildProcess.h"
#include "support/PdfChecks.h"
#include "support/PdfFixture.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <optional>
#include <csignal>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

void stop(VandrelProcess& vandrel) { actiontest::ServiceHome::stop(vandrel); }

// A page painted in a spot colour (/Separation, its CMYK values `c1`) and a
// two-colourant /DeviceN whose tint transform is object 6, a PostScript
// function whose stream length is object 7 (`indirectLength`) or a number.
QByteArray spotColourPdf(const QByteArray& c1, const QByteArray& function, bool indirectLength, const char* eol = "\n") {
  const QByteArray length = QByteArray::number(function.size());
  const QByteArray content = "/CS0 cs 1 scn 0 0 100 100 re f /CS1 cs 0.5 1 scn 100 100 100 100 re f";
  const QList<QByteArray> objects{
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /ColorSpace << /CS0 4 0 R /CS1 5 0 R >> >> "
      "/Contents 8 0 R >>",
      "[/Separation /Spot#20A /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [" + c1 + "] /N 1 >>]",
      "[/DeviceN [/Cyan /SpotB] /DeviceCMYK 6 0 R]",
      "<< /FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1] /Length " +
          (indirectLength ? QByteArray("7 0 R") : length) + " >>" + eol + "stream" + eol + function + eol + "endstream",
      length,
      "<< /Length " + QByteArray::number(content.size()) + " >>" + eol + "stream" + eol + content + eol + "endstream",
  };
  QByteArray pdf = QByteArray("%PDF-1.4") + eol;
  QList<qsizetype> offsets;
  for (qsizetype i = 0; i < objects.size(); ++i) {
    offsets << pdf.size();
    pdf += QByteArray::number(i + 1) + " 0 obj" + eol + objects[i] + eol + "endobj" + eol;
  }
  const qsizetype xref = pdf.size();
  pdf += QByteArray("xref") + eol + "0 " + QByteArray::number(objects.size() + 1) + eol + "0000000000 65535 f \n";
  for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  return pdf + "trailer" + eol + "<< /Size 9 /Root 1 0 R >>" + eol + "startxref" + eol + QByteArray::number(xref) + eol +
         "%%EOF" + eol;
}

QByteArray showXref(const QString& path) {
  const auto run = testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-xref"), path});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  return run.output;
}

const QByteArray cmykAction = "<action type=\"Convert\" converttype=\"8\" destinationfolderid=\"1\" altdestinationfolderid=\"5\"/>";

TEST(PdfTypesService, SpotColoursAreMadeToAgreeWithOffsetsUnchanged) {
  actiontest::ServiceHome home;
  const CheckCase work{"Work", actiontest::noProjectCode, "", cmykAction, {}};
  home.writeSettings({&work}, {},
                     "<folder id=\"5\" name=\"" + home.path(QStringLiteral("other/")).toUtf8() + "\"/>\n");
  QDir().mkpath(home.path(QStringLiteral("other")));
  const QString other = home.path(QStringLiteral("other/"));
  // a: the file in work has the longer C1 text and receives the other's
  // values; its tint transform (indirect length, longer) receives the other's.
  testsupport::writeFile(other + QStringLiteral("a.pdf"), spotColourPdf("0 0.9 1 0", "{ pop pop 0 1 0 0 }", false));
  // b: the other file's texts are longer: it receives, is rewritten as
  // alternate_b.pdf and deleted; the file in work passes unchanged (CR LF lines).
  testsupport::writeFile(other + QStringLiteral("b.pdf"), spotColourPdf("0 0.95 1 0", "{ pop pop 1 0 0 0 }", true, "\r\n"));
  // c: equal in value though written differently: nothing changes.
  testsupport::writeFile(other + QStringLiteral("c.pdf"), spotColourPdf(".5 0.50 1 0", "{ pop pop 0 0 0 1 }", false));
  // d: an inline tint transform cannot be compared: the file fails.
  QByteArray inlineDeviceN = spotColourPdf("0 0 1 0", "{ pop pop 0 0 0 1 }", false);
  inlineDeviceN.replace("/DeviceCMYK 6 0 R]", "/DeviceCMYK <<>> ]");
  testsupport::writeFile(other + QStringLiteral("d.pdf"), inlineDeviceN);

  const QByteArray workA = spotColourPdf("0 0.95 1 0", "{ pop pop 0 0 0 1 }", true);
  const QByteArray workB = spotColourPdf("0 0.9 1 0", "{ pop pop 0 0 1 }", false, "\r\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("a.pdf"), workA, "Work");
  home.drop(QStringLiteral("b.pdf"), workB, "Work");
  home.drop(QStringLiteral("c.pdf"), spotColourPdf("0.5 .5 1 0", "{ pop pop 0 0 0 1 }", false), "Work");
  home.drop(QStringLiteral("d.pdf"), spotColourPdf("0 0 1 0", "{ pop pop 0 0 0 1 }", false), "Work");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 6; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("d.pdf")); }));
  stop(vandrel);

  const QByteArray a = readFile(out + QStringLiteral("a.pdf"));
  ASSERT_EQ(a.size(), workA.size());
  EXPECT_TRUE(a.contains("/C1 [0 0.9 1 0 ] /N 1")) << a.toStdString();
  EXPECT_TRUE(a.contains("/Length 19 >>\nstream\n{ pop pop 0 1 0 0 }\nendstream\nendobj\n   7 0 obj")) << a.toStdString();
  EXPECT_EQ(readFile(out + QStringLiteral("alternate_a.pdf")), spotColourPdf("0 0.9 1 0", "{ pop pop 0 1 0 0 }", false));
  EXPECT_FALSE(QFile::exists(other + QStringLiteral("a.pdf")));

  EXPECT_EQ(readFile(out + QStringLiteral("b.pdf")), workB);
  const QByteArray alternateB = readFile(out + QStringLiteral("alternate_b.pdf"));
  EXPECT_TRUE(alternateB.contains("/C1 [0 0.9 1 0 ] /N 1")) << alternateB.toStdString();
  EXPECT_TRUE(alternateB.contains("/Length 17 >>\r\nstream\r\n{ pop pop 0 0 1 }\r\nendstream\r\nendobj\r\n     7 0 obj"))
      << alternateB.toStdString();
  EXPECT_FALSE(QFile::exists(other + QStringLiteral("b.pdf")));

  EXPECT_EQ(readFile(out + QStringLiteral("alternate_c.pdf")), spotColourPdf(".5 0.50 1 0", "{ pop pop 0 0 0 1 }", false));
  EXPECT_TRUE(home.trace().contains(QStringLiteral("Error reading objectnum (0) for /DeviceCMYK in /Cyan /SpotB")));
  EXPECT_TRUE(QFile::exists(other + QStringLiteral("d.pdf")));

  // Rewritten files keep every object where the table says it is.
  for (const char* name : {"a.pdf", "alternate_b.pdf"}) {
    const QString path = out + QLatin1String(name);
    EXPECT_EQ(testsupport::qpdfCheckFailure(path), QString()) << name;
  }
  const QString original = home.path(QStringLiteral("original-a.pdf"));
  testsupport::writeFile(original, workA);
  EXPECT_EQ(showXref(out + QStringLiteral("a.pdf")), showXref(original));
}

TEST(PdfTypesService, SplitPdfWritesEveryPageWithEachEngine) {
  actiontest::ServiceHome home;
  std::vector<CheckCase> cases;
  std::vector<const CheckCase*> pointers;
  // Engine 1 (Acrobat) needs a Distiller profile to pass the configuration
  // check; the Split action's tests run its stand-in.
  for (const char* flow : {"Split0", "Split2", "Split3"}) {
    cases.push_back({flow, actiontest::noProjectCode, "",
                     QByteArray("<action type=\"Convert\" converttype=\"4\" destinationfolderid=\"1\" splittype=\"") +
                         flow[5] + "\"/>",
                     {}});
  }
  for (const CheckCase& c : cases) pointers.push_back(&c);
  home.writeSettings(pointers);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  for (const CheckCase& c : cases) {
    const int engine = c.flow[5] - '0';
    home.drop(QStringLiteral("e%1.report.pdf").arg(engine), testsupport::makePdf(engine == 0 ? 12 : 2), c.flow);
  }
  home.drop(QStringLiteral("broken.pdf"), testsupport::makePdf(2).left(300), "Split0");
  // Encrypted with a user password: whatever the engine, the user is told so.
  const QString plain = home.path(QStringLiteral("staging/plain.pdf"));
  testsupport::writeFile(plain, testsupport::makePdf(2));
  ASSERT_EQ(testsupport::runProgram(QStringLiteral("qpdf"), {"--encrypt", "user", "owner", "256", "--", plain,
                                                             home.path(QStringLiteral("staging/locked.pdf"))})
                .exitCode,
            0);
  home.moveIn(home.path(QStringLiteral("staging/locked.pdf")), "Split2");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 16; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  const QString fail = home.path(QStringLiteral("fail"));
  ASSERT_TRUE(eventually([&] { return filesIn(fail).size() == 2; })) << filesIn(fail).join(u'|').toStdString();
  stop(vandrel);
  for (int page = 1; page <= 12; ++page) {
    const QString path = out + QStringLiteral("e0.report_%1.pdf").arg(page, 3, 10, QChar(u'0'));
    EXPECT_EQ(testsupport::qpdfCheckFailure(path), QString()) << page;
    EXPECT_EQ(testsupport::pdfPageText(path, 1), QStringLiteral("Page %1").arg(page));
  }
  for (const int engine : {2, 3}) {
    EXPECT_EQ(testsupport::pdfPageText(out + QStringLiteral("e%1.report_002.pdf").arg(engine), 1), QStringLiteral("Page 2"));
  }
  EXPECT_EQ(filesIn(fail), (QStringList{QStringLiteral("broken.pdf"), QStringLiteral("locked.pdf")}));
  EXPECT_TRUE(home.trace().contains(QStringLiteral("throwFW Could not open PDF broken.pdf: the file is damaged")));
  EXPECT_TRUE(home.trace().contains(QStringLiteral("throwFW Could not open PDF locked.pdf: the file needs a password")));
  EXPECT_TRUE(home.trace().contains(QStringLiteral("apt 4 split file e3.report.pdf took")));
}

testsupport::ChildOptions inHome(const actiontest::ServiceHome& home) {
  testsupport::ChildOptions options;
  options.environment.emplace_back(QStringLiteral("VANDREL_HOME"), home.folder());
  options.forwardOutput = true;
  return options;
}

// The real program in the home of `home`, run by strace with `straceOptions`
// (what it traces or makes fail, the file its lines go to). It is stopped
// as the service is when the object goes, also when a test gives up early
// (strace killed would leave it running).
class TracedService {
 public:
  TracedService(const actiontest::ServiceHome& home, const QStringList& straceOptions)
      : strace_(QStringLiteral("strace"),
                QStringList{"-f", "-qq"} + straceOptions + QStringList{VandrelProcess::programPath()} + serviceArguments,
                inHome(home)) {}
  ~TracedService() { stop(); }
  TracedService(const TracedService&) = delete;
  TracedService& operator=(const TracedService&) = delete;

  // Stops the program (SIGTERM); strace ends with it. Its exit code.
  int stop() {
    if (!exitCode_) {
      const QByteArray children = readFile(QStringLiteral("/proc/%1/task/%1/children").arg(strace_.pid())).trimmed();
      if (!children.isEmpty()) ::kill(pid_t(children.split(' ').front().toInt()), SIGTERM);
      exitCode_ = strace_.waitForExit();
    }
    return *exitCode_;
  }

 private:
  testsupport::ChildProcess strace_;
  std::optional<int> exitCode_;
};

const CheckCase splitInto12Pages{"Split0", actiontest::noProjectCode, "",
                                 "<action type=\"Convert\" converttype=\"4\" destinationfolderid=\"1\" splittype=\"0\"/>",
                                 {}};

// The pages of a split are made durable together after the last page, each
// page's data and then the folder once, never the whole file system (which
// would wait for a neighbour's writes): the flushes of the real program, seen
// by strace with the files they flush.
TEST(PdfTypesService, SplitPdfSyncsItsPagesOnceNotPageByPage) {
  actiontest::ServiceHome home;
  home.writeSettings({&splitInto12Pages});
  const QString log = home.path(QStringLiteral("syncs.txt"));
  TracedService traced(home, {"-y", "-e", "trace=fsync,fdatasync,syncfs,sync_file_range", "-o", log});
  home.drop(QStringLiteral("book.pdf"), testsupport::makePdf(12), "Split0");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 12; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  ASSERT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("dyna split file book.pdf took")); }));
  EXPECT_EQ(traced.stop(), 0);
  const QList<QByteArray> calls = readFile(log).split('\n');
  const auto count = [&](const char* call, const char* file) {
    return std::count_if(calls.begin(), calls.end(), [&](const QByteArray& line) {
      return line.contains(call) && line.contains(file);
    });
  };
  EXPECT_EQ(count("fsync(", "book_0"), 0) << readFile(log).toStdString();
  EXPECT_EQ(count("sync_file_range(", "book_0"), 12) << readFile(log).toStdString();
  EXPECT_EQ(count("fdatasync(", "book_0"), 12) << readFile(log).toStdString();
  EXPECT_EQ(count("syncfs(", ""), 0) << readFile(log).toStdString();
  EXPECT_EQ(count("fsync(", "/out>"), 1) << readFile(log).toStdString();
  EXPECT_EQ(testsupport::pdfPageText(out + QStringLiteral("book_012.pdf"), 1), QStringLiteral("Page 12"));
}

// A flush of the pages that fails (strace makes every such call fail:
// starting a page's writing, flushing a page, flushing the folder) fails
// the split each time it is tried, and no page is ever delivered.
TEST(PdfTypesService, ASplitWhosePagesCannotBeFlushedDeliversNoPage) {
  struct Fault {
    const char* call;
    bool onlyTheFolder;
  };
  for (const Fault fault : {Fault{"sync_file_range", false}, Fault{"fdatasync", false}, Fault{"fsync", true}}) {
    SCOPED_TRACE(fault.call);
    actiontest::ServiceHome home;
    home.writeSettings({&splitInto12Pages});
    const QString out = home.path(QStringLiteral("out"));
    const QString call = QString::fromLatin1(fault.call);
    const QString faults = home.path(QStringLiteral("faults.txt"));
    QStringList options{"-e", "trace=" + call, "-e", "inject=" + call + ":error=EIO", "-o", faults};
    if (fault.onlyTheFolder) options << "-P" << QFileInfo(out).canonicalFilePath();
    TracedService traced(home, options);
    home.drop(QStringLiteral("book.pdf"), testsupport::makePdf(12), "Split0");
    const QString failed = QStringLiteral("Could not write the pages of ");
    ASSERT_TRUE(eventually([&] { return home.trace().count(failed) >= 2; }, 120'000)) << home.trace().right(3000).toStdString();
    EXPECT_EQ(traced.stop(), 0);
    const QStringList delivered = filesIn(out).filter(QRegularExpression(QStringLiteral("^[^.]")));
    EXPECT_TRUE(delivered.isEmpty()) << delivered.join(u'|').toStdString();
    EXPECT_TRUE(home.trace().contains(QStringLiteral("to disk: Input/output error")))
        << home.trace().right(3000).toStdString();
    EXPECT_FALSE(home.trace().contains(QStringLiteral("dyna split file book.pdf took")));
    EXPECT_TRUE(readFile(faults).contains("(INJECTED)"));
  }
}

TEST(PdfTypesService, MergedPdfsHoldTheirPagesInNumericOrderAfterTheDelay) {
  actiontest::ServiceHome home;
  const QByteArray pageTemplate = "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"0\" pnfrom=\"_\" pnto=\".\"";
  const CheckCase byTime{"ByTime", pageTemplate, "",
                         "<action type=\"Convert\" converttype=\"10\" mergetype=\"0\" zipdelay=\"60000\" "
                         "destinationfolderid=\"1\"/>",
                         {}};
  home.writeSettings({&byTime});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // Pages: job_1 has one, job_9 two and job_10 three ("Page 1", "Page 2", ...).
  home.drop(QStringLiteral("job_10.pdf"), testsupport::makePdf(3), "ByTime");
  home.drop(QStringLiteral("job_9.pdf"), testsupport::makePdf(2), "ByTime");
  home.drop(QStringLiteral("job_1.pdf"), testsupport::makePdf(1), "ByTime");
  const QString merged = home.path(QStringLiteral("out/job_1.PDF"));
  // The shortest delay the configuration allows is a minute.
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("before merging files")); }));
  ASSERT_TRUE(eventually([&] { return QFile::exists(merged); }, 150'000)) << home.trace().right(3000).toStdString();
  EXPECT_TRUE(home.trace().contains(QStringLiteral("CConvert::mergePDFs ")));
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("in-ByTime"))).isEmpty(); }));
  stop(vandrel);
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))), QStringList{QStringLiteral("job_1.PDF")});
  EXPECT_EQ(testsupport::qpdfCheckFailure(merged), QString());
  QStringList pages;
  for (int page = 1; page <= 6; ++page) pages << testsupport::pdfPageText(merged, page);
  EXPECT_EQ(pages, (QStringList{QStringLiteral("Page 1"), QStringLiteral("Page 1"), QStringLiteral("Page 2"),
                                QStringLiteral("Page 1"), QStringLiteral("Page 2"), QStringLiteral("Page 3")}));
  // One merged file: the others left the list without a finished line of their own.
  EXPECT_TRUE(home.trace().contains(QStringLiteral("3 files into")));
}

// Files that arrived long before processing started (the program was
// stopped meanwhile) wait for the merge delay again, counted from the start:
// the delay is never shorter than the time since processing started.
TEST(PdfTypesService, AMergeByTimeCountsItsDelayFromTheStartOfProcessing) {
  actiontest::ServiceHome home;
  const CheckCase byTime{"ByTime", "extension=\"*.PDF\" nopccheck=\"1\" pnall=\"0\" pnfrom=\"_\" pnto=\".\"", "",
                         "<action type=\"Convert\" converttype=\"10\" mergetype=\"0\" zipdelay=\"60000\" "
                         "destinationfolderid=\"1\"/>",
                         {}};
  home.writeSettings({&byTime});
  const QString waiting = QStringLiteral("ms before merging files");
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    home.drop(QStringLiteral("job_1.pdf"), testsupport::makePdf(1), "ByTime");
    ASSERT_TRUE(eventually([&] { return home.trace().contains(waiting); })) << home.trace().right(3000).toStdString();
    stop(vandrel);
  }
  // The file in work arrived a year ago, as far as files.xml says.
  const QString filesXml = home.path(QStringLiteral("DB files/files.xml"));
  QByteArray saved = readFile(filesXml);
  const qsizetype at = saved.indexOf(" time=\"");
  ASSERT_GE(at, 0) << saved.toStdString();
  const qsizetype from = at + 7, end = saved.indexOf('"', from);
  QByteArray arrival = QByteArray::fromBase64(saved.mid(from, end - from));
  ASSERT_GE(arrival.size(), 16);
  const quint16 year = quint16(quint8(arrival[0]) | quint8(arrival[1]) << 8) - 1;
  arrival[0] = char(year & 0xff);
  arrival[1] = char(year >> 8);
  testsupport::writeFile(filesXml, saved.replace(from, end - from, arrival.toBase64()));
  const qsizetype waitsBefore = home.trace().count(waiting);

  VandrelProcess restarted(home.folder(), serviceArguments);
  const QString merged = home.path(QStringLiteral("out/job_1.PDF"));
  ASSERT_TRUE(eventually([&] { return home.trace().count(waiting) > waitsBefore || QFile::exists(merged); }))
      << home.trace().right(3000).toStdString();
  EXPECT_GT(home.trace().count(waiting), waitsBefore) << "waits again after the restart";
  EXPECT_FALSE(QFile::exists(merged)) << "not merged at once";
  stop(restarted);
}

// A flow "ByPages" that merges the pages of project AUT (pages 1 to `lastPage`)
// with the action's `options`.
void writePagesMerge(const actiontest::ServiceHome& home, int lastPage, const QByteArray& options = {}) {
  const CheckCase byPages{"ByPages",
                          "extension=\"*.PDF\" pcfrom=\"0\" pcto=\"2\" nopccheck=\"0\" pnall=\"0\" pnfrom=\"_\" "
                          "pnto=\".\"",
                          "nopccheck=\"0\"",
                          "<action type=\"Convert\" converttype=\"10\" mergetype=\"2\" " + options +
                              " destinationfolderid=\"1\"/>",
                          {}};
  home.writeSettings({&byPages}, "itemcodeunique=\"0\"");
  testsupport::writeFile(home.path(QStringLiteral("Projects.XML")),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
                         " <PROJECTGROUP name=\"Magazines\" id=\"7\"/>\n"
                         " <PROJECT name=\"Autumn\" filename_text=\"AUT\" id=\"12\" project_group_id=\"7\"/>\n"
                         " <PAGE pagefrom=\"1\" pageto=\"" + QByteArray::number(lastPage) + "\"/>\n</Quorvane>\n");
}

TEST(PdfTypesService, AProjectsPagesMergeWhenTheLastPageArrives) {
  actiontest::ServiceHome home;
  writePagesMerge(home, 12);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  // Page n's file has n pages, the last showing "Page n"; the last file to
  // arrive completes the project.
  for (int page = 12; page >= 1; --page) {
    home.drop(QStringLiteral("AUT_%1.pdf").arg(page), testsupport::makePdf(page), "ByPages");
  }
  const QString merged = home.path(QStringLiteral("out/AUT_1.PDF"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(merged); })) << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("12 files into")); }));
  stop(vandrel);
  EXPECT_EQ(testsupport::qpdfCheckFailure(merged), QString());
  int last = 0;
  for (int page = 1; page <= 12; ++page) {
    last += page;
    EXPECT_EQ(testsupport::pdfPageText(merged, last), QStringLiteral("Page %1").arg(page)) << page;
  }
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))), QStringList{QStringLiteral("AUT_1.PDF")});
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

// The fields of a PDF's form as qpdf reads them: full name and value.
std::map<QString, QString> formFields(const QString& path) {
  const auto run = testsupport::runProgram(QStringLiteral("qpdf"), {"--json", "--json-key=acroform", path});
  std::map<QString, QString> fields;
  const QJsonArray list = QJsonDocument::fromJson(run.output).object().value("acroform").toObject().value("fields").toArray();
  for (const QJsonValue& field : list) {
    fields[field.toObject().value("fullname").toString()] = field.toObject().value("value").toString();
  }
  return fields;
}

// A small form: field "name" (Alice) on page 1, "city" (Oslo) on page 2.
QByteArray formPdf() {
  return readFile(testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/form.pdf"));
}

// Split keeps the form: each page the fields whose widgets lie on it, with
// their values, so they can still be filled.
TEST(PdfTypesService, SplitPagesKeepTheFormFieldsOfTheirWidgets) {
  actiontest::ServiceHome home;
  const CheckCase split{"Split0", actiontest::noProjectCode, "",
                        "<action type=\"Convert\" converttype=\"4\" destinationfolderid=\"1\" splittype=\"0\"/>", {}};
  home.writeSettings({&split});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("form.pdf"), formPdf(), "Split0");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }, 60'000)) << home.userLog().toStdString();
  stop(vandrel);
  const std::map<QString, QString> first{{QStringLiteral("name"), QStringLiteral("u:Alice")}};
  const std::map<QString, QString> second{{QStringLiteral("city"), QStringLiteral("u:Oslo")}};
  EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("form_001.pdf")), QString());
  EXPECT_EQ(testsupport::qpdfCheckFailure(out + QStringLiteral("form_002.pdf")), QString());
  EXPECT_EQ(formFields(out + QStringLiteral("form_001.pdf")), first);
  EXPECT_EQ(formFields(out + QStringLiteral("form_002.pdf")), second);
}

// Merge keeps the union of the forms; a name a later file repeats is
// renamed, as qpdf renames it, and every value stays.
TEST(PdfTypesService, AMergeKeepsEveryFormFieldWithClashingNamesRenamed) {
  actiontest::ServiceHome home;
  writePagesMerge(home, 2);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("AUT_2.pdf"), formPdf(), "ByPages");
  home.drop(QStringLiteral("AUT_1.pdf"), formPdf(), "ByPages");
  const QString merged = home.path(QStringLiteral("out/AUT_1.PDF"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(merged); })) << home.userLog().toStdString();
  stop(vandrel);
  EXPECT_EQ(testsupport::qpdfCheckFailure(merged), QString());
  const std::map<QString, QString> fields = formFields(merged);
  ASSERT_EQ(fields.size(), 4u) << fields.size();
  EXPECT_EQ(fields.at(QStringLiteral("name")), QStringLiteral("u:Alice"));
  EXPECT_EQ(fields.at(QStringLiteral("city")), QStringLiteral("u:Oslo"));
  QStringList values;
  for (const auto& [name, value] : fields) values << value;
  values.sort();
  EXPECT_EQ(values, (QStringList{"u:Alice", "u:Alice", "u:Oslo", "u:Oslo"}));
}

int pageCount(const QString& path) {
  const auto run = testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
  return run.exitCode == 0 ? run.output.trimmed().toInt() : -1;
}

// With the whole name compared, only files whose names differ in nothing but
// the project code and page number are merged: covers with covers.
TEST(PdfTypesService, TheWholeNameOptionMergesOnlyFilesOfTheSameName) {
  struct Case {
    const char* option;
    QStringList dropped;                     // covers have one page, inner parts three
    std::vector<std::pair<QString, int>> merged;  // output, pages
  };
  const Case cases[] = {
      {"0", {QStringLiteral("AUTcover_1.pdf"), QStringLiteral("AUTinner_2.pdf")}, {{QStringLiteral("AUTcover_1.PDF"), 4}}},
      {"1",
       {QStringLiteral("AUTcover_1.pdf"), QStringLiteral("AUTinner_2.pdf"), QStringLiteral("AUTcover_2.pdf"),
        QStringLiteral("AUTinner_1.pdf")},
       {{QStringLiteral("AUTcover_1.PDF"), 2}, {QStringLiteral("AUTinner_1.PDF"), 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    actiontest::ServiceHome home;
    writePagesMerge(home, 2, "mergeusewholefilename=\"" + QByteArray(c.option) + "\"");
    VandrelProcess vandrel(home.folder(), serviceArguments);
    for (const QString& name : c.dropped) {
      home.drop(name, testsupport::makePdf(name.contains(QStringLiteral("cover")) ? 1 : 3), "ByPages");
    }
    QStringList outputs;
    for (const auto& [name, pages] : c.merged) outputs << name;
    ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))) == outputs; }))
        << filesIn(home.path(QStringLiteral("out"))).join(u' ').toStdString() << "\n" << home.userLog().toStdString();
    stop(vandrel);
    for (const auto& [name, pages] : c.merged) EXPECT_EQ(pageCount(home.path(QStringLiteral("out/") + name)), pages) << name.toStdString();
    EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  }
}

// The entry names of a zip archive, sorted (Python's zipfile as the reader).
QStringList zipEntries(const QString& path) {
  const auto run = testsupport::runProgram(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
                      "print('\\n'.join(sorted(z.namelist())))"),
       path});
  EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
  return QString::fromUtf8(run.output).split(u'\n', Qt::SkipEmptyParts);
}

TEST(PdfTypesService, ASubFolderIsZippedAfterItsDelayAndJob10IsNotJob1) {
  actiontest::ServiceHome home;
  // Folders zip from a hot folder that reads recursively and leaves its originals.
  const auto zipAction = [](char zipFolders) {
    return QByteArray("<action type=\"Convert\" converttype=\"11\" zipdelay=\"1500\" filepath=\"$filetitle.zip\" "
                      "destinationfolderid=\"1\" zipfolders=\"") + zipFolders + "\"/>";
  };
  const CheckCase folders{"Zip", actiontest::noProjectCode, "recursive=\"1\" mirror=\"2\" readhiddensystem=\"1\"",
                          zipAction('1'), {}};
  const CheckCase single{"Single", actiontest::noProjectCode, "", zipAction('0'), {}};
  home.writeSettings({&folders, &single});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QString staging = home.path(QStringLiteral("staging/"));
  for (const char* file : {"Job1/a.pdf", "Job1/sub/b.pdf", "Job10/c.pdf"}) {
    QDir().mkpath(QFileInfo(staging + QLatin1String(file)).path());
    testsupport::writeFile(staging + QLatin1String(file), "%PDF-1.4 " + QByteArray(file));
  }
  for (const char* folder : {"Job1", "Job10"}) {
    ASSERT_TRUE(QDir().rename(staging + QLatin1String(folder), home.path(QStringLiteral("in-Zip/")) + QLatin1String(folder)));
  }
  home.drop(QStringLiteral("a.pdf"), "%PDF-1.4 single", "Single");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(out + QStringLiteral("a.zip")); })) << home.trace().right(3000).toStdString();
  // The folders wait for their quiet time, then for their removal from the hot folder.
  EXPECT_TRUE(eventually([&] { return home.trace().contains(QStringLiteral("CConvert::zipFile waiting delay to zip files")); }));
  // By their names: an archive still being written lies beside them under a name of its own.
  const QStringList archives{QStringLiteral("Job1.zip"), QStringLiteral("Job10.zip"), QStringLiteral("a.zip")};
  ASSERT_TRUE(eventually([&] { return filesIn(out) == archives; }, 150'000)) << filesIn(out).join(u'|').toStdString();
  EXPECT_TRUE(eventually([&] { return QDir(home.path(QStringLiteral("in-Zip"))).isEmpty(); }));
  stop(vandrel);
  EXPECT_EQ(filesIn(out), archives);
  EXPECT_EQ(zipEntries(out + QStringLiteral("Job1.zip")), (QStringList{QStringLiteral("a.pdf"), QStringLiteral("sub/b.pdf")}));
  EXPECT_EQ(zipEntries(out + QStringLiteral("Job10.zip")), QStringList{QStringLiteral("c.pdf")});
  EXPECT_EQ(zipEntries(out + QStringLiteral("a.zip")), QStringList{QStringLiteral("a.pdf")});
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
  // Every zipped file has its finished line, which names the archive it went into.
  const QByteArray finished = readFile(home.path(QStringLiteral("finished.log")));
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf"}) EXPECT_TRUE(finished.contains(name)) << name;
  for (const auto& [name, archive] : {std::pair{"b.pdf", "Job1.zip"}, std::pair{"c.pdf", "Job10.zip"}}) {
    const auto lines = finished.split('\n');
    const auto line = std::find_if(lines.begin(), lines.end(), [&](const QByteArray& l) { return l.contains(name); });
    ASSERT_NE(line, lines.end()) << name;
    EXPECT_TRUE(line->contains("Convert : ZIP files or folders\t")) << line->toStdString();
    EXPECT_TRUE(line->contains(QByteArray("/") + archive)) << line->toStdString();
  }
}

TEST(PdfTypesService, NamesBeyondAsciiAreZippedAsFlaggedUtf8AndAZipIsNotPackedAgain) {
  actiontest::ServiceHome home;
  const auto singleZip = [](const char* archive, const char* extra) {
    return "<action type=\"Convert\" converttype=\"11\" destinationfolderid=\"1\" filepath=\"" +
           QByteArray(archive) + "\" " + extra + "/>";
  };
  const CheckCase single{"Single", actiontest::noProjectCode, "", singleZip("$filetitle.zip", ""), {}};
  const CheckCase bypass{"Bypass", "extension=\"*.ZIP\" nopccheck=\"1\" pnall=\"1\"", "",
                         singleZip("packed-$filetitle.zip", "bypasszip=\"1\""), {}};
  home.writeSettings({&single, &bypass});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QStringList names{QStringLiteral("caf\u00E9.pdf"), QStringLiteral("\u65E5\u672C.pdf"), QStringLiteral("plain.pdf")};
  for (const QString& name : names) home.drop(name, "%PDF-1.4 " + name.toUtf8(), "Single");
  home.drop(QStringLiteral("ready.zip"), "not packed again", "Bypass");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == names.size() + 1; }))
      << filesIn(out).join(u'|').toStdString() << home.userLog().toStdString();
  stop(vandrel);
  // A zip file goes to its archive name as it is.
  EXPECT_EQ(readFile(out + QStringLiteral("packed-ready.zip")), "not packed again");
  for (const QString& name : names) {
    const QString archive = out + QFileInfo(name).completeBaseName() + QStringLiteral(".zip");
    // Python reads a name as UTF-8 only when the entry says so.
    EXPECT_EQ(zipEntries(archive), QStringList{name}) << name.toStdString();
  }
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

}  // namespace
