// The XML to Quorvane action on real documents: completion of groups,
// projects and items, item properties, the item-code list, xml.log, and one
// fixture per error. Without a Quorvane client the finished document stays
// on the file (File::postData) and the post fails, which lets the tests read it.
#include "actions/ActionTestSupport.h"
#include "actions/StyleSheet.h"
#include "actions/quorvane/AXMLQuorvane.h"
#include "app/CWException.h"
#include "model/files/File.h"
#include "model/flow/ActionEnvironment.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/ModelServices.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/SchemaCollection.h"
#include "model/files/StoredItemCodes.h"
#include "model/xml/XmlDocHandle.h"
#include "support/TestSupport.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

namespace {

// Tests expect this text once a document has got through completion and its checks: the post is
// what fails then, so this message means that the steps before it went well, while an "Error nnn"
// text means that the action stopped earlier.
const QString noServer = QStringLiteral("No Quorvane server is set, xml2Quorvane cannot be posted");

// Quorvane_Import with one project_groups element; what lies inside is the action's business.
const char importSchema[] =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"urn:quorvane:import\" "
    "elementFormDefault=\"qualified\"><xs:element name=\"Quorvane_Import\"><xs:complexType><xs:sequence>"
    "<xs:element name=\"project_groups\"><xs:complexType><xs:sequence><xs:any minOccurs=\"0\" maxOccurs=\"unbounded\" "
    "processContents=\"skip\"/></xs:sequence></xs:complexType></xs:element></xs:sequence></xs:complexType></xs:element>"
    "</xs:schema>";

// The default namespace on the root also covers whatever is put in as groups, so the fixtures need
// no prefixes and the root is found in the schema above. An empty argument still gives a valid
// document, since the schema allows zero elements inside project_groups.
QByteArray import(const QByteArray& groups) {
  return "<Quorvane_Import xmlns=\"urn:quorvane:import\"><project_groups>" + groups + "</project_groups></Quorvane_Import>";
}

// What one run of the action leaves behind, gathered so that a test can check the message, the
// flag and the document together even though doAction reports the first two by exception.
struct Outcome {
  // Stays empty when doAction returns without a CWException.
  QString message;
  // Taken from CWException::failNow(); it is also false when nothing was thrown, so read it
  // together with the message.
  bool keep = false;
  // A copy of File::postData made after the run, whether or not the action threw. Empty means that
  // no finished document was put on the file.
  QByteArray posted;
};

// GoogleTest builds a new object of this class for each test, so model, program folder and file
// start fresh every time. Within one test they are shared by all calls of run(), including the
// data an earlier call left on file_.
class XmlQuorvane : public testing::Test {
 protected:
  // The model the fixtures refer to: groups 7 Magazines and 8 Books, project SPR in 7, BK1 in 8
  // and PG in 7. The error cases depend on these pairs, for example SPR sent under group 8 gives
  // Error 151, so changing an id or code here changes their messages.
  void SetUp() override {
    FlowModel& model = services_.flowModel;
    addGroup(model, 7, "Magazines");
    addGroup(model, 8, "Books");
    addProject(model, 11, "Spring", "SPR", 7);
    addProject(model, 12, "Novel", "BK1", 8);
    // PG covers pages 1 to 4 and is the only project here with page numbers, which the
    // LeadingZeroes case needs. The next line reaches the same project through back(), because
    // addProject has just pushed it.
    addProject(model, 13, "Paged", "PG", 7).pagefrom = {1};
    model.projects.back()->pageto = {4};
    // sizeof counts the literal's closing NUL, which is no part of the XML; the - 1 keeps it out
    // of the length given to the parser.
    const XmlDocHandle schema(xmlReadMemory(importSchema, int(sizeof importSchema - 1), nullptr, nullptr, XML_PARSE_NONET));
    model.schemas.add(xmlDocGetRootElement(schema.get()));
  }
  // Returns the model's own list, so entries a test seeds here are the ones the action finds, and
  // entries the action stores can be looked up afterwards.
  storedItemCodesType& itemCodes() { return services_.flowModel.itemCodeList(); }
  // The action as the test's model holds it (an action finds its model through its tree).
  actions::ActionNode* attach(std::unique_ptr<actions::ActionNode> action) {
    // A null action is handed back as it is, so that the caller's own check reports it and no
    // empty node goes into the tree.
    if (!action) return nullptr;
    // The tree takes over the unique_ptr, so the returned pointer owns nothing and lives as long
    // as the node stays in the model. The cast back is valid because the node just added is the
    // ActionNode passed in.
    return static_cast<actions::ActionNode*>(&addFlowNode(services_.flowModel.root(), std::move(action)));
  }
  static void addGroup(FlowModel& model, int id, const char* name) {
    auto group = std::make_unique<serverFolderType>();
    group->id = id;
    group->name = QLatin1String(name);
    model.projectGroups.push_back(std::move(group));
  }
  // The reference returned stays valid when more projects are added, because the list holds
  // pointers and the project itself does not move. The group is given by id and is not checked
  // here, so it must match an id given to addGroup.
  static ProjectType& addProject(FlowModel& model, int id, const char* name, const char* code, int group) {
    auto project = std::make_unique<ProjectType>();
    project->id = id;
    project->name = QLatin1String(name);
    project->filename_text = QLatin1String(code);
    project->project_group_id = group;
    model.projects.push_back(std::move(project));
    return *model.projects.back();
  }

  // Writes the document, attaches a new action with the given attributes and runs it on file_. A
  // second call in the same test adds another action to the tree but reuses file_, so postData has
  // to be cleared in between if the test must tell the two runs apart.
  Outcome run(const QString& attributes, const QByteArray& document) {
    const QString path = home_.file(QStringLiteral("job.xml"));
    // Written anew on each call, since the action can remove the file when it is done with it, as
    // the storing-only test shows.
    testsupport::writeFile(path, document);
    actions::ActionNode* action =
        attach(actiontest::read(QStringLiteral("<action type=\"XML2Quorvane\" %1/>").arg(attributes)));
    EXPECT_TRUE(action);
    // The name is what ends up in xml.log, and the folder is only a path in the model; the bytes
    // come from tempName, which points at the file written above.
    file_.name = QStringLiteral("job.xml");
    file_.folder = QStringLiteral("/hot/In/");
    file_.tempName = path;
    Outcome outcome;
    try {
      action->doAction(file_, environment_);
    } catch (const CWException& e) {
      // Only CWException is turned into an outcome. Any other exception leaves run() and fails the
      // test.
      outcome.message = e.message();
      outcome.keep = e.failNow();
    }
    // Read after the catch block on purpose: without a server the finished document exists only on
    // the file once the post has thrown.
    outcome.posted = file_.extras().postData;
    return outcome;
  }
  // Latin-1 maps each byte to one character, so reading cannot fail on any content; the entries
  // these tests compare are plain ASCII.
  QString xmlLog() const { return QString::fromLatin1(testsupport::readFile(home_.file(QStringLiteral("xml.log")))); }

  // Must stay above environment_, which is initialised with it: members are built in the order of
  // their declaration and destroyed in reverse.
  ModelServices services_;
  ActionEnvironment environment_{services_};
  // Holds job.xml and the style sheets the tests write as well as xml.log and Vandrel.log, which
  // the tests read back from here.
  testsupport::ProgramFolder home_;
  File file_;
};

// Follows three items through one document. a1 and A1 are the same code in different case, so the
// first goes and the last stays. B2 gets status 3 from statusid, while A1 carries setstatus="0"
// and gets status 0 instead.
TEST_F(XmlQuorvane, ItemsAreCompletedFilteredAndLogged) {
  // uploadids="5" lets property 5 keep its data, with <, | and > taken out, so "x<y|z>" becomes
  // "xyz". Property 6 is not listed: its element with data is dropped, the one without data stays.
  // The group is found by name although "magazines" differs in case from the model's name.
  const Outcome outcome =
      run(QStringLiteral("setprojectgroup=\"0\" setpc=\"0\" setstatus=\"1\" statusid=\"3\" uploadids=\"5\""),
          import("<project_group name=\"magazines\"><projects><project vandrel_identity_id=\"spr\" name=\"x\"><items>"
                 "<item item_alias=\"a1\"/>"
                 "<item item_alias=\"B2\"><item_properties><item_property item_property_id=\"5\" data=\"x&lt;y|z&gt;\"/>"
                 "<item_property item_property_id=\"6\" data=\"dropped\"/><item_property item_property_id=\"6\"/>"
                 "</item_properties></item>"
                 "<item item_alias=\"A1\" setstatus=\"0\"/>"
                 "</items></project></projects></project_group>"));
  EXPECT_EQ(outcome.message, noServer);
  // Added attributes come after those already there: the group gets id 7 from the model, and the
  // project keeps the name "x" of the document instead of "Spring".
  const QByteArray expected =
      "<project_group name=\"magazines\" id=\"7\"><projects><project vandrel_identity_id=\"spr\" name=\"x\"><items>"
      "<item item_alias=\"B2\" status=\"3\"><item_properties><item_property item_property_id=\"5\" data=\"xyz\"/>"
      "<item_property item_property_id=\"6\"/></item_properties></item>"
      "<item item_alias=\"A1\" setstatus=\"0\" status=\"0\"/>"
      "</items></project></projects></project_group>";
  EXPECT_TRUE(outcome.posted.contains(expected)) << outcome.posted.constData();
  // One line for each item left in the document: three go in, one is dropped as a duplicate, two
  // are logged.
  const QStringList lines = xmlLog().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << xmlLog().toStdString();
  // Field 0 is the time, so the comparison starts at field 1: item code, project code, project
  // name, group, file name and the message, which is empty for an item without an error.
  EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 1), QStringLiteral("B2\tspr\tx\tmagazines\tjob.xml\t"));
  EXPECT_EQ(lines[1].section(QLatin1Char('\t'), 1), QStringLiteral("A1\tspr\tx\tmagazines\tjob.xml\t"));
  EXPECT_EQ(lines[0].section(QLatin1Char('\t'), 0, 0).size(), 19);  // yyyy-MM-dd HH:mm:ss
}

TEST_F(XmlQuorvane, AnItemIsADuplicateByGroupProjectAndCodeInAnyCase) {
  // Simple case folding, character by character (also beyond the BMP): no
  // "ss" for "\u00df". The same code in another project or group is no duplicate.
  const QByteArray items[][2] = {{"\xc3\x84pfel", "\xc3\xa4PFEL"},                  // Äpfel, äPFEL
                                 {"\xf0\x90\x90\x80x", "\xf0\x90\x90\xa8X"},        // Deseret capital and small long I
                                 {"\xe2\x84\xaa", "k"},                              // Kelvin sign
                                 {"\xc7\x85", "\xc7\x86"},                           // titlecase and small dz caron
                                 {"stra\xc3\x9f" "e", "STRASSE"}};                    // not the same
  QByteArray list;
  // Both spellings of a pair stand next to each other in the same project, so each pair leaves one
  // item if its codes fold to the same text and two if they do not.
  for (const auto& pair : items) list += "<item item_alias=\"" + pair[0] + "\"/><item item_alias=\"" + pair[1] + "\"/>";
  // After the pairs the same code x1 comes in four places. "spr" and "SPR" are one project in any
  // case, so X1 and the first x1 are duplicates, while project NEW in Magazines and NEW in Books
  // each keep their own x1. NEW is not in the model, which setstatus="1" permits; with "0" it
  // would be Error 150.
  const Outcome outcome = run(
      QStringLiteral("setprojectgroup=\"0\" setpc=\"0\" setstatus=\"1\" statusid=\"3\""),
      import("<project_group name=\"magazines\"><projects><project vandrel_identity_id=\"spr\" name=\"x\"><items>" + list +
             "<item item_alias=\"X1\"/></items></project><project vandrel_identity_id=\"SPR\" name=\"x\"><items>"
             "<item item_alias=\"x1\"/></items></project><project vandrel_identity_id=\"NEW\"><items>"
             "<item item_alias=\"x1\"/></items></project></projects></project_group>"
             "<project_group name=\"books\"><projects><project vandrel_identity_id=\"NEW\"><items>"
             "<item item_alias=\"x1\"/></items></project></projects></project_group>"));
  EXPECT_EQ(outcome.message, noServer);
  // Four pairs leave 4 items, the sharp-s pair leaves 2, SPR keeps 1 x1 and the two NEW projects 1
  // each: 4 + 2 + 1 + 2 = 9. The blank in "<item " keeps "<items>" out of the count.
  EXPECT_EQ(outcome.posted.count("<item "), 9) << outcome.posted.constData();
  // The literal is split before the e because a hex escape takes all hex digits that follow;
  // unsplit, the e would become part of the escape.
  EXPECT_TRUE(outcome.posted.contains("item_alias=\"stra\xc3\x9f" "e\"")) << outcome.posted.constData();
  EXPECT_TRUE(outcome.posted.contains("item_alias=\"STRASSE\"")) << outcome.posted.constData();
}

TEST_F(XmlQuorvane, StoringOnlyKeepsTheItemCodesAndPostsNothing) {
  const Outcome outcome =
      run(QStringLiteral("setprojectgroup=\"0\" setpc=\"0\" setstatus=\"1\" statusid=\"3\" option0=\"1\" "
                         "noxmlupload=\"1\" storeids=\"9\""),
          import("<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items>"
                 "<item item_alias=\"S1\"><item_properties><item_property item_property_id=\"9\" data=\"" +
                 QByteArray(5000, 'v') + "\"/></item_properties></item></items></project></projects></project_group>"));
  // No message about the server here: with noxmlupload="1" the action does not get as far as
  // posting, so it ends without an exception.
  EXPECT_EQ(outcome.message, QString());
  EXPECT_TRUE(outcome.posted.isEmpty());
  // The last argument is false so that the lookup only searches; with true, as used for seeding in
  // the other tests, an entry would be there whatever the action did.
  const itemCodeEntry* entry = itemCodes().lookup(QStringLiteral("S1"), QStringLiteral("SPR"), false);
  ASSERT_NE(entry, nullptr);
  // The data of property 9 goes in with 5000 characters and is stored cut to its first 4000.
  EXPECT_EQ(entry->getMeta(9), QString(4000, QLatin1Char('v')));
  EXPECT_FALSE(QFile::exists(home_.file(QStringLiteral("job.xml"))));  // the last action does not copy
}

TEST_F(XmlQuorvane, AnItemStoredUnderSeveralProjectsIsSentToEachOfThem) {
  // M1 is seeded under two projects in different groups, SPR in 7 and BK1 in 8, so one item has to
  // end up in two project_group elements.
  itemCodes().lookup(QStringLiteral("M1"), QStringLiteral("SPR"), true);
  itemCodes().lookup(QStringLiteral("M1"), QStringLiteral("BK1"), true);
  // The document names neither group nor project; both are filled in from the stored item code.
  // With setpc="0" such a group would have nothing to be identified by.
  const Outcome outcome = run(QStringLiteral("setprojectgroup=\"0\" setpc=\"5\" setstatus=\"1\" statusid=\"3\""),
                              import("<project_group><projects><project><items><item item_alias=\"M1\"/></items></project>"
                                     "</projects></project_group>"));
  EXPECT_EQ(outcome.message, noServer);
  // The document names the first project code stored; the other one follows as an extra group.
  EXPECT_EQ(outcome.posted,
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Quorvane_Import xmlns=\"urn:quorvane:import\"><project_groups>"
            "<project_group id=\"8\" name=\"Books\"><projects><project vandrel_identity_id=\"BK1\" name=\"Novel\"><items>"
            "<item item_alias=\"M1\" status=\"3\"/></items></project></projects></project_group>"
            "<project_group id=\"7\" name=\"Magazines\"><projects><project name=\"Spring\" vandrel_identity_id=\"SPR\">"
            "<items><item item_alias=\"M1\" status=\"3\"/></items></project></projects></project_group>\n"
            "</project_groups></Quorvane_Import>");
}

// U1 is stored under BK1 and now arrives under SPR. The document's own item is sent with statusid
// 3, and a second group is added in which U1 stands under BK1 with oldstatusid 4.
TEST_F(XmlQuorvane, AnItemStoredWithAnotherProjectAlsoGetsTheOldProjectsStatus) {
  itemCodes().itemCodeUnique = true;
  itemCodes().lookup(QStringLiteral("U1"), QStringLiteral("BK1"), true);
  const Outcome outcome =
      run(QStringLiteral("setprojectgroup=\"0\" setstatus=\"1\" statusid=\"3\" option2=\"1\" oldstatusid=\"4\""),
          import("<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items><item item_alias=\"U1\"/>"
                 "</items></project></projects></project_group>"));
  itemCodes().itemCodeUnique = false;
  EXPECT_EQ(outcome.message, noServer);
  // Checks only the added group, which comes after the document's own and is followed by a line
  // break before project_groups closes.
  EXPECT_TRUE(outcome.posted.endsWith(
      "</project_group><project_group id=\"8\" name=\"Books\"><projects><project name=\"Novel\" "
      "vandrel_identity_id=\"BK1\"><items><item item_alias=\"U1\" status=\"4\"/></items></project></projects>"
      "</project_group>\n</project_groups></Quorvane_Import>"))
      << outcome.posted.constData();
}

// The file of the old project cannot be moved to the folder the action names:
// it stays where it is, and Vandrel.log says which file and why.
TEST_F(XmlQuorvane, AnOldProjectsFileThatCannotBeMovedIsNamedInTheUserLog) {
  itemCodes().itemCodeUnique = true;
  itemCodes().lookup(QStringLiteral("U1"), QStringLiteral("BK1"), true);
  auto old = std::make_unique<File>();
  old->name = QStringLiteral("old.pdf");
  old->folder = QStringLiteral("/hot/Old/");
  // No such file is ever written, which is what makes the move fail.
  old->tempName = home_.file(QStringLiteral("missing-old.pdf"));
  // Item code and project code together match the entry seeded above; they tie this file to the
  // old project that the action finds for U1.
  old->itemCode = QStringLiteral("U1");
  old->projectCode = QStringLiteral("BK1");
  // The list takes the file over, and the reference is kept so that the test can ask for its
  // position after the run.
  File& kept = services_.flowModel.activeFiles().append(std::move(old));
  FolderNode target;
  target.name = home_.file(QStringLiteral("archive/"));
  const QString path = home_.file(QStringLiteral("job.xml"));
  testsupport::writeFile(path, import("<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items>"
                                      "<item item_alias=\"U1\"/></items></project></projects></project_group>"));
  // This test does not use run(), because oldDestFolder has to be set between reading the action
  // and calling doAction.
  auto* action = static_cast<actions::AXMLQuorvane*>(
      attach(actiontest::read(QStringLiteral("<action type=\"XML2Quorvane\" setprojectgroup=\"0\" setstatus=\"1\" "
                                             "statusid=\"3\" option3=\"1\"/>"))));
  ASSERT_TRUE(action);
  // The action gets a plain pointer, so target, a local of this test, has to be alive during
  // doAction.
  action->oldDestFolder = &target;
  file_.name = QStringLiteral("job.xml");
  file_.folder = QStringLiteral("/hot/In/");
  file_.tempName = path;
  // Only the fact that it throws is checked here. What became of the old file shows in the two
  // effects below: its place in the list and the line in the log.
  EXPECT_THROW(action->doAction(file_, environment_), CWException);
  itemCodes().itemCodeUnique = false;
  // Index 0 means that the file is still in the list of active files, as its first entry.
  EXPECT_EQ(services_.flowModel.activeFiles().indexOf(kept), 0);
  const QString userLog = QString::fromUtf8(testsupport::readFile(home_.file(QStringLiteral("Vandrel.log"))));
  // The log names the file by its folder and name in the model, "/hot/Old/" + "old.pdf", and not
  // by its temporary path.
  EXPECT_TRUE(userLog.contains(QStringLiteral("/hot/Old/old.pdf of the old project is not moved: "))) << userLog.toStdString();
}

TEST_F(XmlQuorvane, GroupsLeftEmptyAreRemovedAndADocumentWithoutGroupsIsLogged) {
  // Of the two SPR projects with empty items the one with activity_type 0 stays and the one with 1
  // is removed. Group 8 has no project at all and goes as a whole.
  Outcome outcome = run(QStringLiteral("setprojectgroup=\"0\" setstatus=\"1\" statusid=\"3\""),
                        import("<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\" activity_type=\"0\">"
                               "<items/></project><project vandrel_identity_id=\"SPR\" activity_type=\"1\"><items/></project>"
                               "</projects></project_group><project_group id=\"8\"><projects/></project_group>"));
  EXPECT_EQ(outcome.message, noServer);
  EXPECT_TRUE(outcome.posted.contains("<project_groups><project_group id=\"7\" name=\"Magazines\"><projects><project "
                                      "vandrel_identity_id=\"SPR\" activity_type=\"0\"><items/></project></projects>"
                                      "</project_group></project_groups>"))
      << outcome.posted.constData();
  // file_ still carries the document of the first run; it is cleared so that nothing of it is
  // there when the second run starts.
  file_.editExtras().postData.clear();
  outcome = run(QStringLiteral("setprojectgroup=\"0\""), import(""));
  EXPECT_EQ(outcome.message, noServer);
  // The log line keeps its usual fields: item code, project code and project name are empty, and
  // the text takes the place of the group name. The last field is empty because this is not logged
  // as an error.
  EXPECT_TRUE(xmlLog().endsWith(QStringLiteral("\t\t\t\tNo project groups\tjob.xml\t\n"))) << xmlLog().toStdString();
}

// One row of the error table: the action's attributes, the groups sent and what must come back.
struct ErrorCase {
  // Becomes part of the test's name, so it must be unique in the table and use only characters
  // GoogleTest accepts there: letters, digits and underscores.
  const char* name;
  const char* attributes;
  // A QByteArray and not a plain pointer, because most rows join their text from pieces and the
  // row has to own the result.
  QByteArray groups;
  // Compared as a whole with the exception's text and again with the end of xml.log, so a change
  // of wording in the action must be repeated here.
  const char* message;
  // The expected failNow(). It is false for Errors 150 and 154, where the document names a project
  // or item that is not known, and true for the other rows.
  bool failFlag;
};

// The table lives in a function so that it is built on the first call, whenever GoogleTest asks
// for it; sprItem has to come before cases, which uses it.
const std::vector<ErrorCase>& errorCases() {
  // Valid on its own as long as it stands in group 7. Rows using it fail because of the group
  // around it: given twice, without id and name, with the unknown id 99, or with id 8 although SPR
  // belongs to 7.
  static const QByteArray sprItem = "<projects><project vandrel_identity_id=\"SPR\"><items><item item_alias=\"1\"/></items>"
                                    "</project></projects>";
  static const std::vector<ErrorCase> cases{
      {"Error146", "setprojectgroup=\"1\" setpc=\"0\"",
       "<project_group id=\"7\">" + sprItem + "</project_group><project_group id=\"7\">" + sprItem + "</project_group>",
       "Error 146: There can only be one project group in a xml if option set projectgroup is enabled", true},
      {"Error147", "setprojectgroup=\"0\"", "<project_group>" + sprItem + "</project_group>",
       "Error 147: Neither projectgroup id nor name attributes found in xml", true},
      {"Error148", "setprojectgroup=\"0\"", "<project_group id=\"99\">" + sprItem + "</project_group>",
       "Error 148: Projectgroup does not have valid id or valid name", true},
      {"Error149", "setprojectgroup=\"0\"",
       "<project_group id=\"7\"><projects><project><items><item item_alias=\"1\"/></items></project></projects></project_group>",
       "Error 149: vandrel_identity_id attribute not found in xml", true},
      {"Error150", "setprojectgroup=\"0\" setstatus=\"0\"",
       "<project_group id=\"7\"><projects><project vandrel_identity_id=\"NEW\"><items><item item_alias=\"1\"/></items>"
       "</project></projects></project_group>",
       "Error 150: XML 2 Quorvane action does not set status, this is only allowed for projects and items allready in "
       "Quorvane, but this projectcode (NEW) does not exist in Quorvane",
       false},
      {"Error151", "setprojectgroup=\"0\"", "<project_group id=\"8\">" + sprItem + "</project_group>",
       "Error 151: Existing project (name Spring) has different projectgroup (Magazines) than the project (projectgroup "
       "Books) with the same projectcode in xml file",
       true},
      {"Error152", "setprojectgroup=\"0\"",
       "<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items><item/></items></project></projects>"
       "</project_group>",
       "Error 152: item_alias attribute not found in xml", true},
      {"Error154", "setprojectgroup=\"0\" setpc=\"4\"",
       "<project_group><projects><project><items><item item_alias=\"NOWHERE\"/></items></project></projects></project_group>",
       "Error 154: No matching existing file with itemcode NOWHERE", false},
      {"Error155", "setprojectgroup=\"0\" setpc=\"4\"",
       "<project_group><projects><project><items><item item_alias=\"A1\"/><item item_alias=\"B1\"/></items></project>"
       "</projects></project_group>",
       "Error 155: Existing items belong to different projects (project codes: SPR BK1)", true},
      {"LeadingZeroes", "setprojectgroup=\"0\"",
       "<project_group id=\"7\"><projects><project vandrel_identity_id=\"PG\"><items><item item_alias=\"01\"/></items>"
       "</project></projects></project_group>",
       "Leading zeroes not allowed in 'item_alias' attribute for projects with pagenumbers", true},
      {"NoMatchingGroup", "setprojectgroup=\"1\" projectgroup_id=\"99\"", "<project_group>" + sprItem + "</project_group>",
       "Error : No matching Project Group", true},
  };
  return cases;
}

class XmlQuorvaneErrors : public XmlQuorvane, public testing::WithParamInterface<ErrorCase> {};

TEST_P(XmlQuorvaneErrors, TheDocumentFailsWithTheSystemsMessageLoggedOnce) {
  // Seeded for each row, though only Error 155 needs both: its two items then belong to SPR and
  // BK1. The codes "1" and NOWHERE are left out on purpose, the latter so that Error 154 finds no
  // match.
  itemCodes().lookup(QStringLiteral("A1"), QStringLiteral("SPR"), true);
  itemCodes().lookup(QStringLiteral("B1"), QStringLiteral("BK1"), true);
  const Outcome outcome = run(QLatin1String(GetParam().attributes), import(GetParam().groups));
  EXPECT_EQ(outcome.message, QLatin1String(GetParam().message));
  EXPECT_EQ(outcome.keep, GetParam().failFlag);
  // These errors stop the action before a finished document is put on the file.
  EXPECT_TRUE(outcome.posted.isEmpty());
  EXPECT_TRUE(xmlLog().endsWith(QStringLiteral("\tjob.xml\t") + QLatin1String(GetParam().message) + u'\n'))
      << xmlLog().toStdString();
  // A second failure of the same file is not logged again.
  const QString logged = xmlLog();
  // Uses the same file_ with the same content. The outcome is of no interest; comparing the whole
  // log afterwards shows that not even a different line was added.
  run(QLatin1String(GetParam().attributes), import(GetParam().groups));
  EXPECT_EQ(xmlLog(), logged);
}

// The lambda names each instance after its row, so a failure reads as Error151 and not as a number
// in the table.
INSTANTIATE_TEST_SUITE_P(Fixtures, XmlQuorvaneErrors, testing::ValuesIn(errorCases()),
                         [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The namespace has a schema, but Quorvane_Export is not an element it declares. Only the start of
// the message is compared, as the rest is the detail of the validation.
TEST_F(XmlQuorvane, ADocumentTheSchemasRefuseIsError153) {
  const Outcome outcome = run(QStringLiteral("setprojectgroup=\"0\""),
                              "<Quorvane_Export xmlns=\"urn:quorvane:import\"><project_group id=\"7\"><projects><project "
                              "vandrel_identity_id=\"SPR\"><items><item item_alias=\"1\"/></items></project></projects>"
                              "</project_group></Quorvane_Export>");
  EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Error 153: XML file could not be validated: "))) << outcome.message.toStdString();
  EXPECT_TRUE(outcome.keep);
}

TEST_F(XmlQuorvane, WithoutSchemasNothingValidates) {
  // Takes out the schema SetUp added. The document below is otherwise a good one, so the error can
  // only come from the lack of a schema for its namespace.
  services_.flowModel.schemas.clear();
  const Outcome outcome = run(QStringLiteral("setprojectgroup=\"0\""),
                              import("<project_group id=\"7\"><projects><project vandrel_identity_id=\"SPR\"><items>"
                                     "<item item_alias=\"1\"/></items></project></projects></project_group>"));
  EXPECT_EQ(outcome.message, QStringLiteral("Error 153: XML file could not be validated: no schema for namespace "
                                            "'urn:quorvane:import' (line 1 pos 0 : <Quorvane_Import>)"));
}

TEST_F(XmlQuorvane, AStyleSheetTransformsTheFileWithTodaysDate) {
  const QString sheet = home_.file(QStringLiteral("import.xsl"));
  // The result has to be in the import namespace to match SetUp's schema. The item code is built
  // from the order's number and the todaydate parameter, which the action must pass in, as the
  // sheet gives it no default.
  testsupport::writeFile(sheet,
                         "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                         "<xsl:param name=\"todaydate\"/><xsl:template match=\"/order\">"
                         "<Quorvane_Import xmlns=\"urn:quorvane:import\"><project_groups><project_group id=\"7\"><projects>"
                         "<project vandrel_identity_id=\"SPR\"><items><item item_alias=\"{@no}-{$todaydate}\"/></items>"
                         "</project></projects></project_group></project_groups></Quorvane_Import></xsl:template>"
                         "</xsl:stylesheet>");
  auto loaded = actions::StyleSheet::load(sheet);
  const QString attributes = QStringLiteral("setprojectgroup=\"0\" stylesheettype=\"2\" stylesheetfile=\"%1\"").arg(sheet);
  // The check loads the style sheet; here it is handed over directly.
  const QString path = home_.file(QStringLiteral("job.xml"));
  testsupport::writeFile(path, "<order no=\"77\"/>");
  // dynamic_cast gives null for an action of another class, and the assertion then ends the test
  // before styleSheet is set.
  auto* xmlAction = dynamic_cast<actions::AXMLQuorvane*>(
      attach(actiontest::read(QStringLiteral("<action type=\"XML2Quorvane\" %1/>").arg(attributes))));
  ASSERT_NE(xmlAction, nullptr);
  xmlAction->styleSheet = loaded;
  file_.tempName = path;
  // The transformed document goes the usual way up to the post, which throws for want of a server;
  // by then postData holds the result.
  EXPECT_THROW(xmlAction->doAction(file_, environment_), CWException);
  // The date has eight digits without separators, so order 77 gives an item code of the form
  // 77-yyyyMMdd.
  const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1();
  EXPECT_TRUE(file_.extras().postData.contains("item_alias=\"77-" + today + "\"")) << file_.extras().postData.constData();
}

TEST_F(XmlQuorvane, AnEmptyTransformationIsIgnoredOrError145) {
  const QString sheet = home_.file(QStringLiteral("empty.xsl"));
  // Text output and an empty template for the root make a sheet that runs without error but writes
  // nothing at all.
  testsupport::writeFile(sheet, "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                "<xsl:output method=\"text\"/><xsl:template match=\"/\"/></xsl:stylesheet>");
  for (const bool ignore : {true, false}) {
    const QString path = home_.file(QStringLiteral("job.xml"));
    testsupport::writeFile(path, "<order/>");
    auto* xmlAction = dynamic_cast<actions::AXMLQuorvane*>(attach(actiontest::read(
        QStringLiteral("<action type=\"XML2Quorvane\" stylesheettype=\"2\" ignoreemptyxsloutput=\"%1\"/>")
            .arg(ignore ? 1 : 0))));
    xmlAction->styleSheet = actions::StyleSheet::load(sheet);
    // A new File for each pass, so that the second one does not start with anything the first left
    // behind.
    File file;
    file.tempName = path;
    if (ignore) {
      // Ignoring means that the action reports success and leaves the source document where it is.
      EXPECT_TRUE(xmlAction->doAction(file, environment_));
      EXPECT_TRUE(QFile::exists(path));
    } else {
      try {
        xmlAction->doAction(file, environment_);
        // Reached only if no exception came, in which case the missing Error 145 has to count as a
        // failure.
        ADD_FAILURE();
      } catch (const CWException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error 145: Could not load output from XSL processor"));
      }
    }
  }
}

}  // namespace
