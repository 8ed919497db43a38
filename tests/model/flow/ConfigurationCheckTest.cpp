// The configuration check over broken configurations built in memory: the
// exact messages, the user-log lines, and what the check changes.
#include "app/Logs.h"
#include "model/flow/CErrorCheck.h"
#include "model/flow/ModelLookups.h"

#include "model/SampleFlow.h"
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
  // Adds no message itself. It raises a flag on the check it is given, so the two font messages
  // that the InDesign case expects have to come from the check after this call.
  void check(CErrorCheck& check) override { check.indesignNeeded = true; }
};

// A working configuration: one flow with a source folder whose template
// moves its files to a target folder; every folder exists.
struct CheckSetup {
  // Members are initialised in the order they are declared, and later ones use earlier ones: base
  // needs program, the folders need base and sample, node needs source and definition. Moving a
  // line up can make an initialiser read a member that does not exist yet.
  testsupport::ProgramFolder program;
  SampleFlow sample;
  CheckSettings settings;
  // Ends with "/", so relative paths are appended without a separator. The same string replaces
  // "$B" in the expected lines.
  QString base = program.path() + QStringLiteral("/");
  FlowGroup& flow = sample.flow(QStringLiteral("Flow"));
  // Calls the member functions below while the object is still being built. That works because
  // folder() and dir() touch just sample and base, which are declared above.
  FolderNode& source = folder(QStringLiteral("in/"));
  FolderNode& target = folder(QStringLiteral("out/"));
  filenameTemplateType& definition = sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  templateType& node = sample.templateNode(source, definition, dir(QStringLiteral("fail/")));
  // Empty unless a case fills it. The test passes it to the check after the case has run, so a
  // case may set a hook here.
  CErrorCheck::Hooks hooks;

  CheckSetup() {
    Logs::instance().setSlowLogging(true);  // the log is read back line by line
    // Both folders go into the same flow, source first. The cases with messages for both folders,
    // such as the FTP-only options, list those of the source before those of the target.
    addFlowNode(flow, source);
    addFlowNode(flow, target);
    // A move, not a copy, and it is the template's last action. With a copy in its place the setup
    // would no longer be free of messages, as the "last action copies" case shows.
    sample.action(node, actionMoveCopyFolder, false, &target);
    // dir() creates each of these folders on disk. A case that wants one missing must therefore
    // point the setting at a path never given to dir(), or remove the folder again.
    settings.defaultFailFolder = dir(QStringLiteral("defaultfail/"));
    settings.tempFolder = dir(QStringLiteral("temp/"));
    settings.currentTempFolder = dir(QStringLiteral("temp/now/"));
  }

  // mkpath creates missing parent folders too and succeeds when the folder is already there, so
  // the same path may be asked for twice. The returned path keeps the final "/" of its argument.
  QString dir(const QString& relative) {
    QDir().mkpath(base + relative);
    return base + relative;
  }
  FolderNode& folder(const QString& relative) { return sample.folder(dir(relative)); }
  // The template's only action becomes one of the given form (a copying
  // action added beside the move would be placed before it).
  void replaceAction(int kind, bool copies, FolderNode* destination, bool waits) {
    // The template must have a child here, since front() on an empty list is undefined. takeChild
    // hands over ownership and reset() destroys the old action at once, so the new one becomes the
    // only action and thus the last.
    takeChild(node, node.children().front()).reset();
    sample.action(node, kind, copies, destination, waits);
  }
};

// The user-log lines without their time prefix.
QStringList userLogMessages(const QString& programFolder) {
  // Matches from the line start up to and including " : ", so "10:20:30 04/05   7 : Missing Folder
  // : x" becomes "Missing Folder : x". The anchor keeps a later " : " in the message untouched. A
  // line with another prefix stays whole and fails the comparison.
  static const QRegularExpression prefix(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\d\\d/\\d\\d +\\d+ : "));
  QStringList lines;
  // Each line is taken by value because remove() edits the string in place.
  for (QString line : testsupport::readLines(programFolder + QStringLiteral("/Vandrel.log"))) {
    lines << line.remove(prefix);
  }
  return lines;
}

// One way to break the working setup, with everything the check should then report. The messages
// and the result are kept apart because a message may be a mere warning: several cases expect
// lines and still isError false.
struct Case {
  const char* name;
  // Receives a setup made for this case alone, so it may delete folders or replace nodes without
  // affecting other cases.
  std::function<void(CheckSetup&)> breakIt;
  // "$B" stands for the program folder with its final "/".
  QStringList expected;
  bool isError;
};

// gtest finds this function through the namespace of Case and prints the name in failure reports.
// Without it the report would show the raw bytes of the object.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Lines as std::string: readable in failure reports.
std::vector<std::string> expand(const QStringList& lines, const QString& base) {
  std::vector<std::string> result;
  // The copy is needed since replace() changes the string itself. With the base "/tmp/p/" the line
  // "Missing Folder : $Bout/" becomes "Missing Folder : /tmp/p/out/".
  for (QString line : lines) result.push_back(line.replace(QStringLiteral("$B"), base).toStdString());
  return result;
}

// Counterpart of expand() for lines the check really produced. They hold full paths already, so
// nothing is replaced.
std::vector<std::string> standard(const QStringList& lines) {
  std::vector<std::string> result;
  for (const QString& line : lines) result.push_back(line.toStdString());
  return result;
}

// The first entry leaves the setup alone and expects silence, which proves that the messages in
// the other entries come from their own change. Expected lines must stand in the order in which
// the check gives them.
const Case cases[] = {
    {"nothing wrong", [](CheckSetup&) {}, {}, false},
    {"no default fail folder", [](CheckSetup& s) { s.settings.defaultFailFolder.clear(); },
     {"Please choose a default fail folder under Options->Fail"}, true},
    {"backup without folder", [](CheckSetup& s) { s.settings.enableBackup = true; },
     {"Please disable backup (under options) or choose a backup folder"}, true},
    {"backup folder missing",
     [](CheckSetup& s) {
       // nobackup/ is never created. The name is set but the folder is absent, which gives a
       // warning, whereas the entry above has no name at all and gives an error.
       s.settings.enableBackup = true;
       s.settings.backupFolder = s.base + QStringLiteral("nobackup/");
     },
     {"Cannot access backup folder $Bnobackup/"}, false},
    {"template without actions",
     [](CheckSetup& s) { takeChild(s.node, s.node.children().front()).reset(); },
     {"You must add some actions. Template : PDF. Group : Flow."}, true},
    {"template without fail folder", [](CheckSetup& s) { s.node.failfolder.clear(); },
     {"You must add a Fail Folder. Template : PDF. Group : Flow."}, true},
    {"fail folder missing", [](CheckSetup& s) { s.node.failfolder = s.base + QStringLiteral("gone/"); },
     {"Fail folder does not exist $Bgone/. Template : PDF. Group : Flow.", "Missing Folder : $Bgone/"}, true},
    {"network fail folder is not tested", [](CheckSetup& s) { s.node.failfolder = QStringLiteral("//server/fail/"); }, {},
     false},
    {"template without extension", [](CheckSetup& s) { s.definition.settings.extension.clear(); },
     {"Please add extension to filename template. Template : PDF. Group : Flow."}, true},
    {"template pattern that can match no name", [](CheckSetup& s) { s.definition.settings.extension = QStringLiteral("in/*.pdf"); },
     {"Search pattern in/*.pdf can match no file name: it holds \"/\". Template : PDF. Group : Flow."}, true},
    {"a regular expression is not judged by the name rule",
     [](CheckSetup& s) {
       // Holds the same "/" that makes the entry above fail. Only the regularexpression flag
       // differs in kind, and it is what keeps the pattern from being reported.
       s.definition.settings.extension = QStringLiteral("in/.*\\.pdf");
       s.definition.settings.regularexpression = true;
     },
     {}, false},
    {"last action copies",
     [](CheckSetup& s) { s.replaceAction(actionMoveCopyFolder, true, &s.target, false); },
     {"Copy to folder or copy to Quorvane cannot be last action. Template : PDF. Group : Flow."}, true},
    {"last action copies and waits for a status",
     [](CheckSetup& s) { s.replaceAction(actionUploadQuorvane, true, nullptr, true); },
     {"Last action must be move or \"Folder->Clean up->Allow flow to leave files in Vandrel\" must be checked. "
      "Template : PDF. Group : Flow."},
     true},
    {"last copy passes in a folder that leaves its files",
     [](CheckSetup& s) {
       // The same copy as in the "last action copies" entry, which is an error there. Leaving
       // files in place on the source folder is what lets it pass.
       s.replaceAction(actionMoveCopyFolder, true, &s.target, false);
       s.source.settings.mirror = mirrorInPlace;
     },
     {}, false},
    {"last copy that waits passes with nomove",
     [](CheckSetup& s) {
       // Repeats the waiting upload that is refused two entries earlier, now with nomove on the
       // source folder, and expects no message.
       s.replaceAction(actionUploadQuorvane, true, nullptr, true);
       s.source.settings.nomove = true;
     },
     {}, false},
    {"reset status codes on a target folder", [](CheckSetup& s) { s.target.settings.resetstoredstatuscodes = true; },
     {"Option reset statuscode only has effect for source folders. Action : $Bout/. Group : Flow."}, true},
    {"reset status codes without project code", [](CheckSetup& s) { s.source.settings.resetstoredstatuscodespc = true; },
     {"Folder option \"Reset stored statuscodes\" is needs filename template to extract projectcode. "
      "Template : PDF. Group : Flow."},
     true},
    {"monitoring on a source folder",
     [](CheckSetup& s) {
       // Two options, two messages, with the target option reported first. Both are warnings
       // because the check turns the options off instead of refusing the configuration.
       s.source.settings.monitor = true;
       s.source.settings.monitortarget = true;
     },
     {"Monitor target option has been turned off because you have made the folder a source folder. Action : $Bin/. "
      "Group : Flow.",
      "Monitor folder option has been turned off because you have made the folder a source folder. Action : $Bin/. "
      "Group : Flow."},
     false},
    {"synchronize folder not fit",
     [](CheckSetup& s) {
       // The target breaks three rules at once: it has no templates and so is no source folder,
       // its mirror option is off, and it has 2 download threads. Those lines are reported under
       // the source that lists it; the fourth is reported under the target itself.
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
     [](CheckSetup& s) {
       // The path lacks a leading slash, which accounts for two of the three messages. The last of
       // them also concerns multiple download threads, hence the 2 below.
       s.source.settings.remote = s.source.settings.ftpServer = true;
       s.source.settings.ftpfolder = QStringLiteral("upload/");
       s.source.settings.mirror = mirrorInPlace;
       s.source.settings.ftpdownloadthreads = 2;
     },
     {"Leave file and do not copy is not compatible with FTP folder. Action : $Bin/. Group : Flow.",
      "All mirror FTP folders must have path defined from root directory (that is first character in folder in "
      "folder properties dialog must be \\ or /). Action : $Bin/. Group : Flow.",
      "First character in folder must be \\ or / if you want to use multiple download threads. Action : $Bin/. "
      "Group : Flow."},
     true},
    {"leave-in-place FTP folder of a stopped flow holds nothing",
     [](CheckSetup& s) {
       // Starting the path with a slash and leaving the thread count alone removes two messages of
       // the entry above. The remaining one no longer makes the result an error, since the flow is
       // stopped.
       s.source.settings.remote = s.source.settings.ftpServer = true;
       s.source.settings.ftpfolder = QStringLiteral("/upload/");
       s.source.settings.mirror = mirrorInPlace;
       s.flow.stopped = true;
     },
     {"Leave file and do not copy is not compatible with FTP folder. Action : $Bin/. Group : Flow."},
     false},
    {"FTP-only options",
     [](CheckSetup& s) {
       // Set on the target, which is not an FTP folder, while the options below are set on the
       // source, which is. One entry thus covers both directions: an option that needs FTP and
       // options that exclude it.
       s.target.settings.macinfoconvert = 2;
       s.source.settings.remote = s.source.settings.ftpServer = true;
       s.source.settings.ftpfolder = QStringLiteral("/in/");
       s.source.settings.extractfonts = true;
       s.source.settings.enableactivation = true;
     },
     {"Extract fonts option is not compatible with ftp folder. Action : $Bin/. Group : Flow.",
      "Activation under folder->Activation is not compatible with ftp folder. Action : $Bin/. Group : Flow.",
      "Ethershare option is only available for ftp folders. Action : $Bout/. Group : Flow."},
     true},
    {"33 virtual actions",
     [](CheckSetup& s) {
       // One more than the 32 that the message allows, so the loop lands just past the limit.
       for (int i = 0; i < 33; ++i) s.sample.link(s.source, s.target, s.flow, false);
     },
     {"A folder can only have 32 virtual actions $Bin/ . Action : $Bin/. Group : Flow."}, true},
    {"need file into a folder without templates",
     [](CheckSetup& s) { s.sample.link(s.source, s.target, s.flow, true).name = QStringLiteral("link"); },
     {"When need file is on target folder must be also be a vandrel source folder. Action : link. Group : Flow."},
     true},
    {"unknown project group",
     [](CheckSetup& s) {
       // The setup adds no project group, so the id 77 below is expected to match none.
       s.definition.settings.usesubgroup = s.definition.settings.pgcheck = true;
       s.definition.settings.subgroupid = 77;
     },
     {"The ProjectGroup in filename template is not valid. Template : PDF. Group : Flow."}, true},
    {"missing hot folder", [](CheckSetup& s) { QDir(s.base + QStringLiteral("out/")).removeRecursively(); },
     {"Missing Folder : $Bout/"}, true},
    {"no temporary folder", [](CheckSetup& s) { s.settings.tempFolder.clear(); },
     {"You must define a temporary folder"}, true},
    {"temporary folder missing", [](CheckSetup& s) { s.settings.tempFolder = s.base + QStringLiteral("notemp/"); },
     {"Missing Folder : $Bnotemp/"}, true},
    {"InDesign without fonts folders",
     [](CheckSetup& s) { addFlowNode(s.node, std::make_unique<InDesignAction>()); },
     {"Please choose a fonts folder for InDesign under Options->Edit",
      "Cannot find indesign/adobe common files font folder"},
     true},
    {"mail fetch into a folder without templates",
     [](CheckSetup& s) {
       // Answers true for the target alone, recognised by its address. Capturing the setup by
       // reference is fine because it lives until the end of the test.
       s.hooks.checkMailFetch = [&s](FolderNode& folder, CErrorCheck&) { return &folder == &s.target; };
     },
     {"You must add a filename template to this folder to enable mail fetch. Action : $Bout/. Group : Flow."}, true},
    {"errors in a stopped flow do not count",
     [](CheckSetup& s) {
       // The cleared fail folder is an error in a running flow, as an earlier entry shows. Here
       // the message is still given, but the result stays false.
       s.flow.stopped = true;
       s.node.failfolder.clear();
     },
     {"You must add a Fail Folder. Template : PDF. Group : Flow."}, false},
    {"a folder in two flows is checked once under the flow that holds it",
     [](CheckSetup& s) {
       // The source now stands in both flows, yet one message is expected, and it names Second.
       FlowGroup& second = s.sample.flow(QStringLiteral("Second"));
       addFlowNode(second, s.source);  // now its parent: the flow that shows its templates
       s.node.failfolder.clear();
     },
     {"You must add a Fail Folder. Template : PDF. Group : Second."}, true},
};

class ConfigurationCheckCases : public testing::TestWithParam<Case> {};

TEST_P(ConfigurationCheckCases, GivesExactlyTheMessagesAndUserLogLines) {
  const Case& c = GetParam();
  CheckSetup setup;
  // Runs before the check is built, so the model, settings and hooks handed to the constructor are
  // already the broken ones.
  c.breakIt(setup);
  // Remembered to prove at the end that checking folders leaves the working directory of the
  // process as it was.
  const QString currentBefore = QDir::currentPath();
  CErrorCheck check(setup.sample.model, setup.settings, setup.hooks);

  EXPECT_EQ(check.Error(true), c.isError);

  const std::vector<std::string> expected = expand(c.expected, setup.base);
  QStringList texts;
  for (const CheckMessage& message : check.messages()) texts << message.text;
  // Whole lists are compared, so a missing, extra, reordered or reworded message fails the test.
  EXPECT_EQ(standard(texts), expected);
  // No window: every message is a line of the user log.
  EXPECT_EQ(standard(userLogMessages(setup.program.path())), expected);
  EXPECT_EQ(QDir::currentPath(), currentBefore);
}

INSTANTIATE_TEST_SUITE_P(, ConfigurationCheckCases, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& testInfo) {
                           // gtest needs a unique name without spaces or punctuation for each
                           // case, and the names in the table are free text. The index is passed
                           // along with the name for that reason.
                           return testsupport::caseName(testInfo.index, QString::fromLatin1(testInfo.param.name));
                         });

TEST(ConfigurationCheck, ChangesOptionsThatCannotWorkTogether) {
  CheckSetup setup;
  // The source has a template, so monitoring cannot stay on. The check edits the model in place,
  // and the references in the setup show the change afterwards.
  setup.source.settings.monitor = true;
  setup.target.settings.mirror = mirrorNormal;
  setup.target.settings.maxuploadthreads = 4;
  setup.target.settings.ftpdownloadthreads = 3;  // no FTP server settings
  CErrorCheck check(setup.sample.model, setup.settings);
  check.Error(false);
  EXPECT_FALSE(setup.source.settings.monitor);
  // Still true although the option itself has just been switched off.
  EXPECT_TRUE(check.monitoringUsed);
  // Lowered from 4 because the folder mirrors.
  EXPECT_EQ(setup.target.settings.maxuploadthreads, 1);
  EXPECT_EQ(setup.target.settings.ftpdownloadthreads, 0);
}

TEST(ConfigurationCheck, MissingFoldersAreWarningsInDeveloperDebugMode) {
  CheckSetup setup;
  setup.settings.superdebug = true;
  // The same removal is an error in the "missing hot folder" case. With superdebug set, the
  // message remains but no longer counts.
  QDir(setup.base + QStringLiteral("out/")).removeRecursively();
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_FALSE(check.Error(false));
  // ASSERT rather than EXPECT, since the next line calls front() and needs a message to be there.
  ASSERT_EQ(check.messages().size(), 1u);
  EXPECT_FALSE(check.messages().front().isError);
  // The folder is still listed as missing even though it is just a warning here.
  EXPECT_EQ(check.missingFolders(), QStringList(setup.base + QStringLiteral("out/")));
}

// A node checked again after its edit: still wrong, it says so and its
// mark stays; mended, its marks and lines go.
TEST(ConfigurationCheck, MarksTheNodesAndTheFlowUntilANodeCheckedAgainIsMended) {
  CheckSetup setup;
  setup.node.failfolder.clear();
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_TRUE(check.Error(false));
  EXPECT_TRUE(setup.node.errorMark);
  EXPECT_TRUE(setup.flow.hasError);
  // A message carries a pointer to the node it is about, not merely its text.
  EXPECT_EQ(check.messages().front().node, &setup.node);

  // Returns true while the node is still wrong. The size checked below stays 1, so the line from
  // the first run is replaced and not joined by a second.
  EXPECT_TRUE(check.recheckNode(setup.node));
  EXPECT_TRUE(setup.node.errorMark);
  ASSERT_EQ(check.messages().size(), 1u);
  setup.node.failfolder = setup.dir(QStringLiteral("fail/"));
  // Set by hand, so that the last expectation proves the recheck clears the mark of the flow as
  // well as that of the node.
  setup.flow.errorMark = true;
  EXPECT_FALSE(check.recheckNode(setup.node));
  EXPECT_TRUE(check.messages().empty());
  EXPECT_FALSE(setup.node.errorMark);
  EXPECT_FALSE(setup.flow.errorMark);
}

TEST(ConfigurationCheck, RenewsAGoneTemporarySubFolder) {
  CheckSetup setup;
  int renewed = 0;
  // This path is not created, unlike the one the setup made, so the check finds the current
  // subfolder gone.
  setup.settings.currentTempFolder = setup.base + QStringLiteral("temp/gone/");
  // Counts the calls and creates nothing. The check must ask for the renewal exactly once and
  // still report no error.
  setup.settings.renewTempSubFolder = [&] { ++renewed; };
  CErrorCheck check(setup.sample.model, setup.settings);
  EXPECT_FALSE(check.Error(false));
  EXPECT_EQ(renewed, 1);
}

}  // namespace
