// The configuration check of every action kind: settings files with
// deliberate mistakes give exactly the system's messages, in order; the
// check resolves indexes, decides the copy flag and loads style sheets.
#include "ActionTestSupport.h"
#include "CheckCases.h"
#include "actions/StyleSheet.h"

#include "actions/ActionFactory.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "model/xml/SchemaCollection.h"
#include "support/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using actiontest::CheckCase;

// Loads the cases into a fresh model and runs the check on it. One object may run the check
// several times, and what a run changes in the model stays for the next, which some tests rely on.
struct Checked {
  explicit Checked(const std::vector<const CheckCase*>& cases, const QByteArray& root = {}) {
    // The built-in fields and the action reader are put in place before the load, since the
    // settings file is parsed in that call. The result is kept in `loaded` rather than tested
    // here, as an ASSERT cannot be used in a constructor.
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
    loaded = file.loadXMLData(actiontest::checkSettingsFile(home(), cases, root));
  }
  QString home() const { return program.path(); }
  // The lines reported for actions, with the program folder as HOME.
  QStringList run(CheckSettings settings = {}) {
    // Both folders are overwritten in the caller's settings, so a test cannot choose its own
    // values for these two.
    settings.defaultFailFolder = home();
    settings.tempFolder = home();
    CErrorCheck check(model, settings);
    check.setLogLines(false);
    check.Error(false);
    QStringList lines;
    for (const CheckMessage& message : check.messages()) {
      // Messages without a node or for nodes of other types are dropped, so a test sees only what
      // its actions cause. The program folder differs from run to run, and replacing it with HOME
      // lets the expected texts be constant.
      if (message.node && message.node->type == nodeTypeAction) lines << QString(message.text).replace(home(), "HOME");
    }
    return lines;
  }
  std::vector<ActionNodeBase*> actionsOf(int caseNumber) {
    // Cases count from 1, and the folder of case 1 is at index 3 of the model. The cast below is
    // unchecked: the folder's first child has to be the template that holds the actions.
    const FolderNode& folder = *model.folders().at(std::size_t(caseNumber + 2));
    return static_cast<const templateType*>(folder.children().at(0))->actions();
  }

  // Members are built in this order, and `file` takes the model, the fields, the writer and the
  // program path, so it has to stay below them.
  testsupport::ProgramFolder program;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file{model, fields, writer, program.path(), program.path()};
  int loaded = 0;
};

class ActionCheckTable : public ::testing::TestWithParam<CheckCase> {};

// One load per case, so the messages of one case cannot mix with another's. Comparing whole lists
// pins the number of messages and their order as well as their text.
TEST_P(ActionCheckTable, ReportsExactlyTheSystemsMessages) {
  const CheckCase& c = GetParam();
  Checked s({&c});
  ASSERT_EQ(s.loaded, settingsReadSettings);
  QStringList expected;
  // The case holds each line without its ending: "X" in flow "Options" is expected as "X. Group :
  // Options."
  for (const QString& line : c.lines) expected << line + QStringLiteral(". Group : ") + QLatin1String(c.flow) + u'.';
  EXPECT_EQ(s.run(), expected) << c.flow;
}

// The flow becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(EveryKind, ActionCheckTable, ::testing::ValuesIn(actiontest::checkCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.flow); });

// Gives null when no case has that flow, so the caller asserts on the result before using it.
const CheckCase* findCase(const char* flow) {
  for (const CheckCase& c : actiontest::checkCases()) {
    if (qstrcmp(c.flow, flow) == 0) return &c;
  }
  return nullptr;
}

// Three actions meet options that the table's cases leave at their defaults: the move answers for
// the first three lines, the InDesign import for the next two and the version comparison for the
// last.
TEST(ActionCheck, GlobalOptionsChangeWhatIsReported) {
  const CheckCase c{"Options", actiontest::projectCode + " canoverlap=\"0\"", "",
                    "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" waitstatusid=\"5\" "
                    "waitactivate=\"1\" waitactivateselect=\"0\"/>"
                    "<action type=\"Import\" importtype=\"3\" destinationfolderid=\"1\" notificationfolderid=\"2\" "
                    "enablesmsnotification=\"1\"/>"
                    "<action type=\"Convert\" converttype=\"14\" destinationfolderid=\"1\"/>",
                    {}};
  Checked s({&c});
  CheckSettings settings;
  settings.itemCodeUnique = true;
  settings.smsAccountSet = true;
  // Lies under the program folder, so the message shows it as HOME/activation/.
  settings.indesignActivationFolder = s.home() + QStringLiteral("/activation/");
  settings.ghostscriptInstalled = false;
  const QStringList lines = s.run(settings);
  const QStringList expected{
      "The wait statuscode is not valid. Action : Move to folder. Group : Options.",
      "If \"Activate files with same itemcode\" is used itemcode unique option under options->XML must be turned off. "
      "Action : Move to folder. Group : Options.",
      "Move action must be the last action in action list. Action : Move to folder. Group : Options.",
      "Itemcode unique option in options->xml must be turned off. Action : Import - InDesign Document. Group : Options.",
      "Indesign action folder HOME/activation/ (options->edit) must be a source folder in Vandrel implement changes from "
      "Quorvane. Action : Import - InDesign Document. Group : Options.",
      "Convert - Compare earlier version requires ghostscript is installed. Action : Convert - Compare earlier version. "
      "Group : Options."};
  // Equal counts plus a search for each expected line: the order is not pinned here, unlike in the
  // table test.
  EXPECT_EQ(lines.size(), expected.size()) << lines.join(u'\n').toStdString();
  for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString();
}

// Builds everything the three actions refer to, then follows two runs of the check: the first
// reports one warning, the second nothing, and the resolved values are read from the actions
// afterwards.
TEST(ActionCheck, MendedFilesCheckCleanAndResolveTheirSettings) {
  const CheckCase c{"Mended", "extension=\"*.XML\" pcfrom=\"1\" pcto=\"3\" nopccheck=\"0\" pnall=\"1\"", "mirror=\"3\"",
                    "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" setstatus=\"1\" statusid=\"3\"/>"
                    "<action type=\"Convert\" converttype=\"0\" quality=\"85\" destinationfolderid=\"1\"/>"
                    "<action type=\"XML2Quorvane\" setprojectgroup=\"1\" projectgroup_id=\"7\" setstatus=\"0\" setpc=\"1\" "
                    "storeids=\"6\" "
                    "option1=\"0\" stylesheettype=\"2\" stylesheetfile=\"HOME/style.xsl\"/>",
                    {}};
  Checked s({&c});
  // Written after the load but before the first run: the check is what opens the style sheet, and
  // the folder exists only once `s` does.
  testsupport::writeFile(s.home() + QStringLiteral("/style.xsl"),
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:template match=\"/\"><out/></xsl:template></xsl:stylesheet>");
  auto code = std::make_unique<statusCodeType>();
  // The same id as `statusid` in the move action; group 7 below answers `projectgroup_id` of the
  // XML action in the same way.
  code->id = 3;
  code->name = QStringLiteral("Approved");
  s.model.statusCodes.push_back(std::move(code));
  auto group = std::make_unique<serverFolderType>();
  group->id = 7;
  s.model.projectGroups.push_back(std::move(group));
  const actiontest::XmlDocument schema(QStringLiteral("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>"));
  s.model.schemas.add(schema.root());
  // Only a warning is left, and the same check mends it.
  EXPECT_EQ(s.run(), QStringList("1 properties are set to store on Meta Data tab Store Itemcode option on Store "
                                 "Itemcode tab should also be checked. Action : XML to Quorvane. Group : Mended."));
  // Run on the same model on purpose: the first run switched the item code option on, so the cause
  // of the warning is gone.
  EXPECT_TRUE(s.run().isEmpty());
  const auto list = s.actionsOf(1);
  ASSERT_EQ(list.size(), 3u);
  // A move before other actions is fine in a folder that leaves its files.
  EXPECT_FALSE(list[0]->copies());
  // The position in the model's list, not the id: status 3 is the only one there, so it resolves
  // to 0.
  EXPECT_EQ(list[0]->statusIndex, 0);
  // Not the last action, or the last one in a folder that leaves its files: a copy.
  EXPECT_TRUE(list[1]->copies());
  EXPECT_TRUE(list[2]->copies());
  // The unchecked cast relies on the XML action being third in the case above.
  const auto& xml = static_cast<const actions::AXMLQuorvane&>(*list[2]);
  EXPECT_EQ(xml.projectGroupIndex, 0);
  EXPECT_TRUE(xml.options[actions::AXMLQuorvane::storeItemCode]);  // store ids switch it on
  ASSERT_NE(xml.styleSheet, nullptr);
  EXPECT_NE(xml.styleSheet->sheet(), nullptr);
}

// The same single action, last by being alone, is loaded once under each folder setting: it moves
// with mirror 0 and copies with mirror 3.
TEST(ActionCheck, TheLastActionMovesUnlessTheFolderLeavesItsFiles) {
  for (const char* mirror : {"0", "3"}) {
    const QByteArray folder = QByteArray("mirror=\"") + mirror + "\"";
    const CheckCase c{"Last", actiontest::noProjectCode, folder,
                      "<action type=\"Convert\" converttype=\"0\" destinationfolderid=\"1\"/>", {}};
    Checked s({&c});
    // The messages do not matter here; the run is needed because the check decides the copy flag.
    s.run();
    EXPECT_EQ(s.actionsOf(1).at(0)->copies(), qstrcmp(mirror, "3") == 0) << mirror;
  }
}

// Reuses the table's style sheet case but puts a file of its own where that case looks for it. The
// sheet is well formed, so the refusal comes from its references, not from broken XML.
TEST(ActionCheck, AStyleSheetThatReachesOutsideIsRefused) {
  const CheckCase* base = findCase("Stylesheet");
  ASSERT_NE(base, nullptr);
  Checked s({base});
  // An external entity and a network include: neither is followed.
  testsupport::writeFile(s.home() + QStringLiteral("/style.xsl"),
                         "<?xml version=\"1.0\"?>\n<!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>\n"
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:include href=\"http://127.0.0.1:9/other.xsl\"/>"
                         "<xsl:template match=\"/\"><out>&e;</out></xsl:template></xsl:stylesheet>");
  // Whole lists are compared, so the refusal has to be the only message.
  EXPECT_EQ(s.run(), QStringList("Could not create XSL Processor. Action : XML to Quorvane. Group : Stylesheet."));
}

// The move names a notification folder and file name but does not switch on the SMS notification,
// as the import in the options test does; the check has to stay silent.
TEST(ActionCheck, ANotificationWithoutFolderOrSmsReportsNothing) {
  const CheckCase c{"Quiet", actiontest::noProjectCode, "",
                    "<action type=\"MoveCopyFolder\" move=\"1\" destinationfolderid=\"1\" notificationfolderid=\"2\" "
                    "notificationfilename=\"$filename.done\"/>",
                    {}};
  Checked s({&c});
  EXPECT_TRUE(s.run().isEmpty());
}

}  // namespace
