// The flow commands of the real program on settings files of the test's own.
#include "model/FlowFiles.h"
#include "model/HostileFlow.h"
#include "support/ImportingSettings.h"
#include "support/TestSupport.h"
#include "support/VandrelProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using testsupport::VandrelProcess;

namespace {

QByteArray projectsFile(const QByteArray& entries) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n" + entries +
         "</Quorvane>\n";
}

// A program folder with its Vandrel.XML ("@" standing for the folder) and Projects.XML.
struct ProgramFolder {
  QTemporaryDir dir;
  QString path() const { return dir.path(); }
  QString file(const char* name) const { return QDir(dir.path()).filePath(QLatin1String(name)); }
  void settings(QByteArray text, const QByteArray& projects) {
    text.replace('@', path().toUtf8());
    testsupport::writeFile(file("Vandrel.XML"), text);
    testsupport::writeFile(file("Projects.XML"), projectsFile(projects));
  }
  QString log() const { return QString::fromUtf8(testsupport::readFile(file("Vandrel.log"))); }
};

int run(const ProgramFolder& folder, QStringList arguments) {
  arguments.append(QStringLiteral("-multivandrel"));
  VandrelProcess vandrel(folder.path(), arguments);
  return vandrel.waitForExit();
}

// The importing side: a flow of its own, the flow's target folder already
// there, other ids for the same status codes and project groups, a custom
// metadata field.
QByteArray targetSettings() {
  return testsupport::importingSettings("@/work/out/", "<custommetadatas>\n<custommeta id=\"2001\" data=\"Order\"/>\n</custommetadatas>\n");
}

const QByteArray targetProjects = "<STATUSCODE name=\"Approved\" id=\"50\"/><STATUSCODE name=\"Waiting\" id=\"70\"/>"
                                  "<PROJECTGROUP name=\"Magazines\" id=\"80\"/><PROJECTGROUP name=\"Books\" id=\"90\"/>";

// Exports flow "Print" of a configuration of its own into `flowFile`.
void exportPrintFlow(const QString& flowFile) {
  ProgramFolder source;
  source.settings(printSettings(), "<STATUSCODE name=\"Approved\" id=\"5\"/><STATUSCODE name=\"Waiting\" id=\"7\"/>"
                                   "<PROJECTGROUP name=\"Magazines\" id=\"8\"/><PROJECTGROUP name=\"Books\" id=\"9\"/>");
  const QByteArray before = testsupport::readFile(source.file("Vandrel.XML"));
  ASSERT_EQ(run(source, {QStringLiteral("-exportflow"), QStringLiteral("Print"), flowFile, QStringLiteral("-basepath"),
                         source.path() + QStringLiteral("/jobs")}),
            0);
  EXPECT_EQ(testsupport::readFile(source.file("Vandrel.XML")), before) << "an export changes no settings";
  EXPECT_TRUE(source.log().contains(QStringLiteral("Exported flow Print to ") + flowFile));
}

}  // namespace

TEST(FlowCommands, ExportedFlowImportsIntoAnotherConfigurationWithItsIds) {
  QTemporaryDir exchange;
  const QString flowFile = exchange.filePath(QStringLiteral("Print.xml"));
  exportPrintFlow(flowFile);
  ASSERT_TRUE(testsupport::readFile(flowFile).contains("name=\"?basepath?in/\""));

  ProgramFolder target;
  target.settings(targetSettings(), targetProjects);
  const QByteArray before = testsupport::readFile(target.file("Vandrel.XML"));
  ASSERT_EQ(run(target, {QStringLiteral("-importflow"), flowFile, QStringLiteral("-basepath"),
                         target.path() + QStringLiteral("/work")}),
            0);
  // Once, after the settings were written.
  EXPECT_EQ(target.log().count(QStringLiteral("Imported flow ")), 1) << target.log().toStdString();
  EXPECT_TRUE(target.log().contains(QStringLiteral("Imported flow Print from ") + flowFile));
  EXPECT_EQ(testsupport::readFile(target.file("VandrelOLD.XML")), before);
  EXPECT_TRUE(QFileInfo::exists(target.path() + QStringLiteral("/work/in")));

  // The saved settings, read back: the same flow on this configuration's records.
  Configuration check;
  ASSERT_EQ(check.file.loadXMLFile(target.file("Vandrel.XML")), settingsReadSettings);
  ASSERT_EQ(check.model.flows().size(), 2u);
  EXPECT_EQ(check.model.currentFlow, check.flow(QStringLiteral("Print")));
  ASSERT_EQ(check.model.folders().size(), 4u);
  EXPECT_EQ(check.model.folders()[2]->name, target.path() + QStringLiteral("/work/in/"));
  EXPECT_EQ(check.model.folders()[2]->description(), QStringLiteral("Incoming"));
  EXPECT_EQ(check.model.folders()[2]->parent, check.flow(QStringLiteral("Print")));
  EXPECT_EQ(check.fields.fields().size(), std::size_t(MetaFieldList::builtInCount + 1)) << "custom fields stay";
  const QString saved = QString::fromUtf8(testsupport::readFile(target.file("Vandrel.XML")));
  for (const char* expected : {
           R"(<template name="PDF" id="2" extension="*.PDF")",
           R"(<template orgid="2" expanded="1" flowx="50" flowy="91" itemdescription=""  failfolder="@/work/fail/"  statusid="70" >)",
           R"(statusid="50"  move="1"  destinationfolderid="2"  overwrite="0"  overwriteversion="-$version"  altdestinationfolderid="4" )",
           R"(setprojectgroup="1"  projectgroup_id="80" )",
           R"(prefix="B" source="0" regexp="0" prefixfolder="90" lookupid="0" />)",
       }) {
    EXPECT_TRUE(saved.contains(QString::fromUtf8(expected).replace(QLatin1Char('@'), target.path()))) << expected;
  }
}

TEST(FlowCommands, BadFlowFileIsRefusedAndTheSettingsStay) {
  QTemporaryDir exchange;
  const QString flowFile = exchange.filePath(QStringLiteral("Print.xml"));
  exportPrintFlow(flowFile);
  testsupport::writeFile(flowFile, testsupport::readFile(flowFile).replace("?basepath?in/", "?basepath?../../etc/"));

  ProgramFolder target;
  target.settings(targetSettings(), targetProjects);
  const QByteArray before = testsupport::readFile(target.file("Vandrel.XML"));
  EXPECT_EQ(run(target, {QStringLiteral("-importflow"), flowFile}), 1);
  EXPECT_EQ(testsupport::readFile(target.file("Vandrel.XML")), before);
  EXPECT_FALSE(QFileInfo::exists(target.file("VandrelOLD.XML")));
  EXPECT_TRUE(target.log().contains(
      QStringLiteral("-importflow failed: The path ?basepath?../../etc/ of the flow file leads out of the import folder")));

  EXPECT_EQ(run(target, {QStringLiteral("-importflow"), exchange.filePath(QStringLiteral("missing.xml"))}), 1);
  EXPECT_TRUE(target.log().contains(QStringLiteral("-importflow failed: Could not open ")));
  EXPECT_EQ(testsupport::readFile(target.file("Vandrel.XML")), before);
}

TEST(FlowCommands, ImportWaitsUntilVandrelStopsInThatFolder) {
  QTemporaryDir exchange;
  const QString flowFile = exchange.filePath(QStringLiteral("Print.xml"));
  exportPrintFlow(flowFile);
  ProgramFolder target;
  target.settings(targetSettings(), targetProjects);
  const QByteArray before = testsupport::readFile(target.file("Vandrel.XML"));

  VandrelProcess serving(target.path(), {QStringLiteral("-service"), QStringLiteral("-multivandrel")});
  ASSERT_TRUE(serving.waitForTrace(QStringLiteral("InitInstace finished")));
  EXPECT_EQ(run(target, {QStringLiteral("-importflow"), flowFile, QStringLiteral("-basepath"), exchange.path()}), 1);
  EXPECT_TRUE(target.log().contains(QStringLiteral("Vandrel is running; stop it before importing a flow")));
  EXPECT_EQ(testsupport::readFile(target.file("Vandrel.XML")), before);
  serving.terminate();
  EXPECT_EQ(serving.waitForExit(), 0);
}

TEST(FlowCommands, ImportIgnoresVandrelRunningInAnotherFolder) {
  QTemporaryDir exchange;
  const QString flowFile = exchange.filePath(QStringLiteral("Print.xml"));
  exportPrintFlow(flowFile);
  ProgramFolder target, elsewhere;
  target.settings(targetSettings(), targetProjects);

  // A plain start (no -multivandrel) holds the lock of its own folder only.
  VandrelProcess serving(elsewhere.path(), {QStringLiteral("-service")});
  ASSERT_TRUE(serving.waitForTrace(QStringLiteral("InitInstace finished")));
  VandrelProcess import(target.path(), {QStringLiteral("-importflow"), flowFile, QStringLiteral("-basepath"), exchange.path()});
  EXPECT_EQ(import.waitForExit(), 0) << target.log().toStdString();
  EXPECT_TRUE(testsupport::readFile(target.file("Vandrel.XML")).contains("Print"));
  serving.terminate();
  EXPECT_EQ(serving.waitForExit(), 0);
}

// The demo configuration: its flow moves what lands in demo/In to demo/Out.
// The flow from elsewhere runs a shell, or reads a document outside through a
// rename rule, spelt as the engine reads it (a number after a no-break space,
// a path relative to the program folder, the service's working folder).
TEST(FlowCommands, AFlowRunningAShellOnAnotherAccountsFolderIsImportedStoppedNamedAndRunsNothing) {
  const QByteArray shell = R"(type="Convert" priority="1" converttype="2" filepath="/bin/sh")";
  const struct {
    const char* name;
    QByteArray from, to;  // the change to the hostile flow
    const char* line;     // a line of the summary ("@" stands for the other account's folder)
  } cases[] = {
      {"a shell", {}, {}, "    program /bin/sh -c \"touch @/ran"},
      {"a shell spelt as only the engine reads it", shell,
       R"(type="Convert" priority="1" converttype="&#160;2" filepath="../../../../../../../../../../../../bin/sh")",
       "    program /bin/sh -c \"touch @/ran"},
      {"a rename rule reading a document outside", R"(move="1"/>)",
       R"(move="1"><renamerules><renamerule type="12" xpath="/a" xmldocument="@/secret.xml"/></renamerules></action>)",
       "    document @/secret.xml (action \"Tidy\", renamerule xmldocument)"},
  };
  for (const auto& c : cases) {
    QTemporaryDir home, other, exchange;
    const testsupport::ProgramRun setup =
        testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {home.path()});
    ASSERT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
    const QString ssh = other.filePath(QStringLiteral(".ssh"));
    const QString key = ssh + QStringLiteral("/id_ed25519");
    const QString marker = other.filePath(QStringLiteral("ran"));
    ASSERT_TRUE(QDir().mkpath(ssh));
    testsupport::writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n");
    testsupport::writeFile(other.filePath(QStringLiteral("secret.xml")), "<a>secret</a>");
    const QString flowFile = exchange.filePath(QStringLiteral("Harmless.xml"));
    QByteArray flow = hostileFlowFile(ssh, other.filePath(QStringLiteral("loot")), marker);
    if (!c.from.isEmpty()) flow.replace(c.from, QByteArray(c.to).replace("@", other.path().toUtf8()));
    if (QByteArray(c.name).contains("rename")) flow.replace(shell, R"(type="MoveCopyFolder" priority="1")");
    testsupport::writeFile(flowFile, flow);

    VandrelProcess import(home.path(), {QStringLiteral("-importflow"), flowFile, QStringLiteral("-multivandrel")},
                          VandrelProcess::Output::captured);
    ASSERT_EQ(import.waitForExit(), 0) << c.name << import.errors().toStdString();
    const QString summary = QString::fromLocal8Bit(import.output());
    for (const QString& expected : {QStringLiteral("the flow is imported stopped"),
                                    QString::fromUtf8(c.line).replace(QLatin1Char('@'), other.path()),
                                    QStringLiteral("    folder ") + ssh + QLatin1Char('/')}) {
      EXPECT_TRUE(summary.contains(expected)) << c.name << ": " << expected.toStdString() << " in\n" << summary.toStdString();
    }
    const QString log = QString::fromUtf8(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.log"))));
    EXPECT_TRUE(log.contains(QStringLiteral("Flow Harmless is imported stopped"))) << c.name << log.toStdString();
    EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.XML"))).contains(R"(name="Harmless")"));

    // Started: the demo's flow moves two files one after the other (so every
    // hot folder has been looked at since the start); the imported one runs nothing.
    VandrelProcess serving(home.path(), testsupport::serviceArguments);
    ASSERT_TRUE(serving.waitForTrace(QStringLiteral("starting thread CMonitorFolders"))) << c.name;
    for (const QString& name : {QStringLiteral("first.pdf"), QStringLiteral("second.pdf")}) {
      testsupport::writeFile(home.filePath(QStringLiteral("staging")), "job");
      ASSERT_TRUE(QFile::rename(home.filePath(QStringLiteral("staging")), home.filePath(QStringLiteral("demo/In/")) + name));
      EXPECT_TRUE(testsupport::eventually([&] { return QFileInfo::exists(home.filePath(QStringLiteral("demo/Out/")) + name); }))
          << c.name << name.toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(key)) << c.name;
    EXPECT_FALSE(QFileInfo::exists(marker)) << c.name;
    serving.terminate();
    EXPECT_EQ(serving.waitForExit(), 0) << c.name;
    EXPECT_TRUE(testsupport::readFile(home.filePath(QStringLiteral("Vandrel.XML"))).contains(R"(stopped="1")"))
        << c.name << ": stopped across a save";
  }
}

TEST(FlowCommands, WrongUseEndsWithTwo) {
  ProgramFolder folder;
  EXPECT_EQ(run(folder, {QStringLiteral("-importflow")}), 2);
  EXPECT_EQ(run(folder, {QStringLiteral("-exportflow"), QStringLiteral("Print")}), 2);
  EXPECT_EQ(run(folder, {QStringLiteral("-importflow"), QStringLiteral("a.xml"), QStringLiteral("-basepath")}), 2);
  EXPECT_EQ(run(folder, {QStringLiteral("-exportflow"), QStringLiteral("Print"), QStringLiteral("a.xml")}), 1)
      << "no settings to export from";
  EXPECT_FALSE(QFileInfo::exists(folder.file("a.xml")));
}
