// The conversion worker in the real program: an external program converts
// each file and its output is delivered, names full of shell syntax stay
// data, a program that never ends is stopped on time and the file retried
// and at last failed, script errors retry the file with the host's texts,
// and a convert type that is not built fails its file instead of passing it.
#include "actions/CheckCases.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <signal.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

const QStringList serviceArguments{QStringLiteral("-service"), QStringLiteral("-multivandrel")};

// Upper-cases its input into the output, as "--in IN --out OUT".
const QByteArray upperCaser = "#!/bin/sh\n[ \"$1\" = --in ] && [ \"$3\" = --out ] || exit 1\n"
                              "echo converting \"$2\"\ntr a-z A-Z < \"$2\" > \"$4\"\n";
const QByteArray toText = "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/upper\" "
                          "commandline=\"--in $in --out &quot;$out&quot;\" newextension=\"txt\" destinationfolderid=\"1\"/>";

class ConvertHome {
 public:
  QString path(const QString& name) const { return home_.file(name); }
  QString userLog() const { return QString::fromUtf8(readFile(path(QStringLiteral("Vandrel.log")))); }
  QString trace() const { return QString::fromUtf8(readFile(path(QStringLiteral("debugLog.txt")))); }

  void write(const std::vector<const CheckCase*>& cases, const QByteArray& root = {}, const QByteArray& profile = {}) {
    for (const char* folder : {"out", "notify", "fail", "TEMP", "staging"}) QDir().mkpath(path(QLatin1String(folder)));
    for (const CheckCase* c : cases) QDir().mkpath(path(QStringLiteral("in-") + QLatin1String(c->flow)));
    testsupport::writeFile(path(QStringLiteral("upper")), upperCaser);
    testsupport::writeFile(path(QStringLiteral("endless")), "#!/bin/sh\necho $$ >> \"$0.pids\"\nexec sleep 1000\n");
    for (const char* program : {"upper", "endless"}) {
      QFile::setPermissions(path(QLatin1String(program)), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    testsupport::writeFile(path(QStringLiteral("Vandrel.XML")), actiontest::checkSettingsFile(home_.path(), cases, root));
    if (!profile.isEmpty()) testsupport::writeFile(path(QStringLiteral("Vandrel.ini")), profile);
  }
  // Files appear whole: written beside the hot folder, then renamed into it.
  void drop(const char* flow, const QString& name, const QByteArray& content) const {
    const QString staged = path(QStringLiteral("staging/") + name);
    testsupport::writeFile(staged, content);
    ASSERT_TRUE(QFile::rename(staged, path(QStringLiteral("in-") + QLatin1String(flow) + u'/' + name)));
  }
  const QString& folder() const { return home_.path(); }

 private:
  testsupport::ProgramFolder home_;
};

void stop(VandrelProcess& vandrel) {
  vandrel.terminate();
  EXPECT_EQ(vandrel.waitForExit(), 0);
}

TEST(ConvertService, AnExternalProgramConvertsEachFileAndNamesStayData) {
  ConvertHome home;
  // A script that checks the name it sees (and its date codes: "%d" is the
  // day, "%%" one percent sign), then the program: the script's
  // action copies, the program's is the last and consumes the file.
  const CheckCase chain{"Chain", actiontest::noProjectCode, "",
                        "<action type=\"Convert\" converttype=\"16\" scripttype=\"1\" destinationfolderid=\"1\" "
                        "script=\"if ($filesize !== 5 || !/^[0-3][0-9]$/.test('%d') || '%%' !== '%' || "
                        "($filename.indexOf('x.pdf') &gt;= 0 &amp;&amp; "
                        "$filename !== 'a $(touch pwned) `touch pwned` \\'q\\' &quot;d&quot; ;x.pdf')) "
                        "throw new Error('name');\"/>" +
                            toText,
                        {}};
  home.write({&chain});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QString hostile = QStringLiteral("a $(touch pwned) `touch pwned` 'q' \"d\" ;x.pdf");
  home.drop("Chain", hostile, "hello");
  home.drop("Chain", QStringLiteral("plain.pdf"), "world");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 2; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  EXPECT_EQ(readFile(out + QStringLiteral("a $(touch pwned) `touch pwned` 'q' \"d\" ;x.txt")), QByteArray("HELLO"));
  EXPECT_EQ(readFile(out + QStringLiteral("plain.txt")), QByteArray("WORLD"));
  EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
  EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("pwned"))));
  // Both actions are in the finished log; nothing is left in work.
  EXPECT_TRUE(eventually([&] { return readFile(home.path(QStringLiteral("finished.log"))).count("plain.pdf") >= 2; }))
      << readFile(home.path(QStringLiteral("finished.log"))).toStdString();
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("in-Chain"))).isEmpty());
  EXPECT_FALSE(home.userLog().contains(QStringLiteral("waits for its retry"))) << home.userLog().toStdString();
  EXPECT_TRUE(home.trace().contains(QStringLiteral("CRedirect::OnChildStdOutWrite converting")));
  stop(vandrel);
}

TEST(ConvertService, AProgramThatNeverEndsIsStoppedOnTimeRetriedAndAtLastFailed) {
  ConvertHome home;
  const CheckCase endless{"Endless", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/endless\" commandline=\"$in\" "
                          "newextension=\"txt\" destinationfolderid=\"1\"/>",
                          {}};
  // A file fails for good after its first minute of retries.
  home.write({&endless}, "retrytime=\"3000\" minretries=\"1\" failtime=\"0\"", "[Settings]\nprogramtimelimit=1\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop("Endless", QStringLiteral("hang.pdf"), "hang");
  ASSERT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("External program for ")) &&
           home.userLog().contains(QStringLiteral("hang.pdf did not end within 1 seconds and was ended"));
  }));
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("hang.pdf waits for its retry: External program did not end within 1 seconds"));
  }));
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("hang.pdf")); },
                         150'000));
  // Every run of the program was ended.
  const QList<QByteArray> pids = readFile(home.path(QStringLiteral("endless.pids"))).split('\n');
  EXPECT_GE(pids.size(), 3);
  for (const QByteArray& pid : pids) {
    if (pid.isEmpty()) continue;
    EXPECT_TRUE(eventually([&] { return ::kill(pid.toInt(), 0) != 0; })) << pid.toStdString();
  }
  stop(vandrel);
}

TEST(ConvertService, AStopEndsARunningProgramAndKeepsTheFileForLater) {
  ConvertHome home;
  const CheckCase endless{"Endless", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/endless\" commandline=\"$in\" "
                          "newextension=\"txt\" destinationfolderid=\"1\"/>",
                          {}};
  home.write({&endless});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop("Endless", QStringLiteral("long.pdf"), "long");
  ASSERT_TRUE(eventually([&] { return !readFile(home.path(QStringLiteral("endless.pids"))).isEmpty(); }));
  stop(vandrel);
  EXPECT_TRUE(home.trace().contains(QStringLiteral("throwW Vandrel disconnecting")));
  const int pid = readFile(home.path(QStringLiteral("endless.pids"))).trimmed().toInt();
  EXPECT_NE(::kill(pid, 0), 0);
  // The file is still in work: nothing was delivered or failed.
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("fail"))).isEmpty());
}

TEST(ConvertService, ScriptErrorsRetryTheFileWithTheHostsTexts) {
  ConvertHome home;
  const CheckCase runtime{"Runtime", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"16\" scripttype=\"1\" destinationfolderid=\"1\" "
                          "script=\"var a = 1;&#10;nothing.here();\"/>",
                          {}};
  const CheckCase syntax{"Syntax", actiontest::noProjectCode, "",
                         "<action type=\"Convert\" converttype=\"16\" scripttype=\"2\" destinationfolderid=\"1\" "
                         "script=\"var a = ;\"/>",
                         {}};
  home.write({&runtime, &syntax});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop("Runtime", QStringLiteral("run.pdf"), "x");
  home.drop("Syntax", QStringLiteral("parse.pdf"), "x");
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(
        QStringLiteral("run.pdf waits for its retry: Script error : script line 2 nothing.here(); (exception 80020009"));
  }));
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("parse.pdf waits for its retry: Error parsing script at JavaScript"));
  }));
  stop(vandrel);
}

// A one-page PDF with a correct cross-reference table.
QByteArray onePagePdf() {
  QByteArray pdf = "%PDF-1.4\n";
  QList<qsizetype> offsets;
  for (const char* object : {"1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n"}) {
    offsets << pdf.size();
    pdf += object;
  }
  const qsizetype xref = pdf.size();
  pdf += "xref\n0 4\n0000000000 65535 f \n";
  for (const qsizetype offset : offsets) pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
  return pdf + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
}

TEST(ConvertService, EncryptPdfOpensWithoutAPasswordAndDeniesWhatTheSettingDenies) {
  ConvertHome home;
  const CheckCase encrypt{"Encrypt", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"19\" destinationfolderid=\"1\"/>", {}};
  home.write({&encrypt});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop("Encrypt", QStringLiteral("doc.pdf"), onePagePdf());
  home.drop("Encrypt", QStringLiteral("bad.pdf"), "not a PDF at all");
  const QString output = home.path(QStringLiteral("out/doc.PDF"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(output); }));
  // What is not a PDF fails; nothing half-written is left.
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("bad.pdf")); }));
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))), QStringList{QStringLiteral("doc.PDF")});
  stop(vandrel);
  const testsupport::ProgramRun shown =
      testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), output});
  EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
  const QByteArray text = shown.output;
  EXPECT_TRUE(text.contains("User password = \n")) << text.toStdString();
  for (const char* line : {"extract for any purpose: not allowed", "print low resolution: not allowed",
                           "print high resolution: not allowed", "modify document assembly: not allowed",
                           "modify forms: not allowed", "modify annotations: not allowed", "modify other: not allowed",
                           "modify anything: not allowed"}) {
    EXPECT_TRUE(text.contains(line)) << line;
  }
  // The owner password is nobody's: the empty one does not give the owner's rights.
  EXPECT_TRUE(text.contains("Supplied password is user password")) << text.toStdString();
  EXPECT_EQ(testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}).exitCode, 0);
}

TEST(ConvertService, ATypeNotBuiltFailsItsFile) {
  ConvertHome home;
  const CheckCase notBuilt{"NotBuilt", actiontest::noProjectCode, "",
                           "<action type=\"Convert\" converttype=\"8\" destinationfolderid=\"1\"/>", {}};
  home.write({&notBuilt});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop("NotBuilt", QStringLiteral("cmyk.pdf"), "%PDF-1.4\n");
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("cmyk.pdf")); }));
  EXPECT_TRUE(filesIn(home.path(QStringLiteral("out"))).isEmpty());
  EXPECT_TRUE(home.trace().contains(QStringLiteral("The convert type \"Correct CMYK equivalence\" is not available yet")));
  stop(vandrel);
}

}  // namespace
