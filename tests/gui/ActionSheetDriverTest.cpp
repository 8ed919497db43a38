// The action sheet and the description sheet through the real window and
// the GUI driver: "Add new action" opens the sheet, OK stores the action in
// Vandrel.XML and the files in work keep their action; Cancel, of the sheet
// and of its dialogs, leaves Vandrel.XML as it was. The `shot` lines write
// the pictures of the pages and dialogs.
#include "actions/ActionNode.h"
#include "gui/CFlowView.h"
#include "gui/FlowDiagramRules.h"
#include "gui/GuiDriver.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"
#include "support/TestSupport.h"
#include "ActionSheetWindow.h"
#include "FlowFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using actionsheetwindow::Opened;

TEST(ActionSheetDriver, AddNewActionFillsTheMovePageAndOkStoresItWhileFilesKeepTheirAction) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  ASSERT_EQ(o.fileTemplate->actions().size(), 1u);
  ActionNodeBase* move = o.fileTemplate->actions().front();
  File* inWork = nullptr;
  {
    const ActiveFilesLock lock = o.model->activeFiles().lock();
    inWork = &o.model->activeFiles().append(std::make_unique<File>());
    inWork->setFileTemplate(o.fileTemplate);
    inWork->setActionIndex(0);
  }
  const int before = o.settingsFile().count("<action ");
  o.driver->prompts().answers.push_back(o.out->path());
  o.command(*o.fileTemplate, gui::cmdCopyFolder,
            QStringLiteral("press 1031\n"
                           "shot copy-to-folder\n"
                           "page Overwrite\n"
                           "check 1375 1\n"
                           "set 1185 -v$version\n"
                           "ok"));
  ASSERT_EQ(o.fileTemplate->actions().size(), 2u);
  const QByteArray saved = o.settingsFile();
  EXPECT_EQ(saved.count("<action "), before + 1);
  EXPECT_TRUE(saved.contains("overwriteversion=\"-v$version\"")) << saved.toStdString();
  const ActiveFilesLock lock = o.model->activeFiles().lock();
  EXPECT_EQ(inWork->getCurrentAction(), move);
  EXPECT_EQ(inWork->actionIndex(), 1);
}

TEST(ActionSheetDriver, CancelOfTheSheetAndOfItsDialogsLeavesTheSettingsAsTheyWere) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  // A custom field another action uses: "Delete Custom" asks, then waits for OK.
  o.driver->backend().settingsFile()->metaFields().append({100, QStringLiteral("Customer")});
  static_cast<actions::ActionNode*>(o.fileTemplate->actions().front())->metaIds = {100};
  o.driver->prompts().answers.push_back(o.out->path());
  o.command(*o.fileTemplate, gui::cmdMoveFolder,
            QStringLiteral("press 1031\n"
                           "page Set Status\n"
                           "check 1155 1\n"
                           "press 1032\n"
                           "cancel\n"
                           "check 1154 1\n"
                           "page Notification\n"
                           "press 1359\n"
                           "set 1310 Done: $name\n"
                           "shot sms-notification\n"
                           "cancel\n"
                           "page Meta Data\n"
                           "choose 1027 [ ] 100 Customer\n"
                           "press 1074\n"
                           "cancel\n"
                           "samexml"));
  EXPECT_EQ(o.fileTemplate->actions().size(), 1u);
  EXPECT_TRUE(o.driver->prompts().messages.last().startsWith(QStringLiteral("ID 100 (Customer) is used in 1 other actions")));
}

TEST(ActionSheetDriver, TwoMetaDataRowsWithOneIdKeepThePageWithABalloon) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate);
  o.command(*o.fileTemplate, gui::cmdMoveQuorvane,
            // Kind 0 sets a status by default: the status prefix list lets Set Status go.
            QStringLiteral("page Set Status\n"
                           "check 1156 1\n"
                           "shot move-to-quorvane\n"
                           "page Meta Data\n"
                           "press 1296\n"
                           "press 1296\n"
                           "page General\n"
                           "expectballoon 1027 ID 100 is more than once in list\n"
                           "cancel\n"
                           "samexml"));
}

TEST(ActionSheetDriver, EditOfAnActionOpensItsSheetAndTheDescriptionSheetSetsAnIcon) {
  Opened o;
  ASSERT_TRUE(o.fileTemplate && o.out);
  auto* move = static_cast<actions::ActionNode*>(o.fileTemplate->actions().front());
  o.command(*move, gui::cmdEdit, QStringLiteral("shot move-to-folder\ncancel\nsamexml"));
  o.command(*o.fileTemplate, gui::cmdWaitMoveFolder, QStringLiteral("shot wait-for-status\npress 1032\ncancel\ncancel"));

  QImage icon(32, 32, QImage::Format_ARGB32);
  icon.fill(Qt::darkCyan);
  const QString icons = o.driver->backend().userIconsFolder();
  ASSERT_TRUE(QDir().mkpath(icons));
  ASSERT_TRUE(icon.save(icons + QStringLiteral("press.png")));
  o.command(*o.out, gui::cmdSetDescription,
            QStringLiteral("set 1310 Proofs for the customer\n"
                           "set 1185 Proofs\n"
                           "page User Icons\n"
                           "choose 1027 press\n"
                           "shot description\n"
                           "ok"));
  EXPECT_EQ(o.out->itemdescription, QStringLiteral("Proofs for the customer"));
  EXPECT_EQ(o.out->settings.description, QStringLiteral("Proofs"));
  EXPECT_EQ(o.out->iconpath, QStringLiteral("press.png"));
}

}  // namespace
