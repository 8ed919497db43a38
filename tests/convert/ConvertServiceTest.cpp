// The conversion worker in the real program: an external program converts
// each file and its output is delivered, names full of shell syntax stay
// data, a program that never ends is stopped on time and the file retried
// and at last failed, script errors retry the file with the host's texts,
// a convert type that is not built fails its file instead of passing it, and
// an in-place file swapped for a link or another file fails instead of
// being read.
#include "actions/CheckCases.h"
#include "actions/ServiceHome.h"
#include "support/ChildProcess.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>

#include <signal.h>
#include <unistd.h>

namespace {

using actiontest::CheckCase;
using testsupport::eventually;
using testsupport::filesIn;
using testsupport::readFile;
using testsupport::VandrelProcess;

using testsupport::serviceArguments;

// Upper-cases its input into the output, as "--in IN --out OUT".
const QByteArray upperCaser = "#!/bin/sh\n[ \"$1\" = --in ] && [ \"$3\" = --out ] || exit 1\n"
                              "echo converting \"$2\"\ntr a-z A-Z < \"$2\" > \"$4\"\n";
const QByteArray toText = "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/upper\" "
                          "commandline=\"--in $in --out &quot;$out&quot;\" newextension=\"txt\" destinationfolderid=\"1\"/>";

// The service home with the programs the external-program cases run.
class ConvertHome : public actiontest::ServiceHome {
 public:
  void write(const std::vector<const CheckCase*>& cases, const QByteArray& root = {}, const QByteArray& profile = {}) {
    writeSettings(cases, root);
    testsupport::writeFile(path(QStringLiteral("upper")), upperCaser);
    testsupport::writeFile(path(QStringLiteral("endless")), "#!/bin/sh\necho $$ >> \"$0.pids\"\nexec sleep 1000\n");
    for (const char* program : {"upper", "endless"}) {
      QFile::setPermissions(path(QLatin1String(program)), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    }
    if (!profile.isEmpty()) testsupport::writeFile(path(QStringLiteral("Vandrel.ini")), profile);
  }
};

void stop(VandrelProcess& vandrel) { actiontest::ServiceHome::stop(vandrel); }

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
  home.drop(hostile, "hello", "Chain");
  home.drop(QStringLiteral("plain.pdf"), "world", "Chain");
  // "$out" in a name is the name, not the output path.
  home.drop(QStringLiteral("b $out.pdf"), "again", "Chain");
  const QString out = home.path(QStringLiteral("out/"));
  ASSERT_TRUE(eventually([&] { return filesIn(out).size() == 3; }, 60'000)) << filesIn(out).join(u'|').toStdString();
  EXPECT_EQ(readFile(out + QStringLiteral("a $(touch pwned) `touch pwned` 'q' \"d\" ;x.txt")), QByteArray("HELLO"));
  EXPECT_EQ(readFile(out + QStringLiteral("plain.txt")), QByteArray("WORLD"));
  EXPECT_EQ(readFile(out + QStringLiteral("b $out.txt")), QByteArray("AGAIN"));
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

// How the name of an in-place file is swapped while an action runs.
enum class SwapBy {
  link,        // a symlink to the secret
  otherFile,   // another regular file renamed over the name
  swapAndBack  // the file renamed away, a link to the secret put in its place and the file renamed back
};
struct InPlaceSwap {
  const char* name;
  const char* failure;
  SwapBy by;
};

// Swaps the name `inHotFolder` as `by` says; `home` holds the spare files.
void swapInPlaceFile(const actiontest::ServiceHome& home, const QString& inHotFolder, SwapBy by) {
  const QString secret = home.path(QStringLiteral("secret"));
  const QString kept = home.path(QStringLiteral("staging/kept"));
  switch (by) {
    case SwapBy::link:
      ASSERT_TRUE(QFile::remove(inHotFolder));
      ASSERT_TRUE(QFile::link(secret, inHotFolder));
      break;
    case SwapBy::otherFile: {
      // Same name, same size, another inode: only the file's identity tells.
      const QString other = home.path(QStringLiteral("other"));
      testsupport::writeFile(other, "PROOF");
      ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(inHotFolder).constData()), 0);
      break;
    }
    case SwapBy::swapAndBack:
      // Same name, same device and inode at the end: only the inode's change time tells.
      ASSERT_TRUE(QFile::rename(inHotFolder, kept));
      ASSERT_TRUE(QFile::link(secret, inHotFolder));
      ASSERT_TRUE(QFile::remove(inHotFolder));
      ASSERT_TRUE(QFile::rename(kept, inHotFolder));
      break;
  }
}

class InPlaceSwapped : public ::testing::TestWithParam<InPlaceSwap> {};

TEST_P(InPlaceSwapped, TheFileFailsAndNothingIsReadThroughTheSwappedName) {
  const InPlaceSwap& swap = GetParam();
  ConvertHome home;
  // The first program holds the flow until the test has swapped the file;
  // the second reads the file by its name.
  const CheckCase inPlace{"InPlace", actiontest::noProjectCode, "mirror=\"3\"",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/gate\" commandline=\"$out\" "
                          "newextension=\"gate\" destinationfolderid=\"1\"/>" +
                              toText,
                          {}};
  home.write({&inPlace});
  const QString gate = home.path(QStringLiteral("gate"));
  testsupport::writeFile(gate, "#!/bin/sh\ntouch \"$0.started\"\nn=0\nwhile [ ! -e \"$0.swapped\" ] && [ $n -lt 600 ]; do "
                               "sleep 0.05; n=$((n+1)); done\necho > \"$1\"\n");
  QFile::setPermissions(gate, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString secret = home.path(QStringLiteral("secret"));
  testsupport::writeFile(secret, "the service account's secret");
  QFile::setPermissions(secret, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("job.pdf"), "proof", "InPlace");
  ASSERT_TRUE(eventually([&] { return QFile::exists(gate + QStringLiteral(".started")); }, 60'000)) << home.trace().toStdString();
  const QString inHotFolder = home.path(QStringLiteral("in-InPlace/job.pdf"));
  ASSERT_NO_FATAL_FAILURE(swapInPlaceFile(home, inHotFolder, swap.by));
  testsupport::writeFile(gate + QStringLiteral(".swapped"), {});
  EXPECT_TRUE(eventually([&] { return home.userLog().contains(QLatin1String(swap.failure)); })) << home.userLog().toStdString();
  stop(vandrel);
  // A regular file at the name (another one renamed in, or the same one
  // renamed away and back) may be taken in afresh as a file of its own,
  // depending on whether a scan saw it changed before the failure; a link
  // never is.
  if (swap.by == SwapBy::link) {
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("out/job.txt"))));
  }
  for (const QString& name : filesIn(home.path(QStringLiteral("out")))) {
    EXPECT_FALSE(readFile(home.path(QStringLiteral("out/")) + name).contains("secret")) << name.toStdString();
  }
}

const InPlaceSwap inPlaceSwaps[] = {
    {"Link", "was replaced by a link or another kind of file since it was taken in", SwapBy::link},
    {"OtherFile", "was replaced by another file since it was taken in", SwapBy::otherFile},
    {"SwapAndBack", "was renamed or changed since it was taken in", SwapBy::swapAndBack},
};
INSTANTIATE_TEST_SUITE_P(ConvertService, InPlaceSwapped, ::testing::ValuesIn(inPlaceSwaps),
                         [](const ::testing::TestParamInfo<InPlaceSwap>& swap) { return std::string(swap.param.name); });

// An in-place file still in work when the program stops keeps its identity
// in files.xml: after the restart it is checked as in the run that took it in.
struct SwapDuringStop {
  const char* name;
  std::optional<SwapBy> by;  // none: left alone
  const char* failure;
};

class InPlaceAcrossARestart : public ::testing::TestWithParam<SwapDuringStop> {};

TEST_P(InPlaceAcrossARestart, ASwapWhileTheProgramIsStoppedIsSeen) {
  const SwapDuringStop& swap = GetParam();
  ConvertHome home;
  const CheckCase inPlace{"InPlace", actiontest::noProjectCode, "mirror=\"3\"",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/hold\" commandline=\"$in $out\" "
                          "newextension=\"txt\" destinationfolderid=\"1\"/>",
                          {}};
  home.write({&inPlace});
  // The first run holds the file in work until the stop; later runs convert.
  const QString hold = home.path(QStringLiteral("hold"));
  testsupport::writeFile(hold, "#!/bin/sh\nif [ -e \"$0.held\" ]; then tr a-z A-Z < \"$1\" > \"$2\"; exit 0; fi\n"
                               "touch \"$0.held\"\nexec sleep 1000\n");
  QFile::setPermissions(hold, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  testsupport::writeFile(home.path(QStringLiteral("secret")), "the service account's secret");
  {
    VandrelProcess vandrel(home.folder(), serviceArguments);
    home.drop(QStringLiteral("job.pdf"), "proof", "InPlace");
    ASSERT_TRUE(eventually([&] { return QFile::exists(hold + QStringLiteral(".held")); }, 60'000)) << home.trace().toStdString();
    stop(vandrel);
  }
  ASSERT_TRUE(readFile(home.path(QStringLiteral("DB files/files.xml"))).contains("inplaceinode=\""))
      << readFile(home.path(QStringLiteral("DB files/files.xml"))).toStdString();
  if (swap.by) {
    ASSERT_NO_FATAL_FAILURE(swapInPlaceFile(home, home.path(QStringLiteral("in-InPlace/job.pdf")), *swap.by));
  }
  VandrelProcess vandrel(home.folder(), serviceArguments);
  if (swap.by) {
    EXPECT_TRUE(eventually([&] { return home.userLog().contains(QLatin1String(swap.failure)); }, 60'000))
        << home.userLog().toStdString();
  } else {
    EXPECT_TRUE(eventually([&] { return readFile(home.path(QStringLiteral("out/job.txt"))) == "PROOF"; }, 60'000))
        << home.userLog().toStdString();
    EXPECT_FALSE(home.userLog().contains(QLatin1String("since it was taken in"))) << home.userLog().toStdString();
  }
  stop(vandrel);
  for (const QString& name : filesIn(home.path(QStringLiteral("out")))) {
    EXPECT_FALSE(readFile(home.path(QStringLiteral("out/")) + name).contains("SECRET")) << name.toStdString();
  }
}

const SwapDuringStop swapsDuringStop[] = {
    {"Untouched", std::nullopt, ""},
    {"OtherFile", SwapBy::otherFile, "was replaced by another file since it was taken in"},
    {"SwapAndBack", SwapBy::swapAndBack, "was renamed or changed since it was taken in"},
};
INSTANTIATE_TEST_SUITE_P(ConvertService, InPlaceAcrossARestart, ::testing::ValuesIn(swapsDuringStop),
                         [](const ::testing::TestParamInfo<SwapDuringStop>& swap) { return std::string(swap.param.name); });

TEST(ConvertService, AProgramThatNeverEndsIsStoppedOnTimeRetriedAndAtLastFailed) {
  ConvertHome home;
  const CheckCase endless{"Endless", actiontest::noProjectCode, "",
                          "<action type=\"Convert\" converttype=\"2\" filepath=\"HOME/endless\" commandline=\"$in\" "
                          "newextension=\"txt\" destinationfolderid=\"1\"/>",
                          {}};
  // A file fails for good after its first minute of retries.
  home.write({&endless}, "retrytime=\"3000\" minretries=\"1\" failtime=\"0\"", "[Settings]\nprogramtimelimit=1\n");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("hang.pdf"), "hang", "Endless");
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
  home.drop(QStringLiteral("long.pdf"), "long", "Endless");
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
  // No VBScript engine exists here: the file fails, naming the language.
  const CheckCase basic{"Basic", actiontest::noProjectCode, "",
                        "<action type=\"Convert\" converttype=\"16\" scripttype=\"0\" destinationfolderid=\"1\" "
                        "script=\"MsgBox 1\"/>",
                        {}};
  home.write({&runtime, &syntax, &basic});
  VandrelProcess vandrel(home.folder(), serviceArguments);
  home.drop(QStringLiteral("run.pdf"), "x", "Runtime");
  home.drop(QStringLiteral("parse.pdf"), "x", "Syntax");
  home.drop(QStringLiteral("vb.pdf"), "x", "Basic");
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(
        QStringLiteral("run.pdf waits for its retry: Script error : script line 2 nothing.here(); (exception 80020009"));
  }));
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(QStringLiteral("parse.pdf waits for its retry: Error parsing script at JavaScript"));
  }));
  EXPECT_TRUE(eventually([&] {
    return home.userLog().contains(
        QStringLiteral("vb.pdf because:Error initializing scriptengine for VBScript (error 2147746132 80040154)"));
  })) << home.userLog().toStdString();
  EXPECT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("fail/vb.pdf"))); }));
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
  home.drop(QStringLiteral("doc.pdf"), onePagePdf(), "Encrypt");
  home.drop(QStringLiteral("bad.pdf"), "not a PDF at all", "Encrypt");
  const QString output = home.path(QStringLiteral("out/doc.PDF"));
  ASSERT_TRUE(eventually([&] { return QFile::exists(output); }));
  // What is not a PDF fails; nothing half-written is left.
  EXPECT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("fail"))).contains(QStringLiteral("bad.pdf")); }));
  EXPECT_EQ(filesIn(home.path(QStringLiteral("out"))), QStringList{QStringLiteral("doc.PDF")});
  // The message names the file, not its copy in work.
  EXPECT_TRUE(home.trace().contains(QStringLiteral("throwFW Could not open PDF bad.pdf: the file is damaged")))
      << home.trace().toStdString();
  stop(vandrel);
  const testsupport::ProgramRun shown =
      testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), output});
  EXPECT_EQ(shown.exitCode, 0) << shown.errors.toStdString();
  const QByteArray text = shown.output;
  EXPECT_TRUE(text.contains("User password = \n")) << text.toStdString();
  // RC4 with a 128-bit key, every right denied.
  EXPECT_TRUE(text.contains("R = 3\nP = -3904\n")) << text.toStdString();
  const QByteArray json = testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--json"),
                                                   QStringLiteral("--json-key=encrypt"), output}).output;
  EXPECT_TRUE(json.contains("\"bits\": 128,") && json.contains("\"method\": \"RC4\",")) << json.toStdString();
  for (const char* line : {"extract for accessibility: not allowed", "extract for any purpose: not allowed",
                           "print low resolution: not allowed",
                           "print high resolution: not allowed", "modify document assembly: not allowed",
                           "modify forms: not allowed", "modify annotations: not allowed", "modify other: not allowed",
                           "modify anything: not allowed"}) {
    EXPECT_TRUE(text.contains(line)) << line;
  }
  // The owner password is nobody's: the empty one does not give the owner's rights.
  EXPECT_TRUE(text.contains("Supplied password is user password")) << text.toStdString();
  EXPECT_EQ(testsupport::runProgram(QStringLiteral("qpdf"), {QStringLiteral("--check"), output}).exitCode, 0);
}

TEST(ConvertService, CreateXmlSplitsIntoPartsAndStylesWithTheActionsSheet) {
  ConvertHome home;
  const QByteArray xmlFiles = "extension=\"*.XML\" nopccheck=\"1\" pnall=\"1\"";
  const CheckCase split{"Split", xmlFiles, "",
                        "<action type=\"Convert\" converttype=\"6\" xmltype=\"1\" commandline=\"order\" "
                        "destinationfolderid=\"1\"/>",
                        {}};
  const CheckCase styled{"Styled", xmlFiles, "",
                         "<action type=\"Convert\" converttype=\"6\" xmltype=\"0\" enablestyling=\"1\" "
                         "filepath=\"HOME/count.xsl\" destinationfolderid=\"1\"/>",
                         {}};
  home.write({&split, &styled});
  testsupport::writeFile(home.path(QStringLiteral("count.xsl")),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:output method=\"text\"/><xsl:template match=\"/\">orders: "
                         "<xsl:value-of select=\"count(//*[local-name()='order'])\"/></xsl:template></xsl:stylesheet>");
  VandrelProcess vandrel(home.folder(), serviceArguments);
  const QString fixtures = testsupport::sourceDir() + QStringLiteral("/tests/convert/fixtures/");
  const QByteArray orders = readFile(fixtures + QStringLiteral("orders.xml"));
  home.drop(QStringLiteral("orders.xml"), orders, "Split");
  home.drop(QStringLiteral("week.xml"), orders, "Styled");
  ASSERT_TRUE(eventually([&] { return QFile::exists(home.path(QStringLiteral("out/week.XML"))); })) << home.userLog().toStdString();
  ASSERT_TRUE(eventually([&] { return filesIn(home.path(QStringLiteral("out"))).size() == 4; }));
  for (const char* part : {"orders_001.XML", "orders_002.XML", "orders_003.XML"}) {
    EXPECT_EQ(readFile(home.path(QStringLiteral("out/") + QLatin1String(part))), readFile(fixtures + QLatin1String(part)))
        << part;
  }
  EXPECT_EQ(readFile(home.path(QStringLiteral("out/week.XML"))), QByteArray("orders: 3"));
  stop(vandrel);
}

}  // namespace
