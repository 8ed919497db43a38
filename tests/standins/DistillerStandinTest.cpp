// Distiller's stand-in: the job-options list from the registry, the job
// options mapped onto pdfwrite's settings, and a job run through a runner.
#include "platform/IniProfile.h"
#include "platform/Spawn.h"
#include "platform/ghostscript/GSModule.h"
#include "standins/Distiller.h"
#include "standins/DistillerProfiles.h"
#include "standins/JobOptions.h"

#include "support/PdfChecks.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using namespace platform::standin;

TEST(DistillerProfiles, TheFirstFolderWinsAndNamesMatchWithoutCase) {
  QTemporaryDir dir;
  const QString program = dir.filePath(QStringLiteral("acrodist/"));
  const QString user = dir.filePath(QStringLiteral("user/"));
  QDir().mkpath(program + QStringLiteral("Settings"));
  QDir().mkpath(user);
  // "Standard" exists in both folders, so the lookup has to choose one of them. The text file in
  // the user folder must not show up as a profile.
  testsupport::writeFile(program + QStringLiteral("Settings/Standard.joboptions"), "<< >>");
  testsupport::writeFile(user + QStringLiteral("Standard.joboptions"), "<< >>");
  testsupport::writeFile(user + QStringLiteral("Press Quality.joboptions"), "<< >>");
  testsupport::writeFile(user + QStringLiteral("notes.txt"), "");
  platform::IniProfile registry(dir.filePath(QStringLiteral("registry.ini")));
  // The registry value is an icon reference, a program path followed by ",1". The profiles are
  // expected in the Settings folder beside that program, so the file name and the index have to be
  // dropped; acrodist.exe itself is never created here.
  registry.writeString(QLatin1String(DistillerProfiles::programIconKey), QStringLiteral("@"),
                       program + QStringLiteral("acrodist.exe,1"));
  // Registered without its closing separator.
  registry.writeString(QLatin1String(DistillerProfiles::pdfSettingsKey), QStringLiteral("@"), user.chopped(1));
  const DistillerProfiles profiles = DistillerProfiles::fromRegistry(registry);
  // The program's folder comes before the user's, and the second "Standard" adds no entry, which
  // leaves two names from three job-options files.
  EXPECT_EQ(profiles.names(), QStringList({QStringLiteral("Standard"), QStringLiteral("Press Quality")}));
  QString path;
  // The result is the position in names(), and the path goes to the file that won, spelled as on
  // disk even though the name asked for is in lower case.
  EXPECT_EQ(profiles.find(QStringLiteral("standard"), &path), 0);
  EXPECT_EQ(path, program + QStringLiteral("Settings/Standard.joboptions"));
  // The path still holds the previous hit at this point, so a failed lookup has to clear it as
  // well as return -1.
  EXPECT_EQ(profiles.find(QStringLiteral("Smallest File Size"), &path), -1);
  EXPECT_TRUE(path.isEmpty());
}

TEST(JobOptions, KnownParametersBecomeSwitchesAndNothingElsePasses) {
  // The text mixes what a parser can trip over: nested parentheses in a string, a dictionary
  // inside a dictionary, a procedure, and a second dictionary for setpagedevice.
  const QByteArray text =
      "%!PS-Adobe\n<<\n /Description << /ENU (Print (nested) text) >>\n /CompatibilityLevel 1.4\n"
      " /ColorImageResolution 300\n /EmbedAllFonts true\n /AutoRotatePages /None\n"
      " /ColorConversionStrategy /CMYK\n /GrayImageResolution 99999\n /ColorImageFilter /Bogus\n"
      " /ParseDSCComments {(x) print} \n /CalCMYKProfile (U.S. Web Coated)\n"
      ">> setdistillerparams\n<< /HWResolution [2400 2400] /PageSize [612 792] >> setpagedevice\n";
  const JobOptionsSettings settings = jobOptionsToGhostscript(text);
  // The switches keep the order of the text. HWResolution and PageSize appear neither here nor
  // among the ignored names, because they belong to the setpagedevice dictionary.
  EXPECT_EQ(settings.switches,
            QStringList({QStringLiteral("-dCompatibilityLevel=1.4"), QStringLiteral("-dColorImageResolution=300"),
                         QStringLiteral("-dEmbedAllFonts=true"), QStringLiteral("-dAutoRotatePages=/None"),
                         QStringLiteral("-dColorConversionStrategy=/CMYK")}));
  // A parameter is also ignored for its value: ColorImageResolution 300 became a switch, while
  // GrayImageResolution 99999 is listed here. Only the outer name is reported, so Description
  // appears but the ENU inside it does not.
  EXPECT_EQ(settings.ignored, QStringList({QStringLiteral("Description"), QStringLiteral("GrayImageResolution"),
                                           QStringLiteral("ColorImageFilter"), QStringLiteral("ParseDSCComments"),
                                           QStringLiteral("CalCMYKProfile")}));
  // Broken files give what they can, never more.
  EXPECT_TRUE(jobOptionsToGhostscript("<< /CompatibilityLevel").switches.isEmpty());
  EXPECT_TRUE(jobOptionsToGhostscript("<< [[[[[[ (((").switches.isEmpty());
}

// Events are kept as a list so that their order can be compared exactly, while log messages are
// joined into one text and searched for parts. The file names passed with the job events are
// dropped.
class RecordingSink : public DistillerEvents {
 public:
  void OnLogMessage(const QString& message) override { log += message; }
  void OnJobStart(const QString&, const QString&) override { events << QStringLiteral("start"); }
  void OnJobDone(const QString&, const QString&) override { events << QStringLiteral("done"); }
  void OnJobFail(const QString&, const QString&) override { events << QStringLiteral("fail"); }
  void OnPercentDone(int percent) override { events << QStringLiteral("%1%").arg(percent); }
  void OnPageNumber(int page) override { events << QStringLiteral("page %1").arg(page); }
  QString log;
  QStringList events;
};

// Runs the program to its end, its output through a pipe.
ProgramResult runDirectly(const QString& program, const QStringList& arguments) {
  int pipeEnds[2];
  EXPECT_EQ(pipe(pipeEnds), 0);
  // The same write end is given twice, so whatever the child sends to either arrives in one
  // stream.
  platform::SpawnRequest request{program, arguments, {}, -1, pipeEnds[1], pipeEnds[1]};
  platform::SpawnedProcess child(request);
  // The parent has to close its own write end, or the loop below would never see the end of the
  // output and would hang after the child had gone.
  close(pipeEnds[1]);
  QByteArray output;
  char buffer[4096];
  // The pipe is drained before waiting for the child, because a child that fills the pipe would
  // block while its parent waited for it. Both the end of the output (0) and an error (-1) end the
  // loop.
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipeEnds[0]);
  return {child.waitForEnd(), QString::fromUtf8(output)};
}

TEST(Distiller, PostScriptBecomesAPdfAndTheSinkHearsTheJob) {
  if (platform::ghostscript::consoleProgram().isEmpty()) GTEST_SKIP() << "no gs";
  QTemporaryDir dir;
  const QString ps = dir.filePath(QStringLiteral("in.ps"));
  testsupport::writeFile(ps, "%!PS\n/Helvetica findfont 20 scalefont setfont 72 720 moveto (One) show showpage\n"
                             "72 720 moveto (Two) show showpage\n");
  const QString options = dir.filePath(QStringLiteral("Standard.joboptions"));
  testsupport::writeFile(options, "<< /CompatibilityLevel 1.4 /Bogus 1 >> setdistillerparams\n");
  auto distiller = PdfDistiller::create(platform::ghostscript::consoleProgram());
  ASSERT_TRUE(distiller);
  RecordingSink sink;
  ASSERT_TRUE(distiller->advise(&sink));
  // One sink at a time: a second registration is refused while the first stands.
  EXPECT_FALSE(distiller->advise(&sink));
  const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
  EXPECT_EQ(distiller->FileToPDF(ps, pdf, options, runDirectly), 1) << sink.log.toStdString();
  EXPECT_EQ(testsupport::qpdfCheckFailure(pdf), QString());
  // Two showpage operators give two page events, and 100% comes after the last page and before the
  // job is done.
  EXPECT_EQ(sink.events, QStringList({QStringLiteral("start"), QStringLiteral("page 1"), QStringLiteral("page 2"),
                                      QStringLiteral("100%"), QStringLiteral("done")}));
  // An unknown job option is reported in the log but does not fail the job.
  EXPECT_TRUE(sink.log.contains(QStringLiteral("job options not applied: Bogus"))) << sink.log.toStdString();
  // PostScript with an error: no PDF, the reason in the log.
  sink.log.clear();
  sink.events.clear();
  testsupport::writeFile(ps, "%!PS\nthisisnotanoperator\nshowpage\n");
  // The output path is the one the first job filled, so the missing file below shows that a failed
  // job leaves no earlier PDF behind to be taken for its own.
  EXPECT_EQ(distiller->FileToPDF(ps, pdf, {}, runDirectly), 0);
  EXPECT_FALSE(QFile::exists(pdf));
  EXPECT_TRUE(sink.log.contains(QStringLiteral("undefined"))) << sink.log.toStdString();
  EXPECT_TRUE(sink.log.contains(QStringLiteral("No PDF file produced"))) << sink.log.toStdString();
  EXPECT_EQ(sink.events, QStringList({QStringLiteral("start"), QStringLiteral("fail")}));
  // The sink is declared after the distiller and so is destroyed before it; it is taken off here
  // so that the distiller does not hold a dead pointer.
  distiller->unadvise();
}

}  // namespace
