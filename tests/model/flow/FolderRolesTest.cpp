/*
 * Checks how use levels, object numbers and fail folders are derived from the flow tree, and how
 * the model's lists are searched by number or name. Most role tests start from a fixed two-flow
 * model, run renumberFlowObjects or updateFolderRoles, and read the results off the nodes. The
 * levels seen here are 0 for an unused folder, 1 for an FTP folder outside the flows, 3 for the
 * ends of a link, 4 for a target and 5 for a source; the highest use wins. Results are computed by
 * these calls, so tests repeat them after changing a setting.
 */
#include "model/SampleFlow.h"

#include "model/flow/FolderRoles.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/PathProbes.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Two flows: "Print" takes PDF and EPS files from /in/, converts and moves
// them to /proof/ and /plates/; "Web" takes JPEGs from /web/ to /proof/.
// /spare/ is used by no flow, /ftp/ is an FTP folder used by no flow, and a
// need-file link runs from /in/ to /plates/.
struct RolesFixture : SampleFlow {
  FlowGroup& print = flow(QStringLiteral("Print"));
  FlowGroup& web = flow(QStringLiteral("Web"));
  // Members are initialised in the order of declaration, which gives these folders the numbers 1
  // to 6. The mailbox test refers to folders by number, so a new folder belongs after /ftp/.
  FolderNode& in = folder(QStringLiteral("/in/"));
  FolderNode& proof = folder(QStringLiteral("/proof/"));
  FolderNode& plates = folder(QStringLiteral("/plates/"));
  FolderNode& webIn = folder(QStringLiteral("/web/"));
  FolderNode& spare = folder(QStringLiteral("/spare/"));
  FolderNode& ftp = folder(QStringLiteral("/ftp/"));
  filenameTemplateType& pdf = definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  filenameTemplateType& eps = definition(QStringLiteral("EPS"), QStringLiteral("*.EPS"));
  filenameTemplateType& jpg = definition(QStringLiteral("JPG"), QStringLiteral("*.JPG"));
  // Set in the constructor body, because the template nodes are made after the folders have been
  // attached to their flows.
  templateType* pdfNode = nullptr;
  templateType* epsNode = nullptr;
  templateType* jpgNode = nullptr;

  RolesFixture() {
    ftp.settings.remote = ftp.settings.ftpServer = true;
    ftp.settings.ftpfolder = QStringLiteral("/upload");
    // Only /proof/ gets this option, so the tests can compare a target that has a monitor pattern
    // with one that has none.
    proof.settings.monitortarget = true;
    addFlowNode(print, in);
    addFlowNode(print, proof);
    addFlowNode(print, plates);
    addFlowNode(web, webIn);
    addFlowNode(web, proof);
    pdfNode = &templateNode(in, pdf);
    epsNode = &templateNode(in, eps);
    jpgNode = &templateNode(webIn, jpg);
    action(*pdfNode, actionConvert, true);
    action(*pdfNode, actionMoveCopyFolder, false, &proof);
    action(*epsNode, actionMoveCopyFolder, true, &proof);
    action(*epsNode, actionMoveCopyFolder, false, &plates);
    action(*jpgNode, actionMoveCopyFolder, false, &proof);
    link(in, plates, print, true);
  }
};

}  // namespace

TEST(FolderRoles, SampleFlowReportsRolesAndNumbers) {
  RolesFixture f;
  renumberFlowObjects(f.model);

  // This folder is both a source and the start of a link, and the higher level, 5, must win over
  // 3.
  EXPECT_EQ(f.in.roleLevel, 5);
  EXPECT_EQ(f.webIn.roleLevel, 5);
  EXPECT_EQ(f.proof.roleLevel, 4);
  EXPECT_EQ(f.plates.roleLevel, 4);
  EXPECT_EQ(f.spare.roleLevel, 0);
  EXPECT_EQ(f.ftp.roleLevel, 1);
  for (const auto& folder : f.model.folders()) EXPECT_EQ(folder->inUse, folder->roleLevel) << folder->name.toStdString();
  // /in/ was raised to 3 by its link before it became a source.
  EXPECT_FALSE(f.in.pureSource);
  EXPECT_TRUE(f.webIn.pureSource);
  EXPECT_EQ(f.proof.flowLink, &f.print);  // the raise that changed its level came from Print

  EXPECT_EQ(f.print.id, 1);
  EXPECT_EQ(f.web.id, 2);
  // Template nodes are numbered across flows, so the one in the second flow continues with 3
  // instead of starting again at 1.
  EXPECT_EQ(f.pdfNode->orderNumber, 1);
  EXPECT_EQ(f.epsNode->orderNumber, 2);
  EXPECT_EQ(f.jpgNode->orderNumber, 3);
  EXPECT_EQ(f.pdf.settings.id, 1);
  EXPECT_EQ(f.jpg.settings.id, 3);
  EXPECT_EQ(f.model.templateNodes(), (std::vector<templateType*>{f.pdfNode, f.epsNode, f.jpgNode}));

  // The pattern joins the definitions of the templates that send files here, from both flows.
  // *.PDF becomes ^(.*\.PDF): the star turns into .* and the dot is escaped.
  EXPECT_EQ(f.proof.monitorPattern, QStringLiteral(R"((^(.*\.PDF))$|(^(.*\.EPS))$|(^(.*\.JPG))$)"));
  EXPECT_TRUE(f.plates.monitorPattern.isEmpty());  // no monitor-target option
  EXPECT_EQ(f.plates.virtualSources, std::vector<FolderNode*>{&f.in});

  // The second run must start from cleared lists, or /in/ would be entered twice as a source of
  // /plates/ and the pattern would repeat its parts.
  renumberFlowObjects(f.model);  // recomputing changes nothing
  EXPECT_EQ(f.plates.virtualSources, std::vector<FolderNode*>{&f.in});
  EXPECT_EQ(f.proof.monitorPattern.count(QStringLiteral("PDF")), 1);
  EXPECT_EQ(f.in.roleLevel, 5);
}

TEST(FolderRoles, ExportOfOneFlowDropsFtpFoldersAndOtherFlows) {
  RolesFixture f;
  // Starting at one flow leaves the folders used only by the other at 0. With the last argument
  // false, the unused FTP folder also stays at 0, where a full renumbering gives it 1.
  updateFolderRoles(f.model, f.web, nullptr, false);
  EXPECT_EQ(f.webIn.roleLevel, 5);
  EXPECT_EQ(f.proof.roleLevel, 4);
  EXPECT_EQ(f.in.roleLevel, 0);
  EXPECT_EQ(f.plates.roleLevel, 0);
  EXPECT_EQ(f.ftp.roleLevel, 0);
}

TEST(FolderRoles, MailboxRaisesItsEnabledTargetFolders) {
  RolesFixture f;
  // Folders are numbered from 1 in the order made: /spare/ is 5, /ftp/ 6.
  f.webIn.keptAttributes = {{QStringLiteral("emailget"), QStringLiteral("1")},
                            {QStringLiteral("emailenablebackup"), QStringLiteral("1")},
                            {QStringLiteral("emailbackupfolderid"), QStringLiteral("5")},
                            {QStringLiteral("attachmentsfolderid"), QStringLiteral("6")}};
  renumberFlowObjects(f.model);
  // The backup folder is given by number 5 and its enabling attribute is set, so it becomes a
  // target of the flow that holds the mailbox folder.
  EXPECT_EQ(f.spare.roleLevel, 4);
  EXPECT_EQ(f.spare.flowLink, &f.web);
  EXPECT_EQ(f.ftp.roleLevel, 1) << "the attachments folder is not enabled";

  // Erases the emailget entry, which is first in the list. The backup attributes remain but no
  // longer count, and the level must fall from 4 back to 0.
  f.webIn.keptAttributes.erase(f.webIn.keptAttributes.begin());  // no Fetch Mail group
  renumberFlowObjects(f.model);
  EXPECT_EQ(f.spare.roleLevel, 0);
}

TEST(FolderRoles, VirtualActionRaisesBothEnds) {
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Links"));
  FolderNode& a = s.folder(QStringLiteral("/a/"));
  FolderNode& b = s.folder(QStringLiteral("/b/"));
  addFlowNode(flow, a);
  addFlowNode(flow, b);
  s.link(a, b, flow, false);
  s.link(a, s.model.noFolder(), flow, true);  // an unset end raises nothing
  renumberFlowObjects(s.model);
  EXPECT_EQ(a.roleLevel, 3);
  EXPECT_EQ(b.roleLevel, 3);
  // The link between these folders does not need a file, so the target records no source, although
  // both ends are raised to 3.
  EXPECT_TRUE(b.virtualSources.empty());
  EXPECT_EQ(s.model.noFolder().roleLevel, 0);
}

TEST(FolderRoles, MissingFailFoldersAreCollectedOnce) {
  QTemporaryDir dir;
  SampleFlow s;
  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  FolderNode& in = s.folder(QStringLiteral("/in/"));
  addFlowNode(flow, in);
  filenameTemplateType& pdf = s.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF"));
  const QString missing = dir.path() + QStringLiteral("/fail/");
  s.templateNode(in, pdf, missing);
  s.templateNode(in, pdf, missing.toUpper());  // the same path, ignoring case
  // This directory exists, so it must not be reported.
  s.templateNode(in, pdf, dir.path() + QStringLiteral("/"));
  s.templateNode(in, pdf, QStringLiteral("//nas/fail/"));
  // The existence check is passed in as a function, and the list that follows it starts empty and
  // collects the missing paths.
  MissingFailFolders found{[](const QString& path) { return PathProbes::probe(PathProbes::Question::exists, path); },
                           {}};
  updateFolderRoles(s.model, s.model.root(), &found, true);
  // One entry remains from four templates, in the spelling met first. The network path is not
  // reported either.
  EXPECT_EQ(found.paths, QStringList{missing});
}

TEST(ModelLookups, FindByNumberAndName) {
  SampleFlow s;
  // The number 4 appears twice on purpose, at index 0 and index 2, to show which entry a search
  // returns.
  for (int id : {4, 7, 4}) {
    auto code = std::make_unique<statusCodeType>();
    code->id = id;
    s.model.statusCodes.push_back(std::move(code));
  }
  // -1 is answered with -1, while a number that no code has gives -2. For a repeated number the
  // last entry wins, so 4 gives index 2.
  EXPECT_EQ(findStatusCodeIndex(s.model, -1), -1);
  EXPECT_EQ(findStatusCodeIndex(s.model, 9), -2);
  EXPECT_EQ(findStatusCodeIndex(s.model, 4), 2);

  FlowGroup& flow = s.flow(QStringLiteral("Print"));
  for (const char* name : {"Magazines", "magazines"}) {
    auto group = std::make_unique<serverFolderType>();
    group->name = QString::fromUtf8(name);
    // The size is read before the group is added, so the groups get the numbers 10 and 11.
    group->id = int(s.model.projectGroups.size()) + 10;
    s.model.projectGroups.push_back(std::move(group));
  }
  addFlowNode(flow, *s.model.projectGroups[0]);
  // Both names match when case is ignored, and the later one wins. Limited to the flow, the search
  // finds the one group attached to it, at index 0.
  EXPECT_EQ(findServerFolderByName(s.model, QStringLiteral("MAGAZINES")), 1);
  EXPECT_EQ(findServerFolderByName(s.model, QStringLiteral("MAGAZINES"), &flow), 0);
  EXPECT_EQ(findServerFolderByName(s.model, QStringLiteral("Books")), -1);
  EXPECT_EQ(findServerFolderIndex(s.model, 11), 1);
  EXPECT_EQ(findServerFolderIndex(s.model, 99), -1);

  auto project = std::make_unique<ProjectType>();
  project->filename_text = QStringLiteral("AB12");
  project->id = 5;
  project->project_group_id = 10;
  // The two arrays describe page ranges side by side: 1 to 4 is four pages and 7 to 7 is one,
  // which makes the 5 expected below.
  project->pagefrom = {1, 7};
  project->pageto = {4, 7};
  s.model.projects.push_back(std::move(project));
  ProjectType& found = findProjectByCode(s.model, QStringLiteral("ab12"));
  EXPECT_EQ(found.id, 5);
  EXPECT_EQ(found.countPages(), 5);
  // A failed project search returns the model's shared null project, not a null pointer, so
  // callers compare against its address.
  EXPECT_EQ(&findProjectById(s.model, 6), &s.model.nullProject);
  EXPECT_EQ(&findProjectByCode(s.model, QStringLiteral("XY")), &s.model.nullProject);
  EXPECT_EQ(getServerFolder(s.model, found), s.model.projectGroups[0].get());
  ProjectType orphan;
  orphan.project_group_id = 77;
  // A group lookup that fails does return a null pointer, unlike the project searches above.
  EXPECT_EQ(getServerFolder(s.model, orphan), nullptr);
}

// A template's fail folder that is a hot folder too is a target of the
// template's flow: found whatever its letter case and final "/", never an
// FTP folder (failed files are moved on the local disk), and a folder of
// exactly that path wins over one that differs only in case.
TEST(FolderRoles, AFailFolderThatIsAHotFolderIsATargetOfTheTemplatesFlow) {
  using Expected = FolderNode* (*)(RolesFixture&);
  // The expected folder is given as a function because every case builds a new fixture, so there
  // is no folder to point to yet.
  const Expected spare = [](RolesFixture& f) { return &f.spare; };
  const Expected none = [](RolesFixture&) -> FolderNode* { return nullptr; };
  const std::pair<const char*, Expected> cases[] = {
      {"/spare/", spare}, {"/SPARE/", spare}, {"/spare", spare},    {"/Spare", spare},
      {"/ftp/", none},    {"/FTP", none},     {"/spare/sub/", none}, {"", none},
  };
  for (const auto& [failFolder, expected] : cases) {
    RolesFixture f;
    f.pdfNode->failfolder = QString::fromUtf8(failFolder);
    renumberFlowObjects(f.model);
    FolderNode* found = expected(f);
    EXPECT_EQ(failFolderNode(f.model, *f.pdfNode), found) << failFolder;
    // A match raises the folder to target level 4. Without one, nothing uses /spare/ and it stays
    // at 0.
    EXPECT_EQ(f.spare.roleLevel, found ? 4 : 0) << failFolder;
    EXPECT_EQ(f.ftp.roleLevel, 1) << failFolder << ": an FTP folder is no fail folder";
    if (found) {
      EXPECT_EQ(found->flowLink, &f.print) << failFolder;
    }
  }

  RolesFixture f;
  // Added after /spare/, so a search that took the first match ignoring case would return the
  // wrong folder. The template's path also lacks the final slash, which must not stop it from
  // counting as an exact match.
  FolderNode& upper = f.folder(QStringLiteral("/SPARE/"));
  f.pdfNode->failfolder = QStringLiteral("/SPARE");
  renumberFlowObjects(f.model);
  EXPECT_EQ(failFolderNode(f.model, *f.pdfNode), &upper);
  EXPECT_EQ(upper.roleLevel, 4);
  // Only the chosen folder is raised; the one that differs in case stays unused.
  EXPECT_EQ(f.spare.roleLevel, 0);
}
