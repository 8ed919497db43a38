// The configuration check over broken configurations built in memory: the
// exact messages, the user-log lines, and what the check changes.
#include "app/Logs.h"
#include "model/CErrorCheck.h"
#include "model/ModelLookups.h"

#include "SampleFlow.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>

namespace {

// An action whose kind check needs InDesign.
class InDesignAction : public TestAction {
 public:
  InDesignAction() : TestAction(actionConvert, false) {}
  // Setting the flag is what brings on the font folder checks. The other cases never add this
  // action and accordingly expect no font messages.
  void check(CErrorCheck& check) override { check.indesignNeeded = true; }
};

// A working configuration: one flow with a source folder whose template
// moves its files to a target folder; every folder exists.
struct Setup {
  // The members below are initialised in the order of their declaration, and later ones use
  // earlier ones: base needs program, dir() needs base, and the node references point into sample.
  // Reordering them would read members that do not exist yet. Because of those references a copy
  // would still refer to the first object's sample, so a Setup is passed by reference.
  testsupport::ProgramFolder program;
  SampleFlow sample;
  CheckSettings settings;
  QString base = program.path() + QStringLiteral("/");
  FlowGroup& flow = sample.flow(QStringLiteral("Flow"));
  FolderNode& source = folder(QStringLiteral("in/"));
  FolderNode& target = folder(QStringLiteral("out/"));
  filenameTemplateType& definition = sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  templateType& node = sample.templateNode(source, definition, dir(QStringLiteral("fail/")));
  CErrorCheck::Hooks hooks;

  Setup() {
    Logs::instance().setSlowLogging(true);  // the log is read back line by line
    addFlowNode(flow, source);
    addFlowNode(flow, target);
    // The copy argument is false, so the only action moves the file to the target. That keeps the
    // baseline clear of the messages about a last action that copies.
    sample.action(node, actionMoveCopyFolder, false, &target);
    settings.defaultFailFolder = dir(QStringLiteral("defaultfail/"));
    settings.tempFolder = dir(QStringLiteral("temp/"));
    settings.currentTempFolder = dir(QStringLiteral("temp/now/"));
  }

  // Creates the folder and returns its full path, which is how the baseline gets folders that
  // exist. Cases that want a missing folder join base and the name themselves, or remove the
  // folder afterwards.
  QString dir(const QString& relative) {
    QDir().mkpath(base + relative);
    return base + relative;
  }
  FolderNode& folder(const QString& relative) { return sample.folder(dir(relative)); }
};

// The user-log lines without their time prefix.
QStringList userLogMessages(const QString& programFolder) {
  // Matches a start such as "12:34:56 07/08   3 : ", that is time, two pairs of digits, a padded
  // number and a colon. A line without this start is kept whole and then fails the comparison.
  static const QRegularExpression prefix(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d +\\d+ : "));
  QStringList lines;
  // The loop variable is a copy because remove() changes the string in place.
  for (QString line : testsupport::readLines(programFolder + QStringLiteral("/Vandrel.log"))) {
    lines << line.remove(prefix);
  }
  return lines;
}

struct Case {
  const char* name;
  // Applied to a fresh Setup before the check object is built, so it may change nodes, settings,
  // hooks and folders on disk.
  std::function<void(Setup&)> breakIt;
  // "$B" stands for the program folder with its final "/".
  QStringList expected;
  // The value Error() must return. It can be false while messages are expected, since a warning
  // gives a message but no error.
  bool isError;
};

// With the base "/tmp/x/", the text "$Bgone/" becomes "/tmp/x/gone/". No slash may follow $B in
// the table, because the base already ends with one.
QStringList expand(const QStringList& lines, const QString& base) {
  QStringList result;
  for (QString line : lines) result << line.replace(QStringLiteral("$B"), base);
  return result;
}

// The expected texts are compared as whole lists, so their order counts and an additional message
// fails the case. The first row proves that the baseline is silent, which means that the messages
// of the other rows come from their one change.
const Case cases[] = {
    {"nothing wrong", [](Setup&) {}, {}, false},
    {"no default fail folder", [](Setup& s) { s.settings.defaultFailFolder.clear(); },
     {"Please choose a default fail folder under Options->Fail"}, true},
    {"backup without folder", [](Setup& s) { s.settings.enableBackup = true; },
     {"Please disable backup (under options) or choose a backup folder"}, true},
    {"backup folder missing",
     [](Setup& s) {
       // A backup folder that is named but missing gives a warning, whereas the row above, with no
       // folder named, is an error.
       s.settings.enableBackup = true;
       s.settings.backupFolder = s.base + QStringLiteral("nobackup/");
     },
     {"Cannot access backup folder $Bnobackup/"}, false},
    {"template without actions",
     [](Setup& s) { delete takeChild(s.node, s.node.children().front()).release(); },
     {"You must add some actions. Template : PDF. Group : Flow."}, true},
    {"template without fail folder", [](Setup& s) { s.node.failfolder.clear(); },
     {"You must add a Fail Folder. Template : PDF. Group : Flow."}, true},
    {"fail folder missing", [](Setup& s) { s.node.failfolder = s.base + QStringLiteral("gone/"); },
     {"Fail folder does not exist $Bgone/. Template : PDF. Group : Flow.", "Missing Folder : $Bgone/"}, true},
    {"network fail folder is not tested", [](Setup& s) { s.node.failfolder = QStringLiteral("//server/fail/"); }, {},
     false},
    {"template without extension", [](Setup& s) { s.definition.settings.extension.clear(); },
     {"Please add extension to filename template. Template : PDF. Group : Flow."}, true},
    {"last action copies",
     [](Setup& s) { s.sample.action(s.node, actionMoveCopyFolder, true, &s.target); },
     {"Copy to folder or copy to Quorvane cannot be last action. Template : PDF. Group : Flow."}, true},
    {"last action copies and waits for a status",
     [](Setup& s) { s.sample.action(s.node, actionUploadQuorvane, true, nullptr, true); },
     {"Last action must be move or \"Folder->Clean up->Allow flow to leave files in Vandrel\" must be checked. "
      "Template : PDF. Group : Flow."},
     true},
    {"last copy passes in a folder that leaves its files",
     [](Setup& s) {
       // The copy is appended after the move and so becomes the last action, as in the row "last
       // action copies". The mirror value 3 on the source folder is what makes that message
       // disappear.
       s.sample.action(s.node, actionMoveCopyFolder, true, &s.target);
       s.source.settings.mirror = 3;
     },
     {}, false},
    {"last copy that waits passes with nomove",
     [](Setup& s) {
       // The same action alone gives an error in the row "last action copies and waits for a
       // status"; nomove on the source folder lifts it.
       s.sample.action(s.node, actionUploadQuorvane, true, nullptr, true);
       s.source.settings.nomove = true;
     },
     {}, false},
    {"reset status codes on a target folder", [](Setup& s) { s.target.settings.resetstoredstatuscodes = true; },
     {"Option reset statuscode only has effect for source folders. Action : $Bout/. Group : Flow."}, true},
    {"reset status codes without project code", [](Setup& s) { s.source.settings.resetstoredstatuscodespc = true; },
     {"Folder option \"Reset stored statuscodes\" is needs filename template to extract projectcode. "
      "Template : PDF. Group : Flow."},
     true},
    {"monitoring on a source folder",
     [](Setup& s) {
       // Both options are on, so two messages appear, the one for the target option first. They
       // are warnings because the check turns the option off itself instead of leaving the
       // conflict standing.
       s.source.settings.monitor = true;
       s.source.settings.monitortarget = true;
     },
     {"Monitor target option has been turned off because you have made the folder a source folder. Action : $Bin/. "
      "Group : Flow.",
      "Monitor folder option has been turned off because you have made the folder a source folder. Action : $Bin/. "
      "Group : Flow."},
     false},
    {"synchronize folder not fit",
     [](Setup& s) {
       // The target has no template, no mirror option and two download threads, so it breaks three
       // rules at once. Those three messages are reported against the source folder that lists it,
       // and the fourth against the target itself.
       s.target.settings.ftpdownloadthreads = 2;
       s.source.synchronizeFolders.push_back(&s.target);
     },
     {"All synchronize folders must be source folders, $Bout/ is not. Action : $Bin/. Group : Flow.",
      "All synchronize folders must have mirror option turned on (with normal setting), $Bout/ does not. "
      "Action : $Bin/. Group : Flow.",
      "All synchronize folders must have only 1 ftp download thread, $Bout/ does not. Action : $Bin/. Group : Flow.",
      "Folder is synchronize folder - should option for reading hidden and system files be turned on?. "
      "Action : $Bout/. Group : Flow."},
     true},
    {"mirror FTP folder",
     [](Setup& s) {
       s.source.settings.remote = s.source.settings.ftpServer = true;
       // The path has no leading slash, which matters twice, for mirror and for the two download
       // threads. The messages still name the folder $Bin/, while the next row, with "/in/" as its
       // FTP path, is reported under that path.
       s.source.settings.ftpfolder = QStringLiteral("upload/");
       s.source.settings.mirror = 3;
       s.source.settings.ftpdownloadthreads = 2;
     },
     {"Leave file and do not copy is not compatible with FTP folder. Action : $Bin/. Group : Flow.",
      "All mirror FTP folders must have path defined from root directory (that is first character in folder in "
      "folder properties dialog must be \\ or /). Action : $Bin/. Group : Flow.",
      "First character in folder must be \\ or / if you want to use multiple download threads. Action : $Bin/. "
      "Group : Flow."},
     true},
    {"FTP-only options",
     [](Setup& s) {
       // Set first but reported last: the messages come in the order in which the check reaches
       // the folders, source before target, and not in the order of these assignments.
       s.target.settings.macinfoconvert = 2;
       s.source.settings.remote = s.source.settings.ftpServer = true;
       s.source.settings.ftpfolder = QStringLiteral("/in/");
       s.source.settings.extractfonts = true;
       s.source.settings.enableactivation = true;
     },
     {"Extract fonts option is not compatible with ftp folder. Action : /in/. Group : Flow.",
      "Activation under folder->Activation is not compatible with ftp folder. Action : /in/. Group : Flow.",
      "Ethershare option is only available for ftp folders. Action : $Bout/. Group : Flow."},
     true},
    {"33 virtual actions",
     [](Setup& s) {
       // One more than the limit of 32, so this is the smallest number of links that is refused.
       for (int i = 0; i < 33; ++i) s.sample.link(s.source, s.target, s.flow, false);
     },
     {"A folder can only have 32 virtual actions $Bin/ . Action : $Bin/. Group : Flow."}, true},
    {"need file into a folder without templates",
     [](Setup& s) { s.sample.link(s.source, s.target, s.flow, true).name = QStringLiteral("link"); },
     {"When need file is on target folder must be also be a vandrel source folder. Action : link. Group : Flow."},
     true},
    {"unknown project group",
     [](Setup& s) {
       s.definition.settings.usesubgroup = s.definition.settings.pgcheck = true;
       // No project group with this number is added to the model, so the lookup finds nothing.
       s.definition.settings.subgroupid = 77;
     },
     {"The ProjectGroup in filename template is not valid. Template : PDF. Group : Flow."}, true},
    {"missing hot folder", [](Setup& s) { QDir(s.base + QStringLiteral("out/")).removeRecursively(); },
     {"Missing Folder : $Bout/"}, true},
    {"no temporary folder", [](Setup& s) { s.settings.tempFolder.clear(); },
     {"You must define a temporary folder"}, true},
    {"temporary folder missing", [](Setup& s) { s.settings.tempFolder = s.base + QStringLiteral("notemp/"); },
     {"Missing Folder : $Bnotemp/"}, true},
    {"InDesign without fonts folders",
     [](Setup& s) { addFlowNode(s.node, std::make_unique<InDesignAction>()); },
     {"Please choose a fonts folder for InDesign under Options->Edit",
      "Cannot find indesign/adobe common files font folder"},
     true},
    {"mail fetch into a folder without templates",
     [](Setup& s) {
       // The hook answers for the target alone, compared by address. It captures the Setup by
       // reference, which works because the Setup lives until the test that runs the check ends.
       s.hooks.checkMailFetch = [&s](FolderNode& folder, CErrorCheck&) { return &folder == &s.target; };
     },
     {"You must add a filename template to this folder to enable mail fetch. Action : $Bout/. Group : Flow."}, true},
    {"errors in a stopped flow do not count",
     [](Setup& s) {
       // The same message makes the result an error in the row "template without fail folder".
       // Stopping the flow keeps the message but takes it out of the result.
       s.flow.stopped = true;
       s.node.failfolder.clear();
     },
     {"You must add a Fail Folder. Template : PDF. Group : Flow."}, false},
    {"a folder in two flows is checked once",
     [](Setup& s) {
       // The source now hangs in both flows. One message is expected, under the name of the first
       // flow.
       FlowGroup& second = s.sample.flow(QStringLiteral("Second"));
       addFlowNode(second, s.source);
       s.node.failfolder.clear();
     },
     {"You must add a Fail Folder. Template : PDF. Group : Flow."}, true},
};

class ConfigurationCheckCases : public testing::TestWithParam<Case> {};

// Checks each table row three ways: the return value, the message list, and the user log, which
// must hold the same texts in the same order. The current directory must also be unchanged after
// the check has probed the folders.
TEST_P(ConfigurationCheckCases, GivesExactlyTheMessagesAndUserLogLines) {
  const Case& c = GetParam();
  Setup setup;
  c.breakIt(setup);
  const QString currentBefore = QDir::currentPath();
  // Built after breakIt() has run, so the settings and hooks passed in already carry the change.
  CErrorCheck check(setup.sample.model, setup.settings, setup.hooks);

  EXPECT_EQ(check.Error(true), c.isError);

  const QStringList expected = expand(c.expected, setup.base);
  QStringList texts;
  for (const CheckMessage& message : check.messages()) texts << message.text;
  EXPECT_EQ(texts, expected);
  // No window: every message is a line of the user log.
  EXPECT_EQ(userLogMessages(setup.program.path()), expected);
  EXPECT_EQ(QDir::currentPath(), currentBefore);
}

INSTANTIATE_TEST_SUITE_P(, ConfigurationCheckCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts letters, digits and underscores in a case name, so
                           // "FTP-only options" becomes "FTP_only_options". Two rows whose names
                           // differ just in punctuation would collide.
                           QString name = QString::fromLatin1(info.param.name);
                           name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                           return name.toStdString();
                         });

// The check is not read-only: it corrects settings in the model it is given. The monitor option
// goes off on the source folder, upload threads drop from 4 to 1, and download threads from 3 to
// 0.
TEST(ConfigurationCheck, ChangesOptionsThatCannotWorkTogether) {
  Setup setup;
  setup.source.settings.monitor = true;
  setup.target.settings.mirror = 1;
  setup.target.settings.maxuploadthreads = 4;
  setup.target.settings.ftpdownloadthreads = 3;  // no FTP server settings
  CErrorCheck check(setup.sample.model, setup.settings);
  check.Error(false);
  EXPECT_FALSE(setup.source.settings.monitor);
  // Stays true although the option that caused it has just been switched off.
  EXPECT_TRUE(check.monitoringUsed);
  EXPECT_EQ(setup.target.settings.maxuploadthreads, 1);
  EXPECT_EQ(setup.target.settings.ftpdownloadthreads, 0);
}

TEST(ConfigurationCheck, MissingFoldersAreWarningsInDeveloperDebugMode) {
  Setup setup;
  // With this flag a missing hot folder is reported as a warning. The table row "missing hot
  // folder" removes the same folder without the flag and expects an error.
  setup.settings.superdebug = true;
  QDir(setup.base + QStringLiteral("out/")).removeRecursively();
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_FALSE(check.Error(false));
  ASSERT_EQ(check.messages().size(), 1u);
  EXPECT_FALSE(check.messages().front().isError);
  // The folder is still listed as missing, even though it no longer counts as an error.
  EXPECT_EQ(check.missingFolders(), QStringList{setup.base + QStringLiteral("out/")});
}

TEST(ConfigurationCheck, MarksTheNodesAndTheFlow) {
  Setup setup;
  setup.node.failfolder.clear();
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_TRUE(check.Error(false));
  EXPECT_TRUE(setup.node.errorMark);
  EXPECT_TRUE(setup.flow.hasError);
  EXPECT_EQ(check.messages().front().node, &setup.node);

  // Restores the fail folder through dir(), which also makes sure it exists. recheckNode() on the
  // same check object must then return false, drop the old message and clear the mark on the flow,
  // without another full run.
  setup.node.failfolder = setup.dir(QStringLiteral("fail/"));
  EXPECT_FALSE(check.recheckNode(setup.node));
  EXPECT_TRUE(check.messages().empty());
  EXPECT_FALSE(setup.flow.errorMark);
}

TEST(ConfigurationCheck, RenewsAGoneTemporarySubFolder) {
  Setup setup;
  int renewed = 0;
  // The parent folder temp/ exists and just the subfolder is gone. That calls for renewal through
  // the callback and is not an error.
  setup.settings.currentTempFolder = setup.base + QStringLiteral("temp/gone/");
  // Counts the calls and creates nothing, so the result shows that the check asks exactly once and
  // passes even when the folder is still absent.
  setup.settings.renewTempSubFolder = [&] { ++renewed; };
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_FALSE(check.Error(false));
  EXPECT_EQ(renewed, 1);
}

}  // namespace
