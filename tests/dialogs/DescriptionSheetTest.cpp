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
#include "WaitWindowRunner.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include <sys/stat.h>

namespace {

using namespace dialogs;

// A collection on disk with one picture at the top (press.png) and one in the flags sub folder
// (flags/se.png). The directory is declared before the folder object because the object is built
// from its path.
struct Icons {
  QTemporaryDir dir;
  UserIconFolder folder{dir.path()};

  Icons() {
    // QImage::save makes no directories, so flags has to exist before se.png is written into it.
    QDir().mkpath(dir.filePath(QStringLiteral("flags")));
    picture(QStringLiteral("press.png"));
    picture(QStringLiteral("flags/se.png"));
  }
  // Writes a real 8 by 8 image; QImage takes the format from the name's suffix.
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
  // A folder gets the icons page, a template neither page nor display text, a flow the web link
  // page. Every case builds its own sheet, so nothing carries over from one element to the next.
  for (const Case& c : {Case{&folder, true, CUserIconsPage::pageIdUserIcons}, Case{&fileTemplate, false, 0},
                        Case{&flow, true, CWebLinkPage::pageIdWebLink}}) {
    CDescriptionPage sheet(*c.element, icons.folder, prompts, testsupport::runWaitToItsEnd);
    sheet.onInit();
    EXPECT_EQ(sheet.control(CDescriptionPage::displayTextEdit).enabled, c.displayText) << c.element->type;
    // extraPage() is null for the template, which the case writes as 0.
    EXPECT_EQ(sheet.extraPage() ? sheet.extraPage()->pageId() : 0, c.extraPage) << c.element->type;
  }
  CDescriptionPage sheet(folder, icons.folder, prompts, testsupport::runWaitToItsEnd);
  sheet.onInit();
  // 600 characters go in and 500 are stored: OK cuts a long description to the limit and does not
  // refuse it.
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
  CUserIconsPage page(folder, icons.folder, prompts, testsupport::runWaitToItsEnd);
  page.onInit();
  EXPECT_EQ(page.names(), QStringList{QStringLiteral("press.png")});
  // The stored iconpath is relative to the collection, as the listed names are, so it finds its
  // row and ticks the enable box.
  EXPECT_EQ(page.control(CUserIconsPage::iconList).current, 0);
  EXPECT_TRUE(page.checked(CUserIconsPage::enableCheck));
  // The test sets both radios, as a click on the second would leave them; updateRules() then lists
  // the other set.
  page.setChecked(CUserIconsPage::normalRadio, false);
  page.setChecked(CUserIconsPage::flagsRadio, true);
  page.updateRules();
  EXPECT_EQ(page.names(), QStringList{QStringLiteral("flags/se.png")});
  for (int id : {CUserIconsPage::addButton, CUserIconsPage::deleteButton, CUserIconsPage::renameButton}) {
    EXPECT_FALSE(page.control(id).enabled);
  }
  // Row 0 is now the flag. OK has to store it with its sub folder, since "se.png" alone would name
  // a file at the top of the collection.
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
  CDescriptionPage sheet(folder, icons.folder, prompts, testsupport::runWaitToItsEnd);
  // The page is taken from the sheet and not built alone, because the deletion has to reach the
  // sheet's cancelAllowed(). It exists before sheet.onInit(), which this test does not call, and
  // the cast holds because a folder's extra page is the icons page.
  auto& page = static_cast<CUserIconsPage&>(*sheet.extraPage());
  page.onInit();
  // onInit() selected press.png from the folder's iconpath, so the deletion acts on that row.
  page.onCommand(CUserIconsPage::deleteButton);
  EXPECT_FALSE(QFile::exists(icons.dir.filePath(QStringLiteral("press.png"))));
  // Cancel could not bring the deleted file back, so it is no longer allowed.
  EXPECT_FALSE(sheet.cancelAllowed());
  EXPECT_THROW(page.onKillActive(), CWException) << "enabled without a selection";
}

TEST(DescriptionSheet, IconNamesStayInTheCollection) {
  Icons icons;
  QTemporaryDir outside;
  const QString secret = outside.filePath(QStringLiteral("secret.png"));
  // The link needs a real picture as its target: it must be refused for being a link, not because
  // it leads nowhere.
  QFile::copy(icons.dir.filePath(QStringLiteral("press.png")), secret);
  QFile::link(secret, icons.dir.filePath(QStringLiteral("link.png")));
  // The names climb out directly, are absolute, lead out through a link, use a sub folder other
  // than flags, start in flags and then climb out, or are empty. pathOf() answers each with an
  // empty path and does not throw.
  for (const QString& name : {QStringLiteral("../secret.png"), QStringLiteral("/etc/passwd"), QStringLiteral("link.png"),
                              QStringLiteral("other/x.png"), QStringLiteral("flags/../../x.png"), QString()}) {
    EXPECT_TRUE(icons.folder.pathOf(name).isEmpty()) << name.toStdString();
  }
  EXPECT_FALSE(icons.folder.pathOf(QStringLiteral("flags/se.png")).isEmpty());
  EXPECT_EQ(icons.folder.icons(false), QStringList{QStringLiteral("press.png")}) << "links are not listed";
  EXPECT_THROW(icons.folder.remove(QStringLiteral("link.png")), CWException);
  // The refused removal must not have followed the link to the file outside.
  EXPECT_TRUE(QFile::exists(secret));
  // The program's own icons are read-only.
  QFile::setPermissions(icons.dir.filePath(QStringLiteral("press.png")), QFileDevice::ReadOwner);
  // On POSIX the directory's permissions decide whether a file can be removed, so a read-only file
  // would go without a murmur; the refusal has to come from remove() itself.
  EXPECT_THROW(icons.folder.remove(QStringLiteral("press.png")), CWException);
  // A copy never replaces a file of the collection.
  EXPECT_THROW(icons.folder.add(icons.dir.filePath(QStringLiteral("press.png"))), CWException);
  // The result is the name within the collection: the source's file name without its directory.
  EXPECT_EQ(icons.folder.add(secret), QStringLiteral("secret.png"));
  EXPECT_THROW(icons.folder.rename(QStringLiteral("secret.png"), QStringLiteral("../up")), CWException);
  // A new name typed without a suffix keeps the old one: secret.png renamed to "logo" becomes
  // logo.png.
  EXPECT_EQ(icons.folder.rename(QStringLiteral("secret.png"), QStringLiteral("logo")), QStringLiteral("logo.png"));
  // "press" is completed to press.png in the same way and meets the file whose removal was refused
  // above.
  EXPECT_THROW(icons.folder.rename(QStringLiteral("logo.png"), QStringLiteral("press")), CWException) << "no replacing";
}

// Add copies the chosen picture in on the wait window's worker and selects
// it; a copy the collection refuses says why, and the list stays.
TEST(DescriptionSheet, AddCopiesThePictureUnderTheWaitWindowAndSaysWhyOneIsRefused) {
  Icons icons;
  QTemporaryDir outside;
  const QString logo = outside.filePath(QStringLiteral("logo.png"));
  QFile::copy(icons.dir.filePath(QStringLiteral("press.png")), logo);
  testsupport::ScriptedPrompts prompts;
  // One answer for each press of Add: first a picture from outside, then one whose name the
  // collection already holds.
  prompts.answers = {logo, icons.dir.filePath(QStringLiteral("press.png"))};
  FlowModel model;
  FolderNode& folder = model.newFolder(QStringLiteral("/tmp/in/"));
  CUserIconsPage page(folder, icons.folder, prompts, testsupport::runWaitToItsEnd);
  page.onInit();
  page.onCommand(CUserIconsPage::addButton);
  EXPECT_EQ(page.names(), (QStringList{QStringLiteral("logo.png"), QStringLiteral("press.png")}));
  // logo.png is listed ahead of press.png, so row 0 is the picture just added.
  EXPECT_EQ(page.control(CUserIconsPage::iconList).current, 0);
  // This folder has no iconpath, so the tick cannot have been read from it.
  EXPECT_TRUE(page.checked(CUserIconsPage::enableCheck));
  EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.messages.join(u'|').toStdString();
  page.onCommand(CUserIconsPage::addButton);
  EXPECT_EQ(prompts.messages, QStringList{QStringLiteral("Could not copy file to Vandrels icon colleciton")});
  EXPECT_EQ(page.names().size(), 2);
}

// A picture that gives nothing (a FIFO without a writer) holds the copy
// until it is stopped; the stop ends it at once and leaves nothing behind.
TEST(DescriptionSheet, AStoppedCopyOfAPictureThatGivesNothingLeavesNothing) {
  Icons icons;
  QTemporaryDir outside;
  const QString fifo = outside.filePath(QStringLiteral("stalled.png"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  std::stop_source stop;
  // The preset value tells an empty result of add() from a thread that never assigned one.
  QString added = QStringLiteral("unset");
  std::thread copy([&] { added = icons.folder.add(fifo, stop.get_token()); });
  // The request may arrive before or after add() has begun; both orders have to end with the same
  // result.
  stop.request_stop();
  // The thread writes to "added", so it is read only after the join. A copy that ignored the stop
  // would hang here.
  copy.join();
  EXPECT_TRUE(added.isEmpty());
  // A read that did not wait would have added an empty icon.
  EXPECT_EQ(QDir(icons.dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("press.png")});
}

}  // namespace
