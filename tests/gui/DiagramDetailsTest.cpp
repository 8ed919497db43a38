// The diagram's details on the demo flow in the real window: the status
// labels drawn into folder boxes, the red frame of a selected folder, a mail
// folder's backup and attachment arrows, the shapes of a distribution's own
// arrows, the temporary captions of templates, and the files in transfer.
#include "GuiDriver.h"
#include "FlowFixture.h"
#include "support/TestSupport.h"

#include "actions/ActionNode.h"
#include "actions/distribute/DistributeTargets.h"
#include "actions/distribute/PrefixList.h"
#include "controls/DiagramControl.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/ActionLabels.h"
#include "gui/flowview/CFlowView.h"
#include "gui/flowview/TransferOverlay.h"
#include "platform/Clock.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MailFetchAttributes.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using controls::DiagramArrow;
using controls::DiagramBox;

// The demo program with direct pointers to its two end folders, the template and its first action.
// The pointers belong to the program that is running at the time, so `reopen` replaces them all,
// and a node, box or arrow that a test kept from before must be looked up again.
struct Demo {
  QTemporaryDir folder;
  std::unique_ptr<guitest::GuiDriver> driver;
  gui::CFlowView* view = nullptr;
  FlowModel* model = nullptr;
  FolderNode* in = nullptr;
  FolderNode* out = nullptr;
  templateType* fileTemplate = nullptr;
  actions::ActionNode* action = nullptr;

  QString home;

  // Has to come first. A false result means that the members may still be null, so the tests
  // assert it.
  bool open() {
    home = guitest::demoProgramFolder(folder);
    return start();
  }
  // Closed (the settings saved) and opened again on the same program folder.
  bool reopen() {
    // `home` is kept, so the second start reads the settings that the first one saved on closing.
    close();
    return start();
  }
  bool start() {
    driver = std::make_unique<guitest::GuiDriver>(home, QStringLiteral("demo/In"));
    if (!driver->waitUntilLoaded()) return false;
    view = &driver->frame().flowView();
    // Cleared because the tests call `createFlowNode` directly, with no script that could answer a
    // dialog.
    view->reporting().dialogHost = {};
    model = view->model();
    in = model->folders().front().get();
    out = model->folders().back().get();
    // Relies on the demo flow's layout: the first folder holds a template, and that template holds
    // an action. The cast to the template is unchecked, while the one to the action gives null for
    // another kind of node, and the start then counts as failed.
    fileTemplate = static_cast<templateType*>(in->children().front());
    action = dynamic_cast<actions::ActionNode*>(fileTemplate->children().front());
    return action != nullptr;
  }
  void refresh() { view->Refresh(gui::CFlowView::clearOrdinary); }
  void close() {
    // The driver is dropped after the window has reported its closing, so the settings are on disk
    // before a new start reads them.
    driver->play(QStringLiteral("close"));
    EXPECT_TRUE(guitest::eventuallyWithEvents([this] { return driver->closed(); }));
    driver.reset();
  }
  ~Demo() {
    if (driver) close();
  }
};

// Red sits in the lowest byte of these colours: 0x0000FF is red and 0xFF0000 is blue. An action
// refers to a status by its position in `statusCodes`, so the order of the calls decides the
// numbers.
void addStatus(FlowModel& model, const QString& name, int background, int text) {
  auto code = std::make_unique<statusCodeType>();
  code->name = name;
  code->bgcolor = background;
  code->textcolor = text;
  model.statusCodes.push_back(std::move(code));
}

// The arrows from one box to another, in creation order.
std::vector<DiagramArrow*> arrowsBetween(const DiagramBox& from, const DiagramBox& to) {
  // Compares the boxes by address, so two boxes with the same text are not mixed up.
  std::vector<DiagramArrow*> found;
  for (DiagramArrow* arrow : from.outgoing()) {
    if (&arrow->destination() == &to) found.push_back(arrow);
  }
  return found;
}

TEST(DiagramDetails, TheStatusLabelsOfArrivingActionsAreDrawnIntoTheFolderBox) {
  // Line heights: 12 while the lines fit, else they share the 48 pixels.
  const std::pair<int, int> heights[] = {{1, 12}, {4, 12}, {5, 9}, {8, 6}};
  // Four lines of 12 fill the 48 pixels exactly. With five, 48 / 5 is rounded down to 9, and eight
  // get 6 each.
  for (const auto& [total, height] : heights) EXPECT_EQ(gui::labelLineHeight(total), height) << total;

  Demo demo;
  ASSERT_TRUE(demo.open());
  addStatus(*demo.model, QStringLiteral("Proof"), 0x0000FF, 0xFFFFFF);  // white on red
  addStatus(*demo.model, QStringLiteral("Print"), 0x00FF00, 0x000000);
  addStatus(*demo.model, QStringLiteral("Late"), 0xFF0000, 0xFFFFFF);
  actions::ActionNode& action = *demo.action;
  // The comma expression redraws first and then takes the picture, before a status has been set on
  // the action.
  const QImage plain = (demo.refresh(), demo.view->boxOf(demo.out)->picture());
  // What lines an action gives, in order, with their flags.
  action.setStatus = 2;
  action.statusPrefixes.useDefaultPrefix = true;
  action.statusPrefixes.defaultEntry.targetIndex = 2;
  actions::prefixStruct entry(actions::prefixEntryStatus);
  entry.targetIndex = 1;
  action.statusPrefixes.setEntries({entry});
  action.enableStatusWait = true;
  action.statusWaitIndex = 0;
  std::vector<std::pair<int, int>> lines;
  for (const gui::ActionLabelLine& line : gui::actionLabelLines(action)) lines.emplace_back(line.statusIndex, line.flags);
  // The lines come in a fixed order: the default entry with its frame, the prefix entry, and last
  // the status that the action waits for.
  EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{2, gui::labelFramed}, {1, 0}, {0, 21}}));

  // One status set: its line at the top of the destination's box, on red.
  action.enableStatusWait = false;
  action.setStatus = 1;
  action.statusIndex = 0;
  demo.refresh();
  const QImage labelled = demo.view->boxOf(demo.out)->picture();
  EXPECT_NE(labelled, plain);
  // The line's background: the status colour at alpha 150 over the box.
  auto reddish = [](const QImage& picture) {
    // Looks at the top 12 rows alone, the height of one label line, which makes 768 pixels. The
    // limits allow for a status colour that is mixed with the box below it.
    int count = 0;
    for (int y = 0; y < 12; ++y) {
      for (int x = 0; x < 64; ++x) {
        const QColor c = picture.pixelColor(x, y);
        if (c.red() > 150 && c.green() < 100 && c.blue() < 100 && c.alpha() > 100) ++count;
      }
    }
    return count;
  };
  EXPECT_EQ(reddish(plain), 0);
  EXPECT_GT(reddish(labelled), 60);
  EXPECT_EQ(demo.view->boxOf(demo.in)->picture(), (demo.refresh(), demo.view->boxOf(demo.in)->picture()))
      << "the source folder has no arriving action";
  // The copy begins at row 12, so the count now covers rows 12 to 23 of the box, where a second
  // line would be.
  EXPECT_EQ(reddish(labelled.copy(0, 12, 64, 36)), 0) << "one line, 12 high";
  // An upload to Quorvane: the line is in its own Quorvane box.
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyQuorvane, *demo.fileTemplate, nullptr));
  actions::ActionNode* upload = nullptr;
  // The new action is found by its kind among the template's children, because the creating call
  // is used just for its success.
  for (FlowNode* child : demo.fileTemplate->children()) {
    if (auto* a = dynamic_cast<actions::ActionNode*>(child); a && a->kind() == actionUploadQuorvane) upload = a;
  }
  ASSERT_TRUE(upload);
  demo.refresh();
  ASSERT_EQ(demo.view->pseudoBoxes().size(), 1u);
  const QImage quorvane = demo.view->pseudoBoxes().front()->picture();
  upload->setStatus = 1;
  upload->statusIndex = 0;
  demo.refresh();
  const QImage quorvaneLabelled = demo.view->pseudoBoxes().front()->picture();
  int changed = 0;
  for (int y = 0; y < 48; ++y) {
    // A changed pixel in the top 12 rows adds 1, one below adds 1000. The top rows have 12 * 64 =
    // 768 pixels, so a sum below 1000 proves that nothing changed beneath the line.
    for (int x = 0; x < 64; ++x) changed += quorvane.pixel(x, y) != quorvaneLabelled.pixel(x, y) ? (y < 12 ? 1 : 1000) : 0;
  }
  EXPECT_GT(changed, 60) << "the top line changed";
  EXPECT_LT(changed, 1000) << "nothing below it";
  upload->setStatus = 0;
  // A status nobody knows draws no colour of its own.
  action.statusIndex = 7;
  // The model has three status codes, 0 to 2, so index 7 matches none of them.
  demo.refresh();
  EXPECT_EQ(reddish(demo.view->boxOf(demo.out)->picture()), 0);
}

TEST(DiagramDetails, ASelectedFolderBoxShowsARedFrame) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  demo.refresh();
  DiagramBox* in = demo.view->boxOf(demo.in);
  DiagramBox* fileTemplate = demo.view->boxOf(demo.fileTemplate);
  ASSERT_TRUE(in && fileTemplate);
  // The frame colour is a property of the box and is set before anything is selected; the checks
  // further down show when it is painted.
  EXPECT_EQ(in->frameColour(), QColor(0xFF, 0, 0));
  EXPECT_FALSE(fileTemplate->frameColour().isValid()) << "a template keeps the dashed frame";
  // The box drawn alone, 4 pixels in: its top edge's middle.
  auto edgeOf = [](DiagramBox& box) {
    // The picture is 8 pixels larger than the 64 by 48 box in both directions, which leaves a
    // margin of 4 all round, so a line drawn on the edge is not cut off. For a width of 64 the
    // sample lies at (36, 4).
    QImage picture(72, 56, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.translate(4, 4);
    box.paint(&painter, nullptr, nullptr);
    painter.end();
    return picture.pixelColor(4 + int(box.bounds().width()) / 2, 4);
  };
  const QColor unselected = edgeOf(*in);
  demo.view->diagram().selectOnly(in);
  const QColor selected = edgeOf(*in);
  EXPECT_NE(selected, unselected);
  EXPECT_EQ(selected, QColor(0xFF, 0, 0));
  // Selecting the template also takes the selection away from the folder, so one box is selected
  // at a time.
  demo.view->diagram().selectOnly(fileTemplate);
  EXPECT_NE(edgeOf(*fileTemplate), QColor(0xFF, 0, 0)) << "a template's frame is the dashed blue one";
}

TEST(DiagramDetails, AMailFolderPointsAtItsBackupAndAttachmentFolders) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  emailReceiveStruct mail;
  mail.server = QStringLiteral("127.0.0.1");
  mail.enableBackup = true;
  mail.backupFolderId = 2;  // Out
  mail.enableAttachmentsFolder = true;
  mail.attachmentsFolderId = 2;
  // The mail settings are written into the folder's kept attributes, and the diagram picks them up
  // from there at the next refresh.
  writeFetchAttributes(mail, demo.in->keptAttributes);
  ASSERT_TRUE(emailReceiveStruct::isPresentIn(demo.in->keptAttributes));
  demo.refresh();
  std::vector<DiagramArrow*> arrows = arrowsBetween(*demo.view->boxOf(demo.in), *demo.view->boxOf(demo.out));
  // Both settings name the same folder, so two arrows run between the same boxes. Their order is
  // the order of creation, backup first.
  ASSERT_EQ(arrows.size(), 2u);
  EXPECT_EQ(arrows[0]->secondText(), QStringLiteral("backup fetched mail"));
  EXPECT_EQ(arrows[0]->colour(), QColor(0x96, 0x32, 0xC8));
  EXPECT_EQ(arrows[0]->lineStyle(), Qt::DashLine);
  EXPECT_EQ(arrows[1]->secondText(), QStringLiteral("attachments saved in subfolder"));
  EXPECT_EQ(arrows[1]->colour(), QColor(0xB4, 0x50, 0xE6));
  EXPECT_EQ(arrows[1]->lineStyle(), Qt::DashDotLine);
  // Backup off, attachments to a folder that does not exist: no arrow.
  mail.enableBackup = false;
  // No folder has the number 9. The two arrows are thus missing for different reasons: one setting
  // is off, the other has no target.
  mail.attachmentsFolderId = 9;
  writeFetchAttributes(mail, demo.in->keptAttributes);
  demo.refresh();
  EXPECT_TRUE(arrowsBetween(*demo.view->boxOf(demo.in), *demo.view->boxOf(demo.out)).empty());
}

TEST(DiagramDetails, EachDistributionArrowKeepsItsOwnShape) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdDistribute, *demo.fileTemplate, nullptr));
  actions::ActionNode* distribute = nullptr;
  for (FlowNode* child : demo.fileTemplate->children()) {
    if (auto* a = dynamic_cast<actions::ActionNode*>(child); a && a->kind() == actionPrefix) distribute = a;
  }
  ASSERT_TRUE(distribute && distribute->destinationPrefixes);
  actions::prefixListType& list = *distribute->destinationPrefixes;
  actions::prefixStruct first;
  first.prefix = QStringLiteral("A");
  first.folder = demo.out;
  // A copy of the first entry in which the prefix and the folder are then replaced.
  actions::prefixStruct second = first;
  second.prefix = QStringLiteral("B");
  second.folder = demo.in;
  list.setEntries({first, second});
  list.usePrefix = true;
  demo.refresh();
  // The arrows of a distribution carry the action as their tag, and the box they arrive at tells
  // the entries apart. The arrow is looked up anew at every use because a refresh may replace it.
  // `distribute` is captured by reference, so the lookup still works after the program has been
  // reopened.
  auto entryArrow = [&](FolderNode* to) -> DiagramArrow* {
    for (DiagramArrow* arrow : demo.view->boxOf(to)->incoming()) {
      if (arrow->tag == distribute) return arrow;
    }
    return nullptr;
  };
  ASSERT_TRUE(entryArrow(demo.out) && entryArrow(demo.in));
  // Bends one of the two arrows as a user would. The refresh that follows has to carry the shape
  // into the entry and back onto the arrow.
  entryArrow(demo.out)->setInnerPoints(QPointF(300, 40), QPointF(320, 260));
  demo.refresh();
  ASSERT_TRUE(entryArrow(demo.out));
  // The four numbers are x and y of the first inner point, then of the second. On the arrow these
  // are points 1 and 2, between its two ends.
  EXPECT_EQ((*list.entries())[0].flowPoints, (std::array<int, 4>{300, 40, 320, 260}));
  EXPECT_EQ((*list.entries())[1].flowPoints, (std::array<int, 4>{})) << "the other entry stays straight";
  EXPECT_TRUE(entryArrow(demo.out)->hasOwnShape());
  EXPECT_EQ(entryArrow(demo.out)->points()[1], QPointF(300, 40));
  EXPECT_EQ(entryArrow(demo.out)->points()[2], QPointF(320, 260));
  EXPECT_FALSE(entryArrow(demo.in)->hasOwnShape());
  // Straightening all forgets the entries' shapes too.
  demo.view->Refresh(gui::CFlowView::clearDropPoints);
  EXPECT_EQ((*list.entries())[0].flowPoints, (std::array<int, 4>{}));
  EXPECT_FALSE(entryArrow(demo.out)->hasOwnShape());

  // A shape survives the settings file.
  entryArrow(demo.in)->setInnerPoints(QPointF(90, 300), QPointF(40, 280));
  // There is no refresh between the bending and the closing, so closing itself has to store the
  // shape.
  ASSERT_TRUE(demo.reopen());
  // The old pointer belongs to the program that was closed, so the action is searched for again in
  // the new model.
  distribute = nullptr;
  for (FlowNode* child : demo.fileTemplate->children()) {
    if (auto* a = dynamic_cast<actions::ActionNode*>(child); a && a->kind() == actionPrefix) distribute = a;
  }
  ASSERT_TRUE(distribute && distribute->destinationPrefixes);
  EXPECT_EQ((*distribute->destinationPrefixes->entries())[1].flowPoints, (std::array<int, 4>{90, 300, 40, 280}));
  demo.refresh();
  ASSERT_TRUE(entryArrow(demo.in));
  EXPECT_TRUE(entryArrow(demo.in)->hasOwnShape());
  EXPECT_EQ(entryArrow(demo.in)->points()[1], QPointF(90, 300));
}

TEST(DiagramDetails, ATemplateShowsTheFileItTookInForFiveSeconds) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  demo.refresh();
  DiagramBox* box = demo.view->boxOf(demo.fileTemplate);
  ASSERT_TRUE(box);
  demo.view->setNodeCaption(demo.fileTemplate, QStringLiteral("job.pdf"), 1000);
  EXPECT_EQ(box->text(), QStringLiteral("job.pdf"));
  // The address is made up and never belongs to a node. It must be treated as a plain key and not
  // be followed.
  demo.view->setNodeCaption(reinterpret_cast<const void*>(0x10), QStringLiteral("gone"), 1000);  // no box: ignored
  demo.view->expireCaptions(6000);
  EXPECT_EQ(box->text(), QStringLiteral("job.pdf")) << "5000 ms is not older than 5 s";
  demo.view->expireCaptions(6001);
  EXPECT_TRUE(box->text().isEmpty());
  // As the window gets it from intake (code 14): on the clock now.
  demo.driver->frame().setNodeCaption(demo.fileTemplate, QStringLiteral("next.pdf"));
  EXPECT_EQ(box->text(), QStringLiteral("next.pdf"));
  // Files that come faster than a step change the caption once a step: the last shows.
  const std::uint64_t later = platform::tickCount() + 10'000;
  demo.view->setNodeCaption(demo.fileTemplate, QStringLiteral("third.pdf"), later);
  demo.view->setNodeCaption(demo.fileTemplate, QStringLiteral("fourth.pdf"), later + 50);
  // The captions at 50 and 89 ms are held back. When the step is over the newest one appears, and
  // `fourth.pdf` is skipped.
  demo.view->setNodeCaption(demo.fileTemplate, QStringLiteral("fifth.pdf"), later + 89);
  EXPECT_EQ(box->text(), QStringLiteral("third.pdf"));
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return box->text() == QStringLiteral("fifth.pdf"); }));
  demo.view->animationTick();
  EXPECT_EQ(box->text(), QStringLiteral("fifth.pdf")) << "not yet 5 s old";
  // A folder keeps its path.
  DiagramBox* in = demo.view->boxOf(demo.in);
  // The caption equals the folder's own text, and that text must still be there after 10 seconds,
  // when a template's caption would have been cleared.
  demo.view->setNodeCaption(demo.in, QStringLiteral("In"), 0);
  demo.view->expireCaptions(10'000);
  EXPECT_EQ(in->text(), QStringLiteral("In"));
}

TEST(DiagramDetails, UploadsFlyAlongTheirArrowAndDownloadsShowABar) {
  // The curve: p0 at 0, p3 exactly at 200, the arrow's own middle at 100.
  const std::array<QPointF, 4> points{QPointF(10, 20), QPointF(60, 0), QPointF(140, 90), QPointF(200, 50)};
  const gui::FlyingPath path(points);
  EXPECT_EQ(path.at(0), points[0]);
  EXPECT_EQ(path.at(200), points[3]);
  // The middle of a cubic Bézier curve weighs its four points by 1/8, 3/8, 3/8 and 1/8. For these
  // points that gives (101.25, 42.5).
  const QPointF middle = points[0] * 0.125 + points[1] * 0.375 + points[2] * 0.375 + points[3] * 0.125;
  EXPECT_NEAR(path.at(100).x(), middle.x(), 1e-9);
  EXPECT_NEAR(path.at(100).y(), middle.y(), 1e-9);
  const std::tuple<std::uint64_t, std::uint64_t, int, int> scales[] = {
      {0, 0, 200, 0}, {50, 100, 200, 100}, {100, 100, 64, 64}, {150, 100, 200, 200}, {1, 3, 64, 21}};
  // The rows cover the edge cases: a size of 0 gives 0 and no division by zero, more bytes than
  // the size stop at the full scale, and 64 / 3 is rounded down to 21.
  for (const auto& [done, size, scale, expected] : scales) EXPECT_EQ(gui::progressOn(done, size, scale), expected);
  EXPECT_EQ(gui::transferProgressText(QStringLiteral("empty.pdf"), 0, 0, 0),
            QStringLiteral("empty.pdf (0 bytes)\n0% processed (0 kb/s)"));
  // 1000 of 4000 bytes are 25 %, and 1000 bytes in 500 ms make 2 kb/s. The case above has neither
  // size nor elapsed time and must give zeros.
  EXPECT_EQ(gui::transferProgressText(QStringLiteral("a.pdf"), 4000, 1000, 500),
            QStringLiteral("a.pdf (4000 bytes)\n25% processed (2 kb/s)"));

  Demo demo;
  ASSERT_TRUE(demo.open());
  demo.refresh();
  controls::DiagramControl& diagram = demo.view->diagram();
  const DiagramArrow* arrow = demo.view->arrowOf(demo.action);
  ASSERT_TRUE(arrow);
  // The first number identifies the transfer from one call to the next, and the diagram's marker
  // is found by it. The last two are the size and the bytes done.
  gui::TransferShown upload{7, true, demo.action, demo.in, nullptr, QStringLiteral("a.pdf"), QStringLiteral("/in/"), 4000, 0};
  gui::TransferShown download{8, false, nullptr, demo.in, nullptr, QStringLiteral("b.tif"), QStringLiteral("/in/"), 1000, 500};
  const QString inTip = demo.view->boxOf(demo.in)->toolTip();
  // The first call for a transfer starts its clock, so the speed is still 0 although the download
  // has 500 bytes.
  demo.view->showTransfers({upload, download}, 1000);
  const controls::DiagramMarker* flying = diagram.marker(7);
  ASSERT_TRUE(flying);
  EXPECT_EQ(flying->pos(), arrow->points()[0]);
  EXPECT_EQ(flying->toolTip(), QStringLiteral("a.pdf (4000 bytes)\n0% processed (0 kb/s)"));
  EXPECT_EQ(flying->picture().size(), QSize(16, 16));
  EXPECT_EQ(demo.view->boxOf(demo.in)->progress(), std::vector<double>{0.5});
  EXPECT_TRUE(demo.view->boxOf(demo.in)->toolTip().endsWith(QStringLiteral("b.tif (1000 bytes)\n50% processed (0 kb/s)")));
  upload.done = 4000;
  // The list passed in is the complete state: the download is no longer in it, so its bar and its
  // tool tip lines go. The upload has moved 4000 bytes in the 2000 ms since it was first seen,
  // hence 2 kb/s.
  demo.view->showTransfers({upload}, 3000);
  EXPECT_EQ(diagram.marker(7)->pos(), arrow->points()[3]) << "the end of the arrow at progress 200";
  EXPECT_EQ(diagram.marker(7)->toolTip(), QStringLiteral("a.pdf (4000 bytes)\n100% processed (2 kb/s)"));
  EXPECT_TRUE(demo.view->boxOf(demo.in)->progress().empty()) << "the download ended: its bar went";
  EXPECT_EQ(demo.view->boxOf(demo.in)->toolTip(), inTip);
  demo.view->showTransfers({}, 4000);
  EXPECT_TRUE(diagram.markers().empty());

  // What a file in work publishes is what the diagram shows of it.
  ActiveFiles files;
  {
    auto file = std::make_unique<File>();
    file->name = QStringLiteral("c.pdf");
    file->size = 4000;
    file->hotFolder = demo.in;
    file->setFileTemplate(demo.fileTemplate);
    file->editExtras().uploadTarget = demo.out;
    // The lock is held while the file is added and changed, and the block ends it before
    // `transfersInWork` looks at the list.
    const ActiveFilesLock lock = files.lock();
    File& added = files.append(std::move(file));
    added.setState(fileUploading);
    added.bytesDone = 1000;
  }
  const std::vector<gui::TransferShown> inWork = gui::transfersInWork(files);
  ASSERT_EQ(inWork.size(), 1u);
  EXPECT_TRUE(inWork[0].upload);
  // The file was never given an action; it is found through the file's template.
  EXPECT_EQ(inWork[0].action, demo.action);
  EXPECT_EQ(inWork[0].done, 1000u);
  EXPECT_EQ(inWork[0].target, demo.out) << "the folder the upload goes to is published with the file";
  demo.view->showTransfers(inWork, 5000);
  ASSERT_EQ(diagram.markers().size(), 1u);
  // 1000 of 4000 bytes on the path's scale of 200 is position 50.
  EXPECT_EQ(diagram.markers().begin()->second->pos(), gui::FlyingPath(arrow->points()).at(50));
  const ActiveFilesLock lock = files.lock();
  files.takeAll();
}

TEST(DiagramDetails, AnUploadToAnotherFolderThanTheArrowsFliesToThatFolder) {
  const std::array<QPointF, 4> straight = gui::straightCurve(QPointF(0, 0), QPointF(400, 80));
  // The inner points lie at a quarter and at three quarters of the line: 400 / 4 = 100 and 80 / 4
  // = 20 for the first.
  EXPECT_EQ(straight[1], QPointF(100, 20));
  EXPECT_EQ(straight[2], QPointF(300, 60));

  Demo demo;
  ASSERT_TRUE(demo.open());
  // The move's alternative destination: the flight ends at that folder's corner.
  demo.action->altDestinationFolder = demo.in;
  demo.refresh();
  const DiagramArrow* arrow = demo.view->arrowOf(demo.action);
  ASSERT_TRUE(arrow);
  // All 100 bytes are done, so the marker stands at the very end of its flight, where the two
  // possible destinations differ.
  gui::TransferShown upload{3, true, demo.action, demo.in, demo.in, QStringLiteral("a.pdf"), QStringLiteral("/in/"),
                            100, 100};
  demo.view->showTransfers({upload}, 0);
  ASSERT_TRUE(demo.view->diagram().marker(3));
  EXPECT_EQ(demo.view->diagram().marker(3)->pos(), demo.view->boxOf(demo.in)->bounds().topLeft());
  demo.action->altDestinationFolder = nullptr;

  // A distribution's entry: from its arrow's start to the entry's folder.
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdDistribute, *demo.fileTemplate, nullptr));
  actions::ActionNode* distribute = nullptr;
  for (FlowNode* child : demo.fileTemplate->children()) {
    if (auto* a = dynamic_cast<actions::ActionNode*>(child); a && a->kind() == actionPrefix) distribute = a;
  }
  ASSERT_TRUE(distribute && distribute->destinationPrefixes);
  actions::prefixStruct entry;
  entry.prefix = QStringLiteral("A");
  entry.folder = demo.out;
  distribute->destinationPrefixes->setEntries({entry});
  distribute->destinationPrefixes->usePrefix = true;
  demo.refresh();
  // With no arrow of its own for the action, the flight has to find the entry's arrow through the
  // transfer's target folder.
  ASSERT_FALSE(demo.view->arrowOf(distribute)) << "a distribution's arrows are its entries'";
  const DiagramArrow* entryArrow = nullptr;
  for (const DiagramArrow* incoming : demo.view->boxOf(demo.out)->incoming()) {
    if (incoming->tag == distribute) entryArrow = incoming;
  }
  ASSERT_TRUE(entryArrow);
  gui::TransferShown distributed{4, true, distribute, demo.in, demo.out, QStringLiteral("b.pdf"), QStringLiteral("/in/"),
                                 100, 0};
  // With 0 bytes done the marker is at the start of the entry's arrow. With all 100 done it
  // reaches the corner of the folder's box, as in the first half of the test.
  demo.view->showTransfers({distributed}, 0);
  ASSERT_TRUE(demo.view->diagram().marker(4));
  EXPECT_EQ(demo.view->diagram().marker(4)->pos(), entryArrow->points()[0]);
  distributed.done = 100;
  demo.view->showTransfers({distributed}, 10);
  EXPECT_EQ(demo.view->diagram().marker(4)->pos(), demo.view->boxOf(demo.out)->bounds().topLeft());
  // Without its folder the upload has no arrow to fly along.
  distributed.id = 5;
  // With neither an arrow of the action nor a target, there is no path to fly. The marker of
  // transfer 4 goes too, since it is not in the new list.
  distributed.target = nullptr;
  demo.view->showTransfers({distributed}, 20);
  EXPECT_TRUE(demo.view->diagram().markers().empty());
}

TEST(DiagramDetails, SeveralDownloadsIntoOneBoxShowABarEachBelowTheOneBefore) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  demo.refresh();
  DiagramBox* in = demo.view->boxOf(demo.in);
  const QString own = in->toolTip();
  gui::TransferShown first{8, false, nullptr, demo.in, nullptr, QStringLiteral("a.tif"), QStringLiteral("/in/"), 1000, 500};
  gui::TransferShown second{9, false, nullptr, demo.in, nullptr, QStringLiteral("b.tif"), QStringLiteral("/in/"), 1000, 250};
  demo.view->showTransfers({first, second}, 1000);
  // The bars follow the order of the list: 500 of 1000 bytes, then 250 of 1000.
  EXPECT_EQ(in->progress(), (std::vector<double>{0.5, 0.25}));
  EXPECT_EQ(in->toolTip(), own + QStringLiteral("\n\na.tif (1000 bytes)\n50% processed (0 kb/s)"
                                                "\n\nb.tif (1000 bytes)\n25% processed (0 kb/s)"));
  // The first ends: the second's bar moves up, its speed counts from when it was first seen.
  second.done = 1000;
  // The second download was first seen at 1000, so 500 ms have passed; 1000 bytes in that time
  // give 2 kb/s.
  demo.view->showTransfers({second}, 1500);
  EXPECT_EQ(in->progress(), std::vector<double>{1.0});
  EXPECT_EQ(in->toolTip(), own + QStringLiteral("\n\nb.tif (1000 bytes)\n100% processed (2 kb/s)"));
  demo.view->showTransfers({}, 2000);
  EXPECT_TRUE(in->progress().empty());
  EXPECT_EQ(in->toolTip(), own);
}

TEST(DiagramDetails, AnUploadToADistributionsSubFolderFliesToTheFolderItWasMadeBelow) {
  Demo demo;
  ASSERT_TRUE(demo.open());
  // Declared before `files`, so the sub folder nodes it holds outlive the files that point at
  // them.
  actions::DistributeTargets targets;
  FolderNode& sub = targets.subFolder(*demo.out, QStringLiteral("job/"));
  FolderNode& deeper = targets.subFolder(sub, QStringLiteral("pages/"));
  ActiveFiles files;
  // One file goes one level below the destination and the other two levels, so the search for a
  // folder with a box has to climb more than one step. The lock ends with each round.
  for (FolderNode* target : {&sub, &deeper}) {
    auto file = std::make_unique<File>();
    file->name = QStringLiteral("c.pdf");
    file->hotFolder = demo.in;
    file->setFileTemplate(demo.fileTemplate);
    file->editExtras().uploadTarget = target;
    const ActiveFilesLock lock = files.lock();
    files.append(std::move(file)).setState(fileUploading);
  }
  const std::vector<gui::TransferShown> inWork = gui::transfersInWork(files);
  ASSERT_EQ(inWork.size(), 2u);
  EXPECT_EQ(inWork[0].target, demo.out) << "the diagram has no box for the sub folder node";
  EXPECT_EQ(inWork[1].target, demo.out);
  const ActiveFilesLock lock = files.lock();
  files.takeAll();
}

TEST(DiagramDetails, WritesThePictureOfATransferInProgress) {
  QTemporaryDir pictures;
  const QString target = guitest::picturesFolder(pictures);
  // The folder is made first, because writing the picture needs it to exist.
  QDir().mkpath(target);
  Demo demo;
  ASSERT_TRUE(demo.open());
  demo.driver->backend().rootSettings()->showactionnames = true;
  addStatus(*demo.model, QStringLiteral("Proof"), 0x3030E0, 0xFFFFFF);
  demo.action->setStatus = 1;
  demo.action->statusIndex = 0;
  demo.refresh();
  // 4.8 of 8 million bytes is 60 %, which puts the marker past the middle of its arrow. The
  // download's bar stands at 35 %.
  const gui::TransferShown upload{1, true, demo.action, demo.in, nullptr, QStringLiteral("brochure.pdf"), QStringLiteral("/in/"),
                                  8'000'000, 4'800'000};
  const gui::TransferShown download{2, false, nullptr, demo.in, nullptr, QStringLiteral("cover.tif"), QStringLiteral("/in/"),
                                    2'000'000, 700'000};
  demo.view->showTransfers({upload, download}, 1000);
  const QString png = QDir(target).filePath(QStringLiteral("diagram-transfer.png"));
  ASSERT_TRUE(demo.view->diagram().exportPng(png));
  // Loads the file again, which shows that a readable picture was written and not just that the
  // export reported success.
  EXPECT_FALSE(QImage(png).isNull());
}

}  // namespace
