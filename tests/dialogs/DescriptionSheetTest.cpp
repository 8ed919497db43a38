// The description sheet without widgets: the display text and the extra
// page by element, the description's limit, and the icon collection's
// files: what it lists, copies, deletes and renames, and the names and
// links it refuses to use as paths.
#include "app/CWException.h"
#include "dialogs/description/CDescriptionPage.h"
#include "dialogs/description/CUserIconsPage.h"
#include "dialogs/description/UserIconFolder.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

struct Icons {
  QTemporaryDir dir;
  UserIconFolder folder{dir.path()};

  Icons() {
    QDir().mkpath(dir.filePath(QStringLiteral("flags")));
    picture(QStringLiteral("press.png"));
    picture(QStringLiteral("flags/se.png"));
  }
  void picture(const QString& name) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(dir.filePath(name));
  }
};

TEST(DescriptionSheet, DisplayTextAndExtraPageFollowTheElement) {
  Icons icons;
  testsupport::ScriptedPrompts prompts;
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/tmp/in/"));
  templateType fileTemplate;
  FlowGroup flow;
  struct Case {
    FlowNode* element;
    bool displayText;
    int extraPage;
  };
  for (const Case& c : {Case{&folder, true, CUserIconsPage::pageIdUserIcons}, Case{&fileTemplate, false, 0},
                        Case{&flow, true, CWebLinkPage::pageIdWebLink}}) {
    CDescriptionPage sheet(*c.element, icons.folder, prompts);
    sheet.onInit();
    EXPECT_EQ(sheet.control(CDescriptionPage::displayTextEdit).enabled, c.displayText) << c.element->type;
    EXPECT_EQ(sheet.extraPage() ? sheet.extraPage()->pageId() : 0, c.extraPage) << c.element->type;
  }
  CDescriptionPage sheet(folder, icons.folder, prompts);
  sheet.onInit();
  sheet.setText(CDescriptionPage::descriptionEdit, QString(600, u'd'));
  sheet.setText(CDescriptionPage::displayTextEdit, QStringLiteral("Proofs"));
  sheet.onOK();
  EXPECT_EQ(folder.itemdescription.size(), 500);
  EXPECT_EQ(folder.settings.description, QStringLiteral("Proofs"));
}

TEST(DescriptionSheet, TheFlagsSetListsOnlyItsIconsAndCannotBeChanged) {
  Icons icons;
  testsupport::ScriptedPrompts prompts;
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/tmp/in/"));
  folder.iconpath = QStringLiteral("press.png");
  CUserIconsPage page(folder, icons.folder, prompts);
  page.onInit();
  EXPECT_EQ(page.names(), QStringList{QStringLiteral("press.png")});
  EXPECT_EQ(page.control(CUserIconsPage::iconList).current, 0);
  EXPECT_TRUE(page.checked(CUserIconsPage::enableCheck));
  page.setChecked(CUserIconsPage::normalRadio, false);
  page.setChecked(CUserIconsPage::flagsRadio, true);
  page.updateRules();
  EXPECT_EQ(page.names(), QStringList{QStringLiteral("flags/se.png")});
  for (int id : {CUserIconsPage::addButton, CUserIconsPage::deleteButton, CUserIconsPage::renameButton}) {
    EXPECT_FALSE(page.control(id).enabled);
  }
  page.control(CUserIconsPage::iconList).current = 0;
  page.onOK();
  EXPECT_EQ(folder.iconpath, QStringLiteral("flags/se.png"));
}

TEST(DescriptionSheet, DeletingTheElementsOwnIconLeavesItWithoutOne) {
  Icons icons;
  testsupport::ScriptedPrompts prompts;
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/tmp/in/"));
  folder.iconpath = QStringLiteral("press.png");
  CDescriptionPage sheet(folder, icons.folder, prompts);
  auto& page = static_cast<CUserIconsPage&>(*sheet.extraPage());
  page.onInit();
  page.onCommand(CUserIconsPage::deleteButton);
  EXPECT_FALSE(QFile::exists(icons.dir.filePath(QStringLiteral("press.png"))));
  EXPECT_FALSE(sheet.cancelAllowed());
  EXPECT_THROW(page.onKillActive(), CWException) << "enabled without a selection";
}

TEST(DescriptionSheet, IconNamesStayInTheCollection) {
  Icons icons;
  QTemporaryDir outside;
  const QString secret = outside.filePath(QStringLiteral("secret.png"));
  QFile::copy(icons.dir.filePath(QStringLiteral("press.png")), secret);
  QFile::link(secret, icons.dir.filePath(QStringLiteral("link.png")));
  for (const QString& name : {QStringLiteral("../secret.png"), QStringLiteral("/etc/passwd"), QStringLiteral("link.png"),
                              QStringLiteral("other/x.png"), QStringLiteral("flags/../../x.png"), QString()}) {
    EXPECT_TRUE(icons.folder.pathOf(name).isEmpty()) << name.toStdString();
  }
  EXPECT_FALSE(icons.folder.pathOf(QStringLiteral("flags/se.png")).isEmpty());
  EXPECT_EQ(icons.folder.icons(false), QStringList{QStringLiteral("press.png")}) << "links are not listed";
  EXPECT_THROW(icons.folder.remove(QStringLiteral("link.png")), CWException);
  EXPECT_TRUE(QFile::exists(secret));
  // The program's own icons are read-only.
  QFile::setPermissions(icons.dir.filePath(QStringLiteral("press.png")), QFileDevice::ReadOwner);
  EXPECT_THROW(icons.folder.remove(QStringLiteral("press.png")), CWException);
  // A copy never replaces a file of the collection.
  EXPECT_THROW(icons.folder.add(icons.dir.filePath(QStringLiteral("press.png"))), CWException);
  EXPECT_EQ(icons.folder.add(secret), QStringLiteral("secret.png"));
  EXPECT_THROW(icons.folder.rename(QStringLiteral("secret.png"), QStringLiteral("../up")), CWException);
  EXPECT_EQ(icons.folder.rename(QStringLiteral("secret.png"), QStringLiteral("logo")), QStringLiteral("logo.png"));
  EXPECT_THROW(icons.folder.rename(QStringLiteral("logo.png"), QStringLiteral("press")), CWException) << "no replacing";
}

}  // namespace
