// The process watchdog's attributes and the dialog monitor's element of
// Vandrel.XML: read into their settings, written back byte for byte when
// unchanged, and in the place they were read when edited.
#include "actions/ActionFactory.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/settings/MonitoredProcesses.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Holds a settings file with everything it works on, in the empty configuration. Each test makes
// its own, so no draft or document carries over, and the bytes of the empty document are the base
// for the expected texts.
struct WatchSettings {
  testsupport::ProgramFolder folder;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  // Members are built in declaration order and destroyed in reverse, so the folder, model, fields
  // and writer must stand above this line, which uses them.
  SettingsFile file{model, fields, writer, folder.path(), folder.path(), folder.file(QStringLiteral("Vandrel.ini"))};

  WatchSettings() {
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
    // Taken after the built-in fields and the action reader are in place, so the base text comes
    // from the same set-up that the tests load into.
    empty = file.documentBytes();
  }
  // The document of the empty configuration it starts with, `root` at the end of the root element's attributes.
  QByteArray document(const QByteArray& root) const {
    QByteArray text = empty;
    // The search starts at the root element, so the first match from there ends its start tag and
    // earlier lines can't match. The inserted text must bring its own leading blank.
    return text.insert(text.indexOf(">\n", text.indexOf("<vandrel ")), root);
  }
  QByteArray empty;
};

const QByteArray watchdog = " enablemonitorexternalprocesses=\"1\" nummonitorexternalprocesses=\"2\" "
                            "monitorexternalprocess0=\"/opt/Server/bin/Render Server -port 9 &quot;a b&quot;\" "
                            "monitorexternalprocess1=\"C:\\Tools\\Helper.EXE\"";

TEST(MonitoredProcesses, AreReadFromTheRootAndWrittenBackUnchangedOrInTheirPlace) {
  WatchSettings s;
  const QByteArray text = s.document(watchdog);
  ASSERT_EQ(s.file.loadXMLData(text), settingsReadSettings);
  EXPECT_EQ(s.file.documentBytes(), text);
  monitoredProcessesStruct processes = monitoredProcessesStruct::of(s.file.draft().kept);
  EXPECT_TRUE(processes.enabled);
  ASSERT_EQ(processes.commandLines.size(), 2);
  EXPECT_EQ(processes.commandLines[0], QStringLiteral("/opt/Server/bin/Render Server -port 9 \"a b\""));
  // Writing equal settings back must not disturb the attributes: order and escaping stay as
  // loaded. The values go into the draft's kept attributes, and the test commits before it looks
  // at the document.
  processes.writeInto(s.file.draft().kept);
  s.file.commitSettings();
  EXPECT_EQ(s.file.documentBytes(), text) << "the same settings leave the attributes as read";

  processes.enabled = false;
  processes.commandLines.removeFirst();
  processes.writeInto(s.file.draft().kept);
  s.file.commitSettings();
  // Off is written by leaving the enable attribute out, not as 0. With the first line removed, the
  // second moves from number 1 to 0 and the count drops to 1.
  EXPECT_EQ(s.file.documentBytes(),
            s.document(" nummonitorexternalprocesses=\"1\" monitorexternalprocess0=\"C:\\Tools\\Helper.EXE\""));
}

TEST(MonitoredProcesses, ACountBeyondTheLinesReadsEmptyLinesAndAHugeOneIsCapped) {
  // The count asks for three lines but the attributes hold just number 1, so 0 and 2 read as empty
  // and the given line keeps its index.
  std::vector<RootSettings::Kept> kept{{{}, {QStringLiteral("nummonitorexternalprocesses"), QStringLiteral("3")}},
                                       {{}, {QStringLiteral("monitorexternalprocess1"), QStringLiteral("/bin/b")}}};
  EXPECT_EQ(monitoredProcessesStruct::of(kept).commandLines, (QStringList{{}, QStringLiteral("/bin/b"), {}}));
  kept.front().attribute.value = QStringLiteral("2000000000");
  // The list stops at the limit, so a count of 2000000000 can't demand that many lines.
  EXPECT_EQ(monitoredProcessesStruct::of(kept).commandLines.size(), monitoredProcessesStruct::maxCommandLines);
}

TEST(MonitoredProcesses, TheProgramIsRecognisedByItsFileNameAndStartedWithItsArguments) {
  struct Case {
    const char* commandLine;
    const char* name;
    const char* path;
    QStringList arguments;
  };
  // A program whose folder has a blank, found on disk.
  testsupport::ProgramFolder folder;
  // Without quotes the path could also end at the blank after "My"; the file is created so that
  // the longer reading can be found on disk.
  const QString withBlank = folder.file(QStringLiteral("My Tools/Helper Tool"));
  testsupport::writeFile(withBlank, "x");
  // Case holds bare pointers, so both byte arrays must be named variables that outlive the table;
  // the data of a temporary would be gone by the time the loop reads it.
  const QByteArray onDisk = withBlank.toUtf8();
  const QByteArray onDiskLine = onDisk + " -v \"two words\"";
  // Quotes group words and are removed, and a run of blanks separates once. An empty pair of
  // quotes still counts as an argument, so the fifth line gives an empty string and "x".
  const Case cases[] = {
      {"/usr/bin/server --config /etc/server.conf", "server", "/usr/bin/server", {"--config", "/etc/server.conf"}},
      {"\"/opt/My Tools/helper\" -x", "helper", "/opt/My Tools/helper", {"-x"}},
      {onDiskLine.constData(), "Helper Tool", onDisk.constData(), {"-v", "two words"}},
      {"C:\\Tools\\Helper.EXE /q", "Helper.EXE", "C:\\Tools\\Helper.EXE", {"/q"}},
      {"/usr/bin/tool  \"\" x", "tool", "/usr/bin/tool", {"", "x"}},
      {"plain", "plain", "plain", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.commandLine);
    const QString line = QString::fromUtf8(c.commandLine);
    EXPECT_EQ(getProgramName(line, false), QString::fromUtf8(c.name));
    EXPECT_EQ(getProgramName(line, true), QString::fromUtf8(c.path));
    EXPECT_EQ(splitCommandLine(line), QStringList{QString::fromUtf8(c.path)} + c.arguments);
  }
}

}  // namespace

namespace {

// The form this program writes.
const QByteArray monitorElement =
    "<monitordialogs waitclick=\"100\" enable=\"1\">\n"
    "<dialog name=\"Warning\" class=\"#32770\" defaultbutton=\"OK\"/>\n"
    "<dialogtext all=\"0\" text=\"save changes\" commandline=\"/usr/bin/logger &quot;saved&quot;\">\n"
    "<control text=\"Yes\"/>\n"
    "</dialogtext>\n"
    "<dialogtext all=\"1\" text=\"done\" commandline=\"\">\n"
    "</dialogtext>\n"
    "</monitordialogs>\n";

QByteArray withMonitorElement(const WatchSettings& s, const QByteArray& element) {
  QByteArray text = s.empty;
  // Puts the element in the place of the empty one. Were the base text to hold no such line, it
  // would come back unchanged and the tests would load a document without the given settings.
  return text.replace("<monitordialogs/>\n", element);
}

TEST(MonitorDialogsSettings, AreReadAndWrittenBackUnchangedOrInTheirOwnFormat) {
  WatchSettings s;
  const QByteArray text = withMonitorElement(s, monitorElement);
  ASSERT_EQ(s.file.loadXMLData(text), settingsReadSettings);
  monitorDialogsType settings = s.file.monitorDialogs();
  EXPECT_TRUE(settings.enable);
  EXPECT_EQ(settings.waitClick, 100) << "a value read is used unchanged";
  ASSERT_EQ(settings.dialogs.size(), 1u);
  // The record's order is class, name, button, while the element is written name first.
  EXPECT_EQ(settings.dialogs[0], (MonitorDialogBox{"#32770", "Warning", "OK"}));
  ASSERT_EQ(settings.texts.size(), 2u);
  EXPECT_EQ(settings.texts[0], (MonitorDialogText{"save changes", "/usr/bin/logger \"saved\"", false, {"Yes"}}));
  EXPECT_TRUE(settings.texts[1].all);
  EXPECT_EQ(s.file.documentBytes(), text);

  settings.texts.pop_back();
  // No commitSettings call follows: the new settings show in the document at once, and the
  // remaining records keep their order and format.
  s.file.setMonitorDialogs(settings);
  EXPECT_EQ(s.file.documentBytes(),
            withMonitorElement(s, "<monitordialogs waitclick=\"100\" enable=\"1\">\n"
                                  "<dialog name=\"Warning\" class=\"#32770\" defaultbutton=\"OK\"/>\n"
                                  "<dialogtext all=\"0\" text=\"save changes\" commandline=\"/usr/bin/logger "
                                  "&quot;saved&quot;\">\n<control text=\"Yes\"/>\n</dialogtext>\n"
                                  "</monitordialogs>\n"));
}

TEST(MonitorDialogsSettings, AnotherReadReplacesAndAnOlderElementStaysAsItWas) {
  WatchSettings s;
  // An element of another writer: "enabled" is no attribute of ours, the missing wait reads 0;
  // the control before any text and the empty one add nothing.
  const QByteArray older = "<monitordialogs enabled=\"1\">\n<control text=\"Orphan\"/>\n<dialog name=\"A\" class=\"B\"/>\n"
                           "<dialogtext text=\"t\">\n<control text=\"\"/>\n<control text=\"C\"/>\n</dialogtext>\n"
                           "</monitordialogs>\n";
  const QByteArray text = withMonitorElement(s, older);
  ASSERT_EQ(s.file.loadXMLData(text), settingsReadSettings);
  ASSERT_EQ(s.file.loadXMLData(text), settingsReadSettings);
  const monitorDialogsType settings = s.file.monitorDialogs();
  EXPECT_EQ(settings.dialogs.size(), 1u) << "a second read does not double the records";
  ASSERT_EQ(settings.texts.size(), 1u);
  EXPECT_EQ(settings.texts[0].controls, QStringList{QStringLiteral("C")});
  EXPECT_FALSE(settings.enable);
  EXPECT_EQ(settings.waitClick, 0);
  // Without a call to setMonitorDialogs the element keeps its own form, including the parts that
  // reading ignored.
  EXPECT_EQ(s.file.documentBytes(), text);
}

}  // namespace
