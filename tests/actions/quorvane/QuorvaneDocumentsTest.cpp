// The documents the actions send to Quorvane, against the golden files of
// tests/actions/fixtures/quorvane: the Quorvane_Import documents (status,
// metadata, new project with a custom view) and the PACKAGE entries of the
// upload and add-project actions.
#include "actions/PackageEntries.h"
#include "actions/import/QuorvaneImportDocument.h"
#include "actions/quorvane/QuorvanePoster.h"

#include "actions/ActionTestSupport.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/ModelServices.h"
#include "model/flow/QuorvaneRecords.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using actiontest::read;

// Each document function takes the namespace as an argument, and the golden files are compared
// byte for byte, so a change here needs the same change in those files.
const QString importNamespace = QStringLiteral("http://quorvane.net/schemas/Quorvane_Import");

// Returns the raw bytes, so a comparison also covers the XML declaration, white space, line ends
// and encoding. Callers turn their QString into UTF-8 first.
QByteArray documentGolden(const char* name) {
  return testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/actions/fixtures/quorvane/") +
                               QLatin1String(name));
}

// Gives the tests one item that differs in its status alone. A test that needs another value
// changes the returned copy.
actions::ImportItem springItem(int status) {
  actions::ImportItem item;
  item.groupId = 7;
  item.groupName = QStringLiteral("Magazines");
  item.projectName = QStringLiteral("Spring");
  item.projectCode = QStringLiteral("SPR");
  item.itemCode = QStringLiteral("12345");
  item.status = status;
  return item;
}

// A fixed time keeps the package text the same on each run, as the golden files need. The 10 at
// the end is milliseconds, which a package writes with three digits: 2024-05-06_07-08-09-010.
const QDateTime packageTime(QDate(2024, 5, 6), QTime(7, 8, 9, 10));

}  // namespace

TEST(QuorvaneImportDocuments, StatusMetadataAndCustomViewDocumentsEqualTheirGoldenFiles) {
  EXPECT_EQ(actions::statusDocument(importNamespace, springItem(3)).toUtf8(), documentGolden("status.xml"));
  // Controls become "_<57344 + code>_"; the text is UTF-8 once, not twice.
  const QString metadata = actions::metadataDocument(
      importNamespace, springItem(4), {{2, QStringLiteral("Blue\tsky \u00e9")}, {5, QString()}});
  // The tab in property 2 has code 9 and 57344 + 9 = 57353, so it is written as _57353_. The é
  // must come out as the two bytes C3 A9; encoding it twice would give four. Property 5 has a null
  // string as its value and covers the case of a property without text.
  EXPECT_EQ(metadata.toUtf8(), documentGolden("metadata.xml"));
  actions::CustomViewProject project;
  project.groupId = 7;
  project.groupName = QStringLiteral("Magazines");
  project.projectCode = QStringLiteral("NEW");
  project.customViewId = 5;
  project.areaId = 9;
  project.firstPage = 2;
  project.lastPage = 7;
  EXPECT_EQ(actions::customViewProjectDocument(importNamespace, project).toUtf8(), documentGolden("customview.xml"));
}

// The values hold text that looks like QString::arg places. If a document were filled by chained
// arg calls, a later call would replace a %1 that came in with an earlier value.
TEST(QuorvaneImportDocuments, ValuesAreEscapedAndNeverTakenForPlaces) {
  actions::ImportItem item = springItem(3);
  item.groupName = QStringLiteral("A&B \"x\"");
  // Traced through the escaping, %1 and %2 stay as they are, the tab becomes &#x9; and the angle
  // brackets become &lt; and &gt;. An XML reader turns a raw tab in an attribute into a space, so
  // the character reference is what keeps it. This differs from property data, where a control
  // becomes a number between underscores.
  item.itemCode = QStringLiteral("%1\t<%2>");
  const QString text = actions::statusDocument(importNamespace, item);
  EXPECT_TRUE(text.contains(QStringLiteral("name=\"A&amp;B &quot;x&quot;\"")));
  EXPECT_TRUE(text.contains(QStringLiteral("item_alias=\"%1&#x9;&lt;%2&gt;\" status=\"3\"")));
  // Without properties a metadata document carries the item and status only.
  EXPECT_FALSE(actions::metadataDocument(importNamespace, springItem(0), {}).contains(QStringLiteral("item_properties")));
}

TEST(QuorvanePackageEntries, TheUploadEntryCarriesSizeNameStatusAndLayer) {
  ProjectType project;
  project.id = 11;
  File file;
  file.name = QStringLiteral("SPR12345.pdf");
  file.folder = QStringLiteral("/hot/In/");
  file.itemCode = QStringLiteral("12345");
  file.projectCode = QStringLiteral("SPR");
  file.hash = QStringLiteral("0123456789ABCDEF0123456789ABCDEF");
  file.size = 1200;
  // The upload name is kept apart from the file's own name; the entry's uploadname attribute takes
  // this one.
  file.editExtras().uploadName = QStringLiteral("SPR12345_20240506.pdf");
  // The file holds a plain pointer, so the project must live as long as the file is used. Its id
  // 11 becomes project_id in the entry.
  file.project = &project;
  ModelServices services;

  const auto upload = read(QStringLiteral(
      "<action type=\"MoveCopyQuorvane\" move=\"0\" uploadtype=\"2\" setstatus=\"1\" statusid=\"3\"/>"));
  ASSERT_TRUE(upload);
  // An output argument: the writer puts the kind of the entry here when the string is still empty.
  // A kind that is already set stays.
  QString kind;
  EXPECT_EQ(actions::writePackageAction(*upload, file, services, kind, packageTime).toUtf8(),
            documentGolden("upload-entry.xml"));
  EXPECT_EQ(kind, QStringLiteral("FILE"));

  // A page upload names its note; without a status there is no statuscode.
  const auto pages = read(QStringLiteral("<action type=\"MoveCopyQuorvane\" move=\"1\" uploadtype=\"1\" setstatus=\"0\"/>"));
  ASSERT_TRUE(pages);
  // The same file goes through a second action, so the differences in the text come from the
  // action's attributes. The kind still holds FILE from the first call.
  const QString entry = actions::writePackageAction(*pages, file, services, kind, packageTime);
  EXPECT_TRUE(entry.contains(QStringLiteral("<action name=\"FILE\" size=\"1200\" uploadname=\"SPR12345_20240506.pdf\" move=\"1\" />")));
  // The comparison is exact: the two spaces before layer and the line end belong to the expected
  // text.
  EXPECT_TRUE(entry.contains(QStringLiteral("<info project_id=\"11\" itemcode=\"12345\"  layer=\"-1\" note=\"2\"/>\n")));
}

TEST(QuorvanePackageEntries, AnAddProjectActionAsksForAnUnknownProjectOnly) {
  ModelServices services;
  FlowModel& model = services.flowModel;
  auto group = std::make_unique<serverFolderType>();
  group->id = 7;
  group->name = QStringLiteral("Magazines");
  // The model takes over the group. It has to be there before the action is linked, because
  // linking looks up projectgroup_id 7 among the model's groups.
  model.projectGroups.push_back(std::move(group));
  auto made = read(QStringLiteral("<action type=\"AddProject\" setprojectgroup=\"1\" projectgroup_id=\"7\"/>"));
  ASSERT_TRUE(made);
  // The action finds its project groups in the model whose tree holds it.
  auto* action = static_cast<actions::ActionNode*>(&addFlowNode(model.root(), std::move(made)));
  // Linking comes after the node is in the tree. The unique_ptr was moved into the tree and is now
  // null, so the test goes on with the plain pointer, which the tree keeps valid.
  action->linkAfterRead(model);

  File file;
  file.name = QStringLiteral("NEW00004.pdf");
  file.folder = QStringLiteral("/hot/In/");
  file.projectCode = QStringLiteral("NEW");
  file.itemCode = QStringLiteral("00004");
  // An unknown project is marked by the address of the shared nullProject object, not by a null
  // pointer.
  file.project = &model.nullProject;
  QString kind;
  EXPECT_EQ(actions::writePackageAction(*action, file, services, kind, packageTime).toUtf8(),
            documentGolden("newproject-entry.xml"));
  EXPECT_EQ(kind, QStringLiteral("ADDPROJECT"));

  ProjectType known;
  known.id = 12;
  file.project = &known;
  // Without this the string would still hold ADDPROJECT, and the last check could not show that
  // the call leaves the kind alone when it writes no entry.
  kind.clear();
  EXPECT_TRUE(actions::writePackageAction(*action, file, services, kind, packageTime).isEmpty());
  EXPECT_TRUE(kind.isEmpty());
}

TEST(QuorvaneStatusPost, AStatusThatCannotBePostedIsLoggedNotThrown) {
  File file;
  file.name = QStringLiteral("SPR12345.pdf");
  file.projectCode = QStringLiteral("SPR");
  file.itemCode = QStringLiteral("12345");
  file.project = &FlowModel::nullProject;
  // No status entry matches ("Error 60"), and no Quorvane server is set.
  const auto byList = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" setstatus=\"2\"/>"));
  const auto fixed = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" setstatus=\"1\" statusid=\"3\"/>"));
  ASSERT_TRUE(byList && fixed);
  // One action takes its status from a list and the other has the fixed id 3, so both ways of
  // choosing a status are tried. Either way the caller gets an empty status and no exception.
  for (auto* action : {byList.get(), fixed.get()}) {
    QString status;
    EXPECT_NO_THROW(status = action->postStatus(file));
    EXPECT_TRUE(status.isEmpty());
  }
}

TEST(QuorvanePoster, TheProjectGroupFollowsTheActionsSetting) {
  ModelServices services;
  FlowModel& model = services.flowModel;
  for (const auto& [id, name] : {std::pair{7, "Magazines"}, std::pair{8, "Books"}}) {
    auto group = std::make_unique<serverFolderType>();
    group->id = id;
    group->name = QString::fromLatin1(name);
    model.projectGroups.push_back(std::move(group));
  }
  // Setting 0 gives no group although both an id and a name are present. Setting 1 takes the group
  // by id, so 7 gives Magazines and the name Books is ignored. Setting 3 goes by the name in any
  // letter case: books finds Books in spite of id 7, and Comics, which the model lacks, gives
  // none.
  const struct {
    const char* attributes;
    const char* nameGroup;  // the group the template took from the name
    const char* expected;   // nullptr: none
  } cases[] = {
      {"setprojectgroup=\"0\" projectgroup_id=\"7\"", "Books", nullptr},
      {"setprojectgroup=\"1\" projectgroup_id=\"7\"", "Books", "Magazines"},
      {"setprojectgroup=\"3\" projectgroup_id=\"7\"", "books", "Books"},
      {"setprojectgroup=\"3\"", "Comics", nullptr},
  };
  for (const auto& c : cases) {
    auto made = read(QStringLiteral("<action type=\"MoveCopyFolder\" move=\"1\" %1/>").arg(QLatin1String(c.attributes)));
    ASSERT_TRUE(made) << c.attributes;
    auto* action = static_cast<actions::ActionNode*>(&addFlowNode(model.root(), std::move(made)));
    // The groups were added before the loop, so each action can find them when it is linked.
    action->linkAfterRead(model);
    File file;
    file.name = QStringLiteral("SPR12345.pdf");
    file.editExtras().projectGroupCode = QString::fromLatin1(c.nameGroup);
    // The poster is a temporary and is gone after this statement, so the returned group must not
    // belong to it. A null result means the file has no group.
    const serverFolderType* group = actions::QuorvanePoster(*action).groupForFile(file);
    EXPECT_EQ(group ? group->name : QString(), c.expected ? QString::fromLatin1(c.expected) : QString()) << c.attributes;
  }
}
