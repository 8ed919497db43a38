// A flow read from a settings file runs with the action objects the reader
// built: hot folder -> template -> move-or-copy action -> target folder.
#include "IntakeFixture.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/ActionFactory.h"
#include "engine/EngineServices.h"
#include "engine/intake/Intake.h"
#include "engine/processing/CPerformAction.h"
#include "model/files/ProcessingSettings.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "model/xml/CSave.h"

#include <gtest/gtest.h>

namespace {

// The four markers are filled in a single arg() call, so a percent sign inside a path is not taken
// for a later marker. Folder id 1 is the hot folder and id 2 the target; the group refers to them
// by orgid, and an action reaches the target with destinationfolderid="2".
QByteArray settingsText(const intaketest::IntakeFolders& f, const char* action) {
  return QStringLiteral(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<vandrel type=\"vandrel_setup\" gridsize=\"32\">\n"
             "<templatelist>\n<template name=\"PDF\" extension=\"*.PDF\" nopccheck=\"1\" pnall=\"1\"/>\n</templatelist>\n"
             "<folders>\n<folder id=\"1\" name=\"%1\"/>\n<folder id=\"2\" name=\"%2\"/>\n</folders>\n"
             "<groups>\n<group id=\"1\" name=\"Flow\" active=\"1\"><folders>\n"
             "<folder orgid=\"1\"><templates>\n<template orgid=\"1\" failfolder=\"%3\">\n<actions>\n%4\n</actions>\n"
             "</template>\n</templates>\n</folder>\n<folder orgid=\"2\"/>\n</folders></group>\n</groups>\n</vandrel>\n")
      .arg(f.hotPath, f.targetPath, f.root + QStringLiteral("fail/"), QString::fromUtf8(action))
      .toUtf8();
}

// The folders and a settings file read into the fixture's model with the
// action classes.
struct LoadedFlow : intaketest::IntakeFolders {
  // The action reader has to be installed before loadXMLData, because loading is the step that
  // turns the action element into an object. The result is checked with EXPECT since gtest's
  // ASSERT macros cannot be used in a constructor.
  explicit LoadedFlow(const char* action) {
    ProcessingSettings processing;
    processing.tempFolder = tempBase;
    processing.flowAnimation = false;
    model.setProcessingSettings(processing);
    fields.makeBuiltIns();
    actions::installActionReader(settings.hooks());
    EXPECT_EQ(settings.loadXMLData(settingsText(*this, action)), settingsReadSettings);
    renumberFlowObjects(model);
  }

  // The position follows the order of the folder elements in settingsText: hot folder first,
  // target second.
  FolderNode& hot() { return *model.folders().at(0); }
  FolderNode& target() { return *model.folders().at(1); }

  // One scan of the hot folder, handing what it finds to intake.
  void scan() {
    ScanHooks hooks;
    // The scan reports where it found the entry, and owningFolder turns that into the folder
    // intake works for. A reason for refusal ends up in failure, which the tests print when no
    // file arrived.
    hooks.offer = [this](FoundFile& entry, subFolderType& where) {
      intake::processfile(intakeServices, entry, *owningFolder(where), &where, &failure);
    };
    hot().process(hooks);
  }

  QString failure;
  MetaFieldList fields;
  CSave writer;
  // Declared after fields and writer because members are constructed in declaration order and this
  // one is built from them.
  SettingsFile settings{model, fields, writer, program.path(), program.path()};
};

}  // namespace

TEST(LoadedFlow, AMoveToFolderActionReadFromTheSettingsMovesADroppedFile) {
  LoadedFlow f(R"(<action type="MoveCopyFolder" move="1" destinationfolderid="2" overwrite="1"/>)");
  // The cast gives null for a child of another kind, so the ASSERT stops the test before the node
  // is used.
  const auto* node = dynamic_cast<const templateType*>(f.hot().children().at(0));
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->actions().size(), 1u);
  const auto* action = dynamic_cast<const actions::AMoveCopyFolder*>(node->actions()[0]);
  ASSERT_NE(action, nullptr);
  // Compares addresses: id 2 must have been resolved to the target's own node in the model, not to
  // an equal copy.
  EXPECT_EQ(action->folderLinks().destination, &f.target());

  // The lower-case extension also requires "*.PDF" to match without regard to case.
  testsupport::writeFile(f.hotPath + QStringLiteral("order.pdf"), "PDF content");
  f.scan();
  ASSERT_EQ(f.activeFiles().size(), 1u) << f.failure.toStdString();
  // The worker is not started as a thread; the pass runs on the test's own thread and is over when
  // the call returns.
  CPerformAction worker(f.services);
  worker.processReadyFiles();

  EXPECT_EQ(testsupport::readFile(f.targetPath + QStringLiteral("order.pdf")), QByteArray("PDF content"));
  EXPECT_FALSE(QFile::exists(f.hotPath + QStringLiteral("order.pdf")));
  EXPECT_TRUE(f.activeFiles().empty());
  EXPECT_EQ(action->stats.totalFiles, 1u);
}

TEST(LoadedFlow, AnImportTypeWithoutItsWorkerSendsTheFileToItsFailFolder) {
  LoadedFlow f(R"(<action type="Import" importtype="6" destinationfolderid="2"/>)");
  testsupport::writeFile(f.hotPath + QStringLiteral("page.pdf"), "PDF");
  f.scan();
  ASSERT_EQ(f.activeFiles().size(), 1u) << f.failure.toStdString();
  // This reference is read again after both passes, so the test relies on the failed file staying
  // in the active list.
  File& file = *f.activeFiles()[0];
  CPerformAction worker(f.services);
  worker.processReadyFiles();
  EXPECT_EQ(file.failure().message.toStdString(),
            "The import type 'Import font' needs the font library, which this installation does not have");
  EXPECT_EQ(file.fileTemplate(), nullptr);  // detached from its template: its next pass fails it
  worker.processReadyFiles();
  EXPECT_TRUE(file.movedToFail);
  // The folder comes from the template's failfolder attribute, and the file keeps its name there.
  EXPECT_EQ(testsupport::readFile(f.root + QStringLiteral("fail/page.pdf")), QByteArray("PDF"));
  EXPECT_FALSE(QFile::exists(f.targetPath + QStringLiteral("page.pdf")));
}
