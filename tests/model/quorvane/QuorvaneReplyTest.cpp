/*
 * Follows a Quorvane XML document from its bytes to the model. QuorvaneReply::parse turns it into
 * a tree that keeps only elements fitting the document's kind and lists the others as ignored.
 * applyProjectList builds status codes, groups and projects from that tree, while
 * QuorvaneDocuments::read covers the whole path, returns a result code and stores the project list
 * on disk. The tests use each stage on its own or joined, and look in the log for references that
 * could not be resolved.
 */
#include "model/flow/FlowModel.h"
#include "model/settings/ModelServices.h"
#include "model/quorvane/ProjectList.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/quorvane/QuorvaneReply.h"

#include "app/Logs.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Shared by two tests. It has on purpose a nested group, status codes given both as an attribute
// and as a child element, an unknown status id 9, and two elements that do not belong in a project
// list.
const QByteArray projectList =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">\n"
    " <STATUSCODE name=\"Approved\" description=\"ok\" filename_text=\"OK\" bgcolor=\"255\" textcolor=\"0\" id=\"3\"/>\n"
    " <STATUSCODE name=\"Rejected\" id=\"4\"/>\n"
    " <PROJECTGROUP name=\"Magazines\" id=\"7\">\n"
    "  <PROJECTGROUP name=\"Weekly\" id=\"8\"/>\n"
    " </PROJECTGROUP>\n"
    " <PROJECT name=\"Spring\" filename_text=\"SPR\" id=\"11\" project_group_id=\"8\" statuscodes=\"3,9\">\n"
    "  <PAGE pagefrom=\"1\" pageto=\"16\"/>\n"
    "  <STATUSCODE id=\"4\"/>\n"
    " </PROJECT>\n"
    " <vandrel tempfolder=\"/etc\"/>\n"
    " <FOLDER path=\"/\"/>\n"
    "</Quorvane>\n";

TEST(QuorvaneReply, KeepsOnlyTheElementsOfItsKind) {
  const QuorvaneReply reply = QuorvaneReply::parse(projectList);
  ASSERT_TRUE(reply.parsed) << reply.error.toStdString();
  EXPECT_EQ(reply.kind, QuorvaneDocumentKind::update);
  EXPECT_EQ(reply.ignored, (QStringList{"vandrel", "FOLDER"}));
  // Two status codes, one group and one project. The Weekly group stays inside Magazines and is
  // not counted here.
  ASSERT_EQ(reply.root.children.size(), 4u);

  // A package document may not carry a project list, nor settings.
  const QuorvaneReply package = QuorvaneReply::parse(
      "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><PROJECT name=\"x\"/><DRIVE/>"
      "<packages packageid=\"p1\"><PACKAGE filename=\"a.pdf\"/><xs:schema xmlns:xs=\"urn:x\"/></packages></Quorvane>");
  ASSERT_TRUE(package.parsed);
  // The filter also works below the root: schema sits inside packages and is reported without its
  // xs prefix.
  EXPECT_EQ(package.ignored, (QStringList{"PROJECT", "DRIVE", "schema"}));
  ASSERT_EQ(package.root.children.size(), 1u);
  EXPECT_EQ(package.root.children[0].children.size(), 1u);
}

TEST(QuorvaneReply, RefusesWhatIsNoPlainQuorvaneDocument) {
  const char* const refused[] = {
      "",
      "<Quorvane authenticated=\"1\"><unclosed>",
      "<vandrel type=\"CONNECT\"/>",
      // Entities are never expanded: a document type declaration is refused.
      "<?xml version=\"1.0\"?><!DOCTYPE Quorvane [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Quorvane authenticated=\"1\" type=\"PACKAGE\"><packages packageid=\"&x;\"/></Quorvane>",
      "<!DOCTYPE Quorvane [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]><Quorvane a=\"&b;\"/>",
  };
  // Empty input, an element left open and a foreign root name are refused in the same way as a
  // document type declaration.
  for (const char* text : refused) {
    const QuorvaneReply reply = QuorvaneReply::parse(QByteArray(text));
    EXPECT_FALSE(reply.parsed) << text;
  }
}

TEST(QuorvaneDocuments, ProjectListRebuildsTheModelAndIsWrittenAsProjectsXml) {
  testsupport::ProgramFolder folder;
  // Set before the document is read, because the unknown status id is checked in this folder's log
  // at the end.
  Logs::instance().setFolder(folder.path());
  ModelServices services;
  FlowModel& model = services.flowModel;
  QuorvaneDocumentHooks hooks;
  hooks.projectsFile = folder.file(QStringLiteral("Projects.XML"));
  int checks = 0;
  // Captured by reference and copied with the hooks, so the counter also sees a call from the
  // second QuorvaneDocuments below.
  hooks.afterNewProjects = [&] { ++checks; };
  QuorvaneDocuments documents(services.quorvaneDocumentParts(), hooks);

  EXPECT_EQ(documents.read(projectList, true), quorvaneUpdate);
  ASSERT_EQ(model.statusCodes.size(), 2u);
  EXPECT_EQ(model.statusCodes[0]->name, QStringLiteral("Approved"));
  EXPECT_EQ(model.statusCodes[0]->bgcolor, 255);
  ASSERT_EQ(model.projects.size(), 1u);
  const ProjectType& project = *model.projects[0];
  EXPECT_EQ(project.filename_text, QStringLiteral("SPR"));
  EXPECT_EQ(project.project_group_id, 8);
  // These are positions in model.statusCodes, not ids: id 3 from the attribute becomes 0, id 4
  // from the child element becomes 1, and id 9 is dropped and logged.
  EXPECT_EQ(project.allowedStatusCodes, (std::vector<int>{0, 1}));
  EXPECT_EQ(project.pagefrom, std::vector<int>{1});
  EXPECT_EQ(project.pageto, std::vector<int>{16});
  ASSERT_EQ(model.projectGroups.size(), 2u);
  // The groups form one flat list with the parent before its child, and the tree is kept in
  // pointers. Only Magazines hangs directly on the root group.
  EXPECT_EQ(model.projectGroups[1]->parentGroup, model.projectGroups[0].get());
  EXPECT_EQ(model.projectGroupRoot->childGroups.size(), 1u);
  EXPECT_EQ(checks, 1);
  // The file holds the received bytes unchanged, not a document written anew from the model.
  EXPECT_EQ(testsupport::readFile(hooks.projectsFile), projectList);
  EXPECT_EQ(documents.projectsDigest().size(), 32);
  EXPECT_TRUE(documents.projectsLoaded());
  EXPECT_TRUE(testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")))
                  .contains("the statuscode '9' in project \"Spring\" in project file (projects.XML) does not exist"));

  // Read at start-up: the lists come back, the file is not rewritten.
  ModelServices freshServices;
  FlowModel& fresh = freshServices.flowModel;
  QuorvaneDocuments again(freshServices.quorvaneDocumentParts(), hooks);
  testsupport::writeFile(hooks.projectsFile, projectList);
  EXPECT_TRUE(again.loadProjectsFile());
  EXPECT_EQ(fresh.projects.size(), 1u);
  // Still 1 from the first read: loading the stored file does not announce new projects.
  EXPECT_EQ(checks, 1);
  Logs::instance().close();
}

TEST(QuorvaneDocuments, AProjectKeepsOnlyTheStatusCodesItAllows) {
  // 3000 codes and 3000 projects: each project holds what it names, not a
  // flag for every code. An id listed twice allows its last code; an id
  // without a code is logged.
  QByteArray list = "<Quorvane authenticated=\"1\" type=\"Quorvane_UPDATE\">";
  // Id n ends up at position n - 1. The repeated id 7 then takes position 3000, and the late code
  // 5000 takes 3001.
  for (int id = 1; id <= 3000; ++id) list += "<STATUSCODE name=\"s" + QByteArray::number(id) + "\" id=\"" + QByteArray::number(id) + "\"/>";
  list += "<STATUSCODE name=\"again\" id=\"7\"/>";
  for (int n = 0; n < 3000; ++n) list += "<PROJECT name=\"p\" statuscodes=\"7,2,2\"><STATUSCODE id=\"1\"/></PROJECT>";
  list += "<STATUSCODE name=\"late\" id=\"5000\"/><PROJECT name=\"last\" statuscodes=\"5000,4000\"/></Quorvane>";
  const QuorvaneReply reply = QuorvaneReply::parse(list);
  ASSERT_TRUE(reply.parsed) << reply.error.toStdString();
  testsupport::ProgramFolder folder;
  Logs::instance().setFolder(folder.path());
  ModelServices services;
  FlowModel& model = services.flowModel;
  applyProjectList(model, reply);
  ASSERT_EQ(model.projects.size(), 3001u);
  const ProjectType& first = *model.projects.front();
  // Id 1 gives 0, id 2 gives 1 and id 7 gives 3000, its last position. The result is in ascending
  // order, and the 2 that is named twice appears once.
  EXPECT_EQ(first.allowedStatusCodes, (std::vector<int>{0, 1, 3000}));
  EXPECT_TRUE(first.allowsStatus(3000));
  EXPECT_FALSE(first.allowsStatus(6));  // the first code of id 7
  // A negative position is answered with false, so callers may ask without a check of their own.
  EXPECT_FALSE(first.allowsStatus(-1));
  // Only 5000 resolves, at position 3001. The unknown 4000 leaves nothing but the log line.
  EXPECT_EQ(model.projects.back()->allowedStatusCodes, std::vector<int>{3001});
  EXPECT_TRUE(testsupport::readFile(folder.file(QStringLiteral("Vandrel.log")))
                  .contains("the statuscode '4000' in project \"last\" in project file (projects.XML) does not exist"));
}

TEST(QuorvaneDocuments, RootRules) {
  ModelServices services;
  FlowModel& model = services.flowModel;
  QuorvaneDocuments documents(services.quorvaneDocumentParts(), {});
  struct Case {
    const char* text;
    int result;
  };
  // The order of the checks shows here: a root with neither attribute is reported as not
  // authenticated, and a missing type matters only after that. A type that is not known gives
  // quorvaneOther, and text that does not parse gives quorvaneUnreadable.
  const Case cases[] = {
      {"<Quorvane authenticated=\"0\" type=\"PACKAGE\"/>", quorvaneNotAuthenticated},
      {"<Quorvane/>", quorvaneNotAuthenticated},
      {"<Quorvane authenticated=\"1\"/>", quorvaneNoType},
      {"<Quorvane authenticated=\"1\" type=\"PACKAGE\"/>", quorvanePackage},
      {"<Quorvane authenticated=\"1\" type=\"META\"/>", quorvaneOther},
      {"<Quorvane authenticated=\"1\"", quorvaneUnreadable},
  };
  for (const Case& c : cases) EXPECT_EQ(documents.read(QByteArray(c.text), true), c.result) << c.text;
  EXPECT_TRUE(model.projects.empty());
}

}  // namespace
