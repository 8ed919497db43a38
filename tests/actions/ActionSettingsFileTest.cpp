// Actions read by the settings file: real action objects linked to the
// model's folders, status codes and project groups, written back with the
// folder numbers of the save.
#include "actions/ActionFactory.h"
#include "app/cipher/PasswordCipher.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// The hand-made settings file of the model tests, with real stored passwords.
QByteArray fixture() {
  QByteArray text =
      testsupport::readFile(testsupport::sourceDir() + QStringLiteral("/tests/model/fixtures/Vandrel.XML"));
  // The quotes in the search text limit the replacement to attribute values that are exactly C2,
  // so the letters stay untouched inside longer values.
  return text.replace("\"C2\"", "\"" + encodePassword(QStringLiteral("secret")).toUtf8() + "\"");
}

// A settings file with its own model, field list and program folder, so that the tests share
// nothing. Passing false leaves the action reader out, which is the state the last test needs.
struct Loaded {
  explicit Loaded(bool withActions = true) {
    fields.makeBuiltIns();
    // The hook has to be in place before `loadXMLData`, since the actions are made while the
    // settings are read.
    if (withActions) actions::installActionReader(file.hooks());
  }
  // The order of the calls sets the index by which actions refer to a code: adding 7 and then 8
  // gives them 0 and 1.
  void addStatusCode(int id) {
    auto code = std::make_unique<statusCodeType>();
    code->id = id;
    model.statusCodes.push_back(std::move(code));
  }
  // Folder numbers start at 1, so folder 1 is element 0. A number outside the list, 0 included,
  // makes `at` throw. The number is a position, so after a deletion the later folders answer to a
  // number one lower.
  FolderNode* folder(int number) { return model.folders().at(std::size_t(number - 1)).get(); }
  std::vector<ActionNodeBase*> actionsOf(int folderNumber) {
    // The cast is unchecked: the folder's first child must be a template, as it is in the settings
    // these tests load.
    return static_cast<const templateType*>(folder(folderNumber)->children().at(0))->actions();
  }

  // The order of these members matters. `file` is built from the four above it, so it must be
  // declared last.
  testsupport::ProgramFolder program;
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file{model, fields, writer, program.path(), program.path()};
};

}  // namespace

TEST(ActionSettingsFile, ActionsAreLinkedToTheFoldersStatusCodesAndGroupsOfTheModel) {
  Loaded s;
  // The codes and the group go into the model before loading, so that the ids in the file can be
  // turned into list positions while the actions are read.
  s.addStatusCode(7);
  s.addStatusCode(8);
  auto group = std::make_unique<serverFolderType>();
  group->id = 77;
  group->name = QStringLiteral("Ads & Co");
  s.model.projectGroups.push_back(std::move(group));
  const QByteArray golden = fixture();
  ASSERT_EQ(s.file.loadXMLData(golden), settingsReadSettings);
  const QByteArray written = s.file.documentBytes();
  // On a mismatch the result is left in the build folder, where it can be compared with the
  // fixture by a tool.
  if (written != golden) testsupport::writeFile(testsupport::binaryDir() + QStringLiteral("/actions-roundtrip.XML"), written);
  EXPECT_EQ(written, golden);

  const std::vector<ActionNodeBase*> list = s.actionsOf(1);
  // The checks below index up to `list[9]`, so a shorter list must stop the test here.
  ASSERT_EQ(list.size(), 10u);
  // Kind 3 stands twice because the fixture has two such actions: `list[3]` copies, and `list[4]`
  // waits for a status before it moves.
  const int kinds[] = {0, 1, 2, 3, 3, 4, 5, 6, 7, 8};
  for (std::size_t i = 0; i < list.size(); ++i) {
    // This also backs the unchecked cast to `ActionNode` made for `list[2]` below.
    EXPECT_NE(dynamic_cast<actions::ActionNode*>(list[i]), nullptr) << i;
    EXPECT_EQ(list[i]->kind(), kinds[i]) << i;
  }
  const ActionFolderLinks upload = list[0]->folderLinks();
  EXPECT_EQ(upload.destination, s.folder(3));
  EXPECT_EQ(upload.notificationFolder, s.folder(3));
  EXPECT_EQ(list[0]->statusIndex, -2);  // status 17 is not in the list: written back as stored
  EXPECT_TRUE(list[0]->enableStatusWait);
  EXPECT_EQ(list[0]->priority, 3);
  EXPECT_EQ(list[2]->folderLinks().ownTarget, s.folder(2));
  // Position 0 is the group with id 77, the only one in the model.
  EXPECT_EQ(static_cast<actions::ActionNode*>(list[2])->projectGroupIndex, 0);
  EXPECT_TRUE(list[3]->copies());
  EXPECT_EQ(list[3]->folderLinks().destination, s.folder(2));
  EXPECT_EQ(list[3]->overwriteMode(), OverwriteMode::fail);
  EXPECT_EQ(list[3]->statusIndex, 0);
  EXPECT_TRUE(list[4]->waitsForStatusBeforeMove());
  EXPECT_EQ(list[4]->waitStatusIndex, 1);
  EXPECT_EQ(list[4]->folderLinks().alternativeDestination, s.folder(3));
  EXPECT_EQ(list[4]->overwriteVersion(), QStringLiteral("-v$version"));
  const ActionFolderLinks distribute = list[8]->folderLinks();
  EXPECT_TRUE(distribute.usesFolderPrefixList);
  EXPECT_EQ(distribute.prefixDefaultFolder, s.folder(3));
  // The vectors are compared whole, so the folders must also come in the order of the prefix list,
  // here folder 2 before folder 1.
  EXPECT_EQ(distribute.prefixFolders, (std::vector<FolderNode*>{s.folder(2), s.folder(1)}));
  EXPECT_EQ(list[9]->convertType, 3);

  const std::vector<ActionNodeBase*> imports = s.actionsOf(3);
  ASSERT_EQ(imports.size(), 1u);
  EXPECT_EQ(imports[0]->convertType, 2);  // the import type
  EXPECT_EQ(imports[0]->folderLinks().prefixFolders, (std::vector<FolderNode*>{s.folder(1)}));
}

// Actions hold pointers to folder nodes, and the numbers are worked out when the document is
// written. The test deletes the middle one of three folders and reads the new numbers from the
// saved text.
TEST(ActionSettingsFile, DeletingAFolderRenumbersTheFolderIdsTheActionsWrite) {
  Loaded s;
  ASSERT_EQ(s.file.loadXMLData(fixture()), settingsReadSettings);
  // Folder 2 goes: what named it names no folder, folder 3 becomes folder 2.
  s.model.deleteFolder(*s.folder(2));
  const QString saved = QString::fromUtf8(s.file.documentBytes());
  // Cuts one action out of the saved text, so that a match cannot come from another action. If the
  // start is not found the result is empty, and the `contains` checks on it fail.
  const auto element = [&saved](const char* start) {
    const qsizetype at = saved.indexOf(QLatin1String(start));
    return at < 0 ? QString() : saved.mid(at, saved.indexOf(QLatin1String("</action>"), at) - at);
  };
  const QString upload = element("<action displaynam=\"Upload &amp; go\"");
  EXPECT_TRUE(upload.contains(QStringLiteral(" destinationfolderid=\"2\" "))) << upload.toStdString();
  EXPECT_TRUE(upload.contains(QStringLiteral(" notificationfolderid=\"2\" ")));
  // This action's own target was folder 2. With the folder gone, 0 is written for "no folder".
  EXPECT_TRUE(element("<action displaynam=\"XML Export\"").contains(QStringLiteral(" olddestfolderid=\"0\" ")));
  EXPECT_TRUE(element("<action displaynam=\"Copy\" type=\"MoveCopyFolder\"")
                  .contains(QStringLiteral(" destinationfolderid=\"0\" ")));
  EXPECT_TRUE(element("<action displaynam=\"CREO\"").contains(QStringLiteral(" destinationfolderid=\"2\" ")));
  const QString distribute = element("<action displaynam=\"Distribute\"");
  // These coordinates are the same in the three prefix entries. `flowpt1x` stays outside because
  // it is 5 in one of them.
  const QString points = QStringLiteral("flowpt1y=\"0\" flowpt2x=\"0\" flowpt2y=\"0\"");
  EXPECT_TRUE(distribute.contains(QStringLiteral("prefix=\"\" source=\"0\" regexp=\"0\"  flowpt1x=\"0\" %1 prefixfolder=\"2\" "
                                                 "lookupid=\"0\" default=\"1\" />").arg(points)))
      << distribute.toStdString();
  // The folder of this entry was the deleted one. Here the attribute is left out altogether,
  // whereas the destination attributes above are written as 0.
  EXPECT_TRUE(distribute.contains(
      QStringLiteral("prefix=\"A?\" source=\"0\" regexp=\"0\"  flowpt1x=\"5\" %1 lookupid=\"0\" />").arg(points)));
  // Folder 1 stood before the deleted folder, so its number stays 1.
  EXPECT_TRUE(distribute.contains(
      QStringLiteral("prefix=\"B\" source=\"0\" regexp=\"0\"  flowpt1x=\"0\" %1 prefixfolder=\"1\" lookupid=\"0\" />")
          .arg(points)));
  const QString import = element("<action displaynam=\"Import\"");
  EXPECT_TRUE(import.contains(QStringLiteral(" altdestinationfolderid=\"2\" ")));
  EXPECT_TRUE(import.contains(QStringLiteral(" prefixfolder0=\"1\" ")));
}

TEST(ActionSettingsFile, MetadataFieldsTheListLacksAreRegistered) {
  Loaded s;
  // Three attributes name metadata ids. 91 is a built-in field, while 3001 and 3002 are not in the
  // list yet.
  ASSERT_EQ(s.file.loadXMLData("<vandrel><folders><folder id=\"1\" name=\"/in/\"/></folders><templatelist>"
                               "<template name=\"t\"/></templatelist><groups><group id=\"1\" name=\"g\"><folders>"
                               "<folder orgid=\"1\"><templates><template orgid=\"1\"><actions>"
                               "<action type=\"XML2Quorvane\" metaids=\"91;3001\" storeids=\"3002\" uploadids=\"3001\"/>"
                               "</actions></template></templates></folder></folders></group></groups></vandrel>"),
            settingsReadSettings);
  for (int id : {3001, 3002}) {
    const auto field = s.fields.find(id);
    ASSERT_TRUE(field.has_value()) << id;
    EXPECT_EQ(field->name, QLatin1String(MetaFieldList::placeholderName));
  }
  // 3001 is named by both `metaids` and `uploadids` but is added once, so the list grows by two
  // and not by three.
  EXPECT_EQ(s.fields.fields().size(), std::size_t(MetaFieldList::builtInCount + 2));
  EXPECT_TRUE(s.file.documentBytes().contains("<custommeta id=\"3001\" data=\"Please Enter Text\"/>"));
}

TEST(ActionSettingsFile, WithoutTheActionClassesTheSettingsAreNotSavedOverTheActions) {
  Loaded s(false);
  ASSERT_EQ(s.file.loadXMLData(fixture()), settingsReadSettings);
  // Without the reader the actions in the file are passed over, so a save from this model would
  // write the templates without them.
  EXPECT_TRUE(s.actionsOf(1).empty());
  // The call returns true although nothing is written, so its result alone does not tell that a
  // file was saved.
  EXPECT_TRUE(s.file.saveSettings());
  // The settings were loaded from bytes and the test put no Vandrel.XML in the program folder, so
  // a file there could only come from the save.
  EXPECT_FALSE(QFileInfo::exists(s.program.file(QStringLiteral("Vandrel.XML"))));
}
