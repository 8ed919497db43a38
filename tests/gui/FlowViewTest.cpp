// The flow view in the real window over the real engine: the demo flow and
// a large flow draw and export; places and arrow shapes survive a save and a
// reload; refused drags change nothing; drops, new templates, deleted
// actions and automatic layouts change the model as they should.
#include "FlowFixture.h"
#include "GuiDriver.h"
#include "support/TestSupport.h"

#include "actions/ActionNode.h"
#include "controls/DiagramControl.h"
#include "controls/DiagramItems.h"
#include "controls/DiagramLayout.h"
#include "controls/GraphvizContext.h"
#include "engine/copy/CopyEngine.h"
#include "gui/flowview/CFlowView.h"
#include "gui/mainframe/CStateStatusBar.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/RootSettings.h"
#include "model/flow/VirtualAction.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <semaphore>
#include <thread>

#include <gtest/gtest.h>

namespace {

using controls::DiagramArrow;
using controls::DiagramBox;

// 50 pairs give 100 folders and 50 templates, so 150 boxes, and 100 arrows: 50 from a folder to
// its template and 50 for the actions. Boxes and actions together are the 200 elements.
constexpr int largePairs = 50;  // 200 elements: folders, templates, actions

// A loaded window with shortcuts into it. The driver owns the window; view and model are borrowed
// and end with it. They stay valid when the struct is moved, because the driver itself lives on
// the heap and does not move.
struct Opened {
  std::unique_ptr<guitest::GuiDriver> driver;
  gui::CFlowView* view = nullptr;
  FlowModel* model = nullptr;
};

// On a failed load view and model stay null, which is why the tests assert the view before they
// touch anything else.
Opened open(const QString& home, const QString& hot) {
  Opened opened;
  opened.driver = std::make_unique<guitest::GuiDriver>(home, hot);
  if (!opened.driver->waitUntilLoaded()) return opened;
  opened.view = &opened.driver->frame().flowView();
  // The diagram's edits alone: new actions get their kind's defaults without
  // their sheet (the sheets have tests of their own).
  opened.view->reporting().dialogHost = {};
  opened.model = opened.view->model();
  return opened;
}

// A new directory "extra" of the test's folder dropped onto the diagram.
FolderNode* dropExtraFolder(Opened& opened, const QTemporaryDir& folder, const QPointF& at) {
  const QString extra = folder.filePath(QStringLiteral("extra"));
  // Null stands for both failures, a directory that could not be made and a drop the view refused.
  if (!QDir().mkpath(extra) || !opened.view->dropFolder(extra, at)) return nullptr;
  // A folder new to the model is appended, so it is the last one. That holds only while "extra" is
  // not known yet: dropping a known path adds no folder.
  return opened.model->folders().back().get();
}

// Closing needs the event loop, so the test waits until the window is gone. A timeout marks the
// test as failed but, being an ASSERT in a helper, returns from this function only.
void closeAndWait(guitest::GuiDriver& driver) {
  driver.play(QStringLiteral("close"));
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return driver.closed(); }));
}

// Every element's place and arrow shape in the model.
std::vector<int> modelPlaces(FlowModel& model) {
  // The list is flat and in model order: x and y of a folder, x and y of a child, then the four
  // numbers of an action's arrow. A folder with one template and one action gives 2 + 2 + 4 = 8
  // numbers. Two lists can be compared only when the model's structure has not changed between
  // them.
  std::vector<int> places;
  for (const auto& folder : model.folders()) {
    places.push_back(folder->flowx);
    places.push_back(folder->flowy);
    for (FlowNode* child : folder->children()) {
      places.push_back(child->flowx);
      places.push_back(child->flowy);
      for (FlowNode* grandChild : child->children()) {
        // Children of a template that are no ActionNode have no flowPoints and are skipped.
        if (auto* action = dynamic_cast<actions::ActionNode*>(grandChild)) {
          places.insert(places.end(), action->flowPoints.begin(), action->flowPoints.end());
        }
      }
    }
  }
  return places;
}

std::vector<QRectF> shownBoxes(const gui::CFlowView& view) {
  std::vector<QRectF> boxes;
  for (const DiagramBox* box : view.diagram().boxes()) {
    // Hidden boxes are left out, since an overlap with one of them would not be seen.
    if (box->isVisible()) boxes.push_back(box->bounds());
  }
  return boxes;
}

// The first action in model order, or null when the flow has none. In the demo flow this is the
// move from In to Out.
actions::ActionNode* firstAction(FlowModel& model) {
  for (const auto& folder : model.folders()) {
    for (FlowNode* t : folder->children()) {
      for (FlowNode* child : t->children()) {
        if (auto* action = dynamic_cast<actions::ActionNode*>(child)) return action;
      }
    }
  }
  return nullptr;
}

TEST(FlowView, TheDemoFlowDrawsAndExportsToPngAndSvg) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  gui::CFlowView& view = *demo.view;
  // Set before the refresh, which builds the arrows: the label checked below is the action's name.
  demo.driver->backend().rootSettings()->showactionnames = true;
  view.Refresh(gui::CFlowView::clearOrdinary);
  EXPECT_EQ(view.tabs().count(), 1);
  EXPECT_EQ(view.tabs().tabText(0), QStringLiteral("Demo flow"));
  ASSERT_EQ(view.diagram().boxes().size(), 3u) << "two folders and the template";
  ASSERT_EQ(view.diagram().arrows().size(), 2u) << "folder to template, the action";
  actions::ActionNode* action = firstAction(*demo.model);
  ASSERT_TRUE(action);
  const DiagramArrow* arrow = view.arrowOf(action);
  ASSERT_TRUE(arrow);
  // An action's arrow carries the action as its tag; the arrow from a folder to its template has
  // none. Other tests use this to tell the two apart.
  EXPECT_EQ(arrow->tag, action);
  EXPECT_EQ(arrow->label(), QStringLiteral("Move to Out"));
  const DiagramBox* in = view.boxOf(demo.model->folders().front().get());
  ASSERT_TRUE(in);
  EXPECT_EQ(in->bounds(), QRectF(48, 80, 64, 48));
  // The folder's left edge is 48, so the template starts at 48 + 100 = 148, with the same top of
  // 80.
  EXPECT_EQ(view.boxOf(action->parent)->bounds(), QRectF(148, 80, 24, 24))
      << "unplaced: one layout distance (100 without a setting) after its folder";
  // Compared by address: the arrow must end on the very box the view shows for the folder, not on
  // one that looks like it.
  EXPECT_EQ(&arrow->destination(), view.boxOf(demo.model->folders().back().get()));

  const QString png = folder.filePath(QStringLiteral("demo.png"));
  const QString svg = folder.filePath(QStringLiteral("demo.svg"));
  ASSERT_TRUE(view.diagram().exportPng(png));
  ASSERT_TRUE(view.diagram().exportSvg(svg));
  const QImage picture(png);
  // The picture has to reach at least from the first folder's left edge at 48 to 304 + 64 = 368,
  // which makes 320 pixels.
  EXPECT_GE(picture.width(), 304 + 64 - 48);
  EXPECT_GE(picture.height(), 48);
  QFile svgFile(svg);
  ASSERT_TRUE(svgFile.open(QIODevice::ReadOnly));
  const QByteArray svgText = svgFile.readAll();
  EXPECT_TRUE(svgText.contains("<svg")) << svgText.left(200).toStdString();
  // Export creates no directories: a target in a missing one is reported as false.
  EXPECT_FALSE(view.diagram().exportPng(folder.filePath(QStringLiteral("missing/dir/x.png"))));
  closeAndWait(*demo.driver);
}

// Every text of the 200-element flow is inside the scene, on no box and on
// no other text, a box moved to the left edge included.
TEST(FlowView, TextsOfALargeFlowStayInsideTheSceneAndNeverMeet) {
  QTemporaryDir folder;
  Opened large = open(guitest::largeFlowProgramFolder(folder, largePairs), QStringLiteral("large/In1"));
  ASSERT_TRUE(large.view);
  large.driver->backend().rootSettings()->showactionnames = true;
  large.view->Refresh(gui::CFlowView::clearOrdinary);
  controls::DiagramControl& diagram = large.view->diagram();
  DiagramBox* edge = diagram.boxes().front();
  // At the left edge a text wider than its box has no room on one side, which makes it the hardest
  // place for keeping texts inside the scene.
  ASSERT_TRUE(diagram.dragBox(*edge, QPointF(0, edge->top())));
  // The limit is loose because a dropped box need not land exactly on 0.
  ASSERT_LT(edge->left(), 20);
  // The texts are placed again after the drag, so that the rectangles read next belong to the
  // boxes' present places.
  diagram.layOutLabels();
  const std::vector<QRectF> labels = diagram.labelRects();
  // At least 150 texts: 100 folder paths and 50 action names. Without this a diagram that drew no
  // texts would pass the loops below.
  EXPECT_GE(labels.size(), std::size_t(3 * largePairs)) << "folder paths and action names";
  const QRectF scene = diagram.sceneRect();
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(scene.contains(labels[i])) << i;
    for (const DiagramBox* box : diagram.boxes()) ASSERT_FALSE(labels[i].intersects(box->bounds())) << i;
    // Starting at i + 1 compares a pair once; 150 texts make 150 * 149 / 2 = 11175 pairs. ASSERT
    // stops at the first hit instead of reporting thousands.
    for (std::size_t j = i + 1; j < labels.size(); ++j) ASSERT_FALSE(labels[i].intersects(labels[j])) << i << " " << j;
  }
  closeAndWait(*large.driver);
}

TEST(FlowView, PlacesAndArrowShapesOfALargeFlowReloadEqual) {
  QTemporaryDir folder;
  const QString home = guitest::largeFlowProgramFolder(folder, largePairs);
  std::vector<int> saved;
  {
    // The inner scope ends the first window before the second opens on the same home, so what the
    // second shows was read from disk.
    Opened large = open(home, QStringLiteral("large/In1"));
    ASSERT_TRUE(large.view);
    controls::DiagramControl& diagram = large.view->diagram();
    ASSERT_EQ(diagram.boxes().size(), std::size_t(3 * largePairs));
    ASSERT_EQ(diagram.arrows().size(), std::size_t(2 * largePairs));
    // The operator moves every folder box and bends every action's arrow.
    int n = 0;
    for (DiagramBox* box : diagram.boxes()) {
      // The width tells the kinds apart: a folder's box is 64 wide, a template's 24.
      if (box->bounds().width() != 64) continue;
      // The shift depends on n, so two folders that swapped places on reload would be noticed. Box
      // 0 moves by (200, 40), box 6 by (200 + 42, 40 + 3 * 1) = (242, 43).
      ASSERT_TRUE(diagram.dragBox(*box, box->bounds().topLeft() + QPointF(200 + 7 * n, 40 + 3 * (n % 5))));
      ++n;
    }
    for (DiagramArrow* arrow : diagram.arrows()) {
      // An arrow without a tag joins a folder to its template. No action stands behind it that
      // could keep a shape.
      if (!arrow->tag) continue;
      const QPointF middle = arrow->pointAt(0.5);
      // The two inner handles go to opposite sides of the middle, 30 above and 30 below, so the
      // curve cannot be mistaken for a straight arrow.
      ASSERT_TRUE(diagram.dragArrowHandle(*arrow, controls::firstInnerHandle, middle + QPointF(5, -30)));
      ASSERT_TRUE(diagram.dragArrowHandle(*arrow, controls::secondInnerHandle, middle + QPointF(25, 30)));
    }
    // Brings the diagram's places into the model; modelPlaces reads the model, not the boxes.
    large.view->storePositions();
    saved = modelPlaces(*large.model);
    // Guards the comparison after the reload: if no shape had been stored, zeros would equal zeros
    // and the test would pass.
    EXPECT_NE(firstAction(*large.model)->flowPoints, (std::array<int, 4>{})) << "the bent arrow's shape is kept";
    closeAndWait(*large.driver);
  }
  Opened again = open(home, QStringLiteral("large/In1"));
  ASSERT_TRUE(again.view);
  EXPECT_EQ(modelPlaces(*again.model), saved);
  // And the diagram shows them: a folder's box where it was left.
  const FolderNode& first = *again.model->folders().front();
  ASSERT_TRUE(again.view->boxOf(&first));
  EXPECT_EQ(again.view->boxOf(&first)->bounds().topLeft(), QPointF(first.flowx, first.flowy));
  actions::ActionNode* action = firstAction(*again.model);
  const DiagramArrow* arrow = again.view->arrowOf(action);
  ASSERT_TRUE(arrow);
  EXPECT_TRUE(arrow->hasOwnShape());
  // The first two flowPoints are x and y of the point after the arrow's start, the one moved with
  // the first inner handle.
  EXPECT_EQ(arrow->points()[1], QPointF(action->flowPoints[0], action->flowPoints[1]));
  closeAndWait(*again.driver);
}

TEST(FlowView, ARefusedDragChangesNothing) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  controls::DiagramControl& diagram = demo.view->diagram();
  actions::ActionNode* action = firstAction(*demo.model);
  DiagramArrow* arrow = demo.view->arrowOf(action);
  ASSERT_TRUE(arrow);
  // Kept as a reference so that the check after the drag compares addresses: the arrow must still
  // hang on the same box.
  DiagramBox& origin = arrow->origin();
  const FlowNode* parent = action->parent;
  // The action's start dragged onto the other folder: a folder is no template.
  DiagramBox* in = demo.view->boxOf(demo.model->folders().front().get());
  // The drop point is the centre of the folder's box, so the drag does hit a box and is refused
  // for its kind, not for missing a target.
  EXPECT_FALSE(diagram.dragArrowHandle(*arrow, controls::originHandle, in->bounds().center()));
  EXPECT_EQ(&arrow->origin(), &origin);
  EXPECT_EQ(action->parent, parent);
  EXPECT_EQ(demo.view->lastValidationMessage(),
            QStringLiteral("A folder should be connected to a template icon and vice versa"));
  // The refusal reaches the operator through the status bar, with the same words the view keeps.
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0),
            QStringLiteral("A folder should be connected to a template icon and vice versa"));
  // A refused box move leaves the box and the model alone while processing runs.
  demo.driver->play(QStringLiteral("start\nwaitpane 1 Active: 0"));
  // After the refresh the box has to be looked up again, since a pointer from before may be to a
  // box that is gone.
  demo.view->Refresh(gui::CFlowView::clearOrdinary);
  DiagramBox* box = demo.view->boxOf(demo.model->folders().front().get());
  const QRectF before = box->bounds();
  // This move would be fine at rest; it is refused because the flow is being processed.
  EXPECT_FALSE(diagram.dragBox(*box, before.topLeft() + QPointF(100, 100)));
  EXPECT_EQ(box->bounds(), before);
  demo.driver->play(QStringLiteral("stop\nwaitstopped"));
  closeAndWait(*demo.driver);
}

TEST(FlowView, AFolderDroppedTwiceIsSharedThenRefused) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  FlowModel& model = *demo.model;
  const QString extra = folder.filePath(QStringLiteral("extra"));
  FlowGroup* first = model.currentFlow;
  const std::size_t folders = model.folders().size();
  FolderNode* dropped = dropExtraFolder(demo, folder, QPointF(400, 300));
  ASSERT_TRUE(dropped);
  ASSERT_EQ(model.folders().size(), folders + 1);
  EXPECT_EQ(dropped->path(), extra + u'/');
  // The drop was at (400, 300): x already fits the grid and stays, y goes from 300 to 272.
  EXPECT_EQ(QPoint(dropped->flowx, dropped->flowy), QPoint(400, 272)) << "snapped onto the grid";
  EXPECT_TRUE(demo.view->boxOf(dropped));

  auto& second = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  model.currentFlow = &second;
  // The directory is known, so the drop adds the existing folder to the current flow instead of
  // making a second one. getFlow still answers with the flow it was in first.
  ASSERT_TRUE(demo.view->dropFolder(extra, QPointF(100, 100)));
  EXPECT_EQ(model.folders().size(), folders + 1) << "the same folder, now in two flows";
  EXPECT_TRUE(isInFlow(second, *dropped));
  EXPECT_EQ(dropped->getFlow(), first);

  EXPECT_FALSE(demo.view->dropFolder(extra, QPointF(200, 200)));
  // The last argument is the number of folders dragged together. With 2 the drop is refused for
  // that reason, before the question of whether the folder is in the flow: the two messages below
  // differ.
  EXPECT_FALSE(demo.view->dropFolder(extra, QPointF(200, 200), 2));
  EXPECT_EQ(model.folders().size(), folders + 1);
  EXPECT_EQ(demo.driver->boxes(), QStringList({QStringLiteral("Folder is allready in this flow"),
                                               QStringLiteral("You can only drag one folder at a time")}));
  model.currentFlow = first;
  removeFlowNode(model, *dropped, &second, false);
  closeAndWait(*demo.driver);
}

// Until the copies the view handed to its worker have all reported.
bool copiesDone(gui::CFlowView& view) {
  // The copies report through the window's event loop, so the status text and the error boxes may
  // be read only after this wait.
  return guitest::eventuallyWithEvents([&] { return !view.fileCopies().busy(); });
}

TEST(FlowView, FilesDroppedOnAFolderAreCopiedIntoIt) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/Out"));
  ASSERT_TRUE(demo.view);
  const QString source = folder.filePath(QStringLiteral("job.pdf"));
  testsupport::writeFile(source, "dropped");
  const QPointF out = demo.view->boxOf(demo.model->folders().back().get())->bounds().center();
  // The result is the number of files taken on for copying, not the number copied: the copy is
  // still to come. -1 means the drop was refused as a whole.
  EXPECT_EQ(demo.view->dropFiles({source}, out), 1);
  ASSERT_TRUE(copiesDone(*demo.view));
  EXPECT_EQ(testsupport::readFile(folder.filePath(QStringLiteral("demo/Out/job.pdf"))), QByteArray("dropped"));
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("1 files copied"));
  EXPECT_TRUE(demo.driver->boxes().isEmpty());
  // Again 1, although the target exists: the file is taken on here and refused later by the
  // worker, whose report gives the texts below.
  EXPECT_EQ(demo.view->dropFiles({source}, out), 1);
  ASSERT_TRUE(copiesDone(*demo.view));
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("No files copied"))
      << "an existing file stays";
  EXPECT_EQ(demo.driver->boxes(),
            QStringList{QStringLiteral("Error 20: Could not write file because target file exist and overwrite is false")})
      << "the operator reads why";
  const QString second = folder.filePath(QStringLiteral("second.pdf"));
  testsupport::writeFile(second, "second");
  // Two are taken on, but job.pdf is already there, so the report counts only second.pdf.
  EXPECT_EQ(demo.view->dropFiles({source, second}, out), 2);
  ASSERT_TRUE(copiesDone(*demo.view));
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("1 files copied"))
      << "the files copied, not the files dropped; a refused file does not stop the next";
  EXPECT_EQ(testsupport::readFile(folder.filePath(QStringLiteral("demo/Out/second.pdf"))), QByteArray("second"));
  // "demo" is a directory, which refuses the drop before a copy starts.
  EXPECT_EQ(demo.view->dropFiles({folder.filePath(QStringLiteral("demo"))}, out), -1);
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("Only files can be copied to folder"));
  EXPECT_EQ(demo.view->dropFiles({source}, QPointF(2000, 2000)), -1) << "no box there";
  // job.pdf and second.pdf. Hidden files are listed too, so a leftover under a name with a leading
  // dot would be counted.
  EXPECT_EQ(QDir(folder.filePath(QStringLiteral("demo/Out"))).entryList(QDir::Files | QDir::Hidden).size(), 2)
      << "nothing half-written left";
  closeAndWait(*demo.driver);
}

TEST(FlowView, TheWindowAnswersWhileADroppedFileIsStillCopying) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/Out"));
  ASSERT_TRUE(demo.view);
  // The copy holds its worker until released, as a stalled share would;
  // on the window's own thread it would hold the window until its deadline.
  std::binary_semaphore release(0);
  // Atomic because the worker sets them while the window's thread reads them.
  std::atomic<bool> held = false, timedOut = false;
  // Wraps a copier that does the real copy: the wrapper reports that it was reached, waits to be
  // released, and then copies, so the file still arrives and can be checked.
  demo.view->fileCopies().setCopier(
      [&, copy = gui::FileCopies::Copier([](const auto& request, const auto& control) {
            copyengine::copyFile(request, control);
          })](const copyengine::CopyRequest& request, const copyengine::CopyControl& control) {
        held = true;
        // The deadline turns a hang into a failure: if the copy ran on the window's thread, that
        // thread could not get to release() further down.
        timedOut = !release.try_acquire_for(std::chrono::seconds(10));
        copy(request, control);
      });
  const QString source = folder.filePath(QStringLiteral("job.pdf"));
  testsupport::writeFile(source, "dropped");
  const QPointF out = demo.view->boxOf(demo.model->folders().back().get())->bounds().center();
  ASSERT_EQ(demo.view->dropFiles({source}, out), 1);
  // EXPECT, not ASSERT: leaving the test here would skip the release and keep the worker waiting
  // until its deadline.
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return held.load(); }));
  // The window takes the operator's next drop and answers it while the copy waits.
  EXPECT_EQ(demo.view->dropFiles({folder.filePath(QStringLiteral("demo"))}, out), -1);
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("Only files can be copied to folder"));
  bool timerRan = false;
  // A timer of 0 fires only when the event loop gets its turn, so it shows that the window's
  // thread is not blocked.
  QTimer::singleShot(0, [&] { timerRan = true; });
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return timerRan; }));
  EXPECT_TRUE(demo.view->fileCopies().busy());
  // The target does not exist yet, which shows the copy itself was being held and not just its
  // report.
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("demo/Out/job.pdf"))));
  release.release();
  ASSERT_TRUE(copiesDone(*demo.view));
  EXPECT_FALSE(timedOut.load());
  EXPECT_EQ(testsupport::readFile(folder.filePath(QStringLiteral("demo/Out/job.pdf"))), QByteArray("dropped"));
  EXPECT_EQ(demo.driver->frame().stateStatusBar().paneText(0), QStringLiteral("1 files copied"));
  closeAndWait(*demo.driver);
}

TEST(FlowView, NewTemplatesArePlacedAroundTheirFolder) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  FlowModel& model = *demo.model;
  FolderNode* dropped = dropExtraFolder(demo, folder, QPointF(400, 300));
  ASSERT_TRUE(dropped);
  FolderNode& target = *dropped;
  // The place is set by hand because the drop snapped it to y = 272; the expected places below are
  // counted from (400, 300).
  target.flowx = 400;
  target.flowy = 300;
  target.getFlowPoint(model.currentFlow);
  demo.view->Refresh(gui::CFlowView::clearKeepAll);
  std::vector<QPoint> places;
  for (const char* extension : {"*.PDF", "*.EPS", "*.TIF"}) {
    auto definition = std::make_unique<filenameTemplateType>();
    definition->settings.extension = QString::fromLatin1(extension);
    definition->settings.name = QString::fromLatin1(extension);
    // The model takes the definition over, so it is used through the returned reference from here
    // on; the unique_ptr is empty.
    filenameTemplateType& added = model.appendFilenameTemplate(std::move(definition));
    templateType* t = demo.view->addFilenameTemplate(target, added);
    ASSERT_TRUE(t);
    places.emplace_back(t->flowx, t->flowy);
    EXPECT_EQ(t->failfolder, folder.path() + QStringLiteral("/demo/Failed/")) << "the default fail folder";
    // The second try fails for each of the three kinds, which makes the three messages counted
    // after the loop.
    EXPECT_FALSE(demo.view->addFilenameTemplate(target, added)) << "one template of a kind per folder";
  }
  // The first template goes 100 to the right and 12 down, which centres its 24 high box on the
  // folder's 48: (48 - 24) / 2 = 12. The next two sit 30 to the left of the first, one 70 below it
  // and one 70 above: 312 + 70 = 382 and 312 - 70 = 242.
  EXPECT_EQ(places, (std::vector<QPoint>{{500, 312}, {470, 382}, {470, 242}}));
  EXPECT_EQ(demo.driver->boxes().count(QStringLiteral("This template is allready associated with this folder")), 3);
  closeAndWait(*demo.driver);
}

// A file in work of a template on the list, at `index` with `done` flags.
File* fileAt(FlowModel& model, templateType& t, int index, const QByteArray& done) {
  // The lock is held until the file is complete, so a worker going through the list cannot meet it
  // half set up. The list owns the file; the returned pointer is good until takeOff.
  const ActiveFilesLock lock = model.activeFiles().lock();
  File& added = model.activeFiles().append(std::make_unique<File>());
  added.setFileTemplate(&t);
  added.setActionIndex(index);
  // One byte per action of the template, 1 for done and 0 for not done.
  added.editFailure().actionsDone = done;
  return &added;
}

// Takes the test's files off the list again (freed after the lock).
void takeOff(FlowModel& model, std::initializer_list<File*> files) {
  // Declared before the lock on purpose: locals are destroyed in reverse order, so the lock is
  // released first and the files are freed after it.
  std::vector<std::unique_ptr<File>> taken;
  const ActiveFilesLock lock = model.activeFiles().lock();
  for (File* file : files) taken.push_back(model.activeFiles().take(*file));
}

TEST(FlowView, DeletingAnActionMovesTheFilesBehindItOneBack) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  FlowModel& model = *demo.model;
  actions::ActionNode* first = firstAction(model);
  auto* t = static_cast<templateType*>(first->parent);
  FolderNode* out = model.folders().back().get();
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, out));
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, out));
  ASSERT_EQ(t->actions().size(), 3u);
  ActionNodeBase* second = t->actions()[1];
  // The length is given because the flags contain a zero, which would otherwise end the string.
  // This file has two actions done and stands at the third.
  File* behind = fileAt(model, *t, 2, QByteArray("\1\1\0", 3));
  File* before = fileAt(model, *t, 0, QByteArray());
  ASSERT_TRUE(demo.view->deleteAction(*second));
  EXPECT_EQ(t->actions().size(), 2u);
  {
    const ActiveFilesLock lock = model.activeFiles().lock();
    // Action 1 is gone, so index 2 becomes 1 and the file still stands at the same action. The
    // deleted action's flag goes with it: 1,1,0 becomes 1,0. A file at index 0 stands before the
    // gap and keeps its index.
    EXPECT_EQ(behind->actionIndex(), 1);
    EXPECT_EQ(behind->failure().actionsDone, QByteArray("\1\0", 2));
    EXPECT_EQ(before->actionIndex(), 0);
  }
  takeOff(model, {behind, before});
  closeAndWait(*demo.driver);
}

TEST(FlowView, FilesInWorkKeepTheirActionWhenActionsAreAddedOrMovedBetweenTemplates) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  FlowModel& model = *demo.model;
  actions::ActionNode* move = firstAction(model);
  auto* t = static_cast<templateType*>(move->parent);
  FolderNode* in = model.folders().front().get();
  FolderNode* out = model.folders().back().get();
  // The move is the template's only action at this point, so index 0 means the move.
  File* atMove = fileAt(model, *t, 0, QByteArray());
  // Copies go before the move: the file must stay at the move.
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, out));
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, out));
  ASSERT_EQ(t->actions().size(), 3u);
  ASSERT_EQ(t->actions()[2], move);
  ActionNodeBase* moving = t->actions()[1];
  // The move is now at index 2, so the file's index had to go up by one with each new copy for it
  // to stay there.
  EXPECT_EQ(atMove->getCurrentAction(), move);
  // Gives the file flags that fit the three actions: both copies done, the move not yet.
  atMove->editFailure().actionsDone = QByteArray("\1\1\0", 3);
  // This file stands at the copy that is about to leave for the other template.
  File* atMoving = fileAt(model, *t, 1, QByteArray());

  auto definition = std::make_unique<filenameTemplateType>();
  definition->settings.extension = QStringLiteral("*.PDF");
  definition->settings.name = QStringLiteral("PDF");
  templateType* other = demo.view->addFilenameTemplate(*in, model.appendFilenameTemplate(std::move(definition)));
  ASSERT_TRUE(other);
  ASSERT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *other, out));
  ActionNodeBase* otherCopy = other->actions().front();
  File* onOther = fileAt(model, *other, 0, QByteArray("\0", 1));

  // The moving action's arrow re-attached to the other template's box.
  demo.view->Refresh(gui::CFlowView::clearOrdinary);
  // Looked up after the refresh, which builds the arrows the drag needs.
  DiagramArrow* arrow = demo.view->arrowOf(moving);
  ASSERT_TRUE(arrow);
  DiagramBox* target = demo.view->boxOf(other);
  ASSERT_TRUE(target);
  // The same drag as the refused one in ARefusedDragChangesNothing, but the target is a template,
  // where an action may start.
  ASSERT_TRUE(demo.view->diagram().dragArrowHandle(*arrow, controls::originHandle, target->bounds().center()))
      << demo.view->lastValidationMessage().toStdString();
  // The action arrives at the front of the other template's list, so the files waiting there have
  // to move up by one.
  ASSERT_EQ(other->actions(), (std::vector<ActionNodeBase*>{moving, otherCopy}));
  {
    const ActiveFilesLock lock = model.activeFiles().lock();
    EXPECT_EQ(atMove->getCurrentAction(), move);
    // One action in front of the move has left, so 1,1,0 becomes 1,0 and the file's index follows
    // from 2 to 1.
    EXPECT_EQ(atMove->failure().actionsDone, QByteArray("\1\0", 2));
    EXPECT_EQ(onOther->getCurrentAction(), otherCopy);
    // The new action at the front brings a flag of its own, not done: 0 becomes 0,0, and the file
    // still stands at otherCopy.
    EXPECT_EQ(onOther->failure().actionsDone, QByteArray("\0\0", 2));
    // Its action left its template: it fails to its fail folder.
    EXPECT_EQ(atMoving->fileTemplate(), nullptr);
    EXPECT_EQ(atMoving->state(), fileReady);
    EXPECT_TRUE(atMoving->failure().message.contains(QStringLiteral("was moved to another filename template")))
        << atMoving->failure().message.toStdString();
  }
  takeOff(model, {atMove, atMoving, onOther});
  closeAndWait(*demo.driver);
}

// While processing runs a stopped flow is editable, but a worker may still
// hold a file of it: that template's actions wait.
TEST(FlowView, ActionsOfATemplateWhoseFileAWorkerHoldsDoNotChange) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  FlowModel& model = *demo.model;
  actions::ActionNode* move = firstAction(model);
  auto* t = static_cast<templateType*>(move->parent);
  demo.driver->play(QStringLiteral("start\nwaitpane 1 Active: 0"));
  // Stopping the flow lifts the general refusal to edit during processing, so the refusals below
  // come from the held file alone.
  model.currentFlow->stopped = true;
  File* held = fileAt(model, *t, 0, QByteArray());
  {
    const ActiveFilesLock lock = model.activeFiles().lock();
    // This state marks the file as being in a worker's hands; no real worker is involved.
    held->setState(fileConverting);
  }
  EXPECT_FALSE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, model.folders().back().get()));
  EXPECT_FALSE(demo.view->deleteAction(*move));
  EXPECT_EQ(t->actions(), std::vector<ActionNodeBase*>{move});
  // One message for the refused new action and one for the refused deletion.
  EXPECT_EQ(demo.driver->boxes().count(
                QStringLiteral("Files of \"%1\" are being processed: edit its actions when they are done").arg(t->name)),
            2);
  {
    const ActiveFilesLock lock = model.activeFiles().lock();
    // Back to waiting: the file is still on the list, but no worker holds it any more, and that is
    // enough to allow the edit.
    held->setState(fileReady);
    EXPECT_EQ(held->getCurrentAction(), move);
  }
  EXPECT_TRUE(demo.view->createFlowNode(gui::cmdCopyFolder, *t, model.folders().back().get())) << "let go: it changes";
  // The new copy went in before the move, and the file's index was moved along with it.
  EXPECT_EQ(held->getCurrentAction(), move);
  takeOff(model, {held});
  model.currentFlow->stopped = false;
  demo.driver->play(QStringLiteral("stop\nwaitstopped"));
  closeAndWait(*demo.driver);
}

TEST(FlowView, LayoutsLeaveNoBoxOnAnotherAndUndoIsExact) {
  QTemporaryDir folder;
  Opened large = open(guitest::largeFlowProgramFolder(folder, largePairs), QStringLiteral("large/In1"));
  ASSERT_TRUE(large.view);
  RootSettings* settings = large.driver->backend().rootSettings();
  ASSERT_TRUE(settings);
  // Bend one arrow so that the undo has a shape to bring back.
  DiagramArrow* bent = large.view->arrowOf(firstAction(*large.model));
  ASSERT_TRUE(large.view->diagram().dragArrowHandle(*bent, controls::firstInnerHandle, bent->pointAt(0.5) + QPointF(0, 40)));
  // The rounds share one window. As a round ends with an exact undo, the next algorithm starts
  // from the same places.
  for (unsigned algorithm : {0u, 1u, 2u, 3u}) {
    settings->flowalgorithm = algorithm;
    // The model has to hold the diagram's present places before they are read as the state the
    // undo must restore.
    large.view->storePositions();
    const std::vector<int> before = modelPlaces(*large.model);
    large.view->autoLayout();
    // Graphviz arranges on a worker; the boxes move once it answered.
    ASSERT_TRUE(guitest::eventuallyWithEvents([&large] { return !large.view->layingOut(); }));
    EXPECT_FALSE(controls::anyOverlap(shownBoxes(*large.view))) << "algorithm " << algorithm;
    // A layout that moved nothing would also be free of overlaps and pass the undo check, so a
    // change is demanded.
    EXPECT_NE(modelPlaces(*large.model), before) << "algorithm " << algorithm;
    ASSERT_TRUE(large.view->undoAutoLayout());
    EXPECT_EQ(modelPlaces(*large.model), before) << "algorithm " << algorithm;
    // The first undo used up the stored places; a second one reports false and has nothing to
    // restore.
    EXPECT_FALSE(large.view->undoAutoLayout()) << "one layout, one undo";
  }
  closeAndWait(*large.driver);
}

// Graphviz is held by another thread (as a long layout would hold it): the
// layout waits on its worker while the window answers, and the boxes move
// once Graphviz is let go. The holder lets go at the latest after its
// deadline, so a window that lays out itself fails the test instead of
// hanging it.
TEST(FlowView, TheLayoutRunsOnAWorkerWhileTheWindowAnswers) {
  QTemporaryDir folder;
  Opened demo = open(guitest::largeFlowProgramFolder(folder, 3), QStringLiteral("large/In1"));
  ASSERT_TRUE(demo.view);
  demo.driver->backend().rootSettings()->flowalgorithm = unsigned(controls::DiagramLayoutKind::layered);
  demo.view->storePositions();
  const std::vector<int> before = modelPlaces(*demo.model);
  // Two signals for two directions: "holding" says that the thread has Graphviz, "answered" tells
  // it to let go.
  std::binary_semaphore holding{0};
  std::binary_semaphore answered{0};
  std::atomic<bool> releasedByDeadline = false;
  std::jthread holder([&] {
    // Held until the lambda ends, so the wait below takes place with Graphviz still occupied.
    const controls::GraphvizLease lease;
    holding.release();
    if (!answered.try_acquire_for(std::chrono::seconds(20))) releasedByDeadline = true;
  });
  // Without this wait the layout could get to Graphviz first and finish, and the test would show
  // nothing.
  holding.acquire();
  demo.view->autoLayout();
  bool handled = false;
  // A queued call runs when the event loop handles it, even on the same thread, so it shows that
  // autoLayout returned and the window is answering.
  QMetaObject::invokeMethod(demo.view, [&handled] { handled = true; }, Qt::QueuedConnection);
  EXPECT_TRUE(guitest::eventuallyWithEvents([&handled] { return handled; })) << "the window handles its events";
  // Read before the release: the layout must still be pending while Graphviz is held, or it did
  // not wait for it.
  EXPECT_TRUE(demo.view->layingOut());
  EXPECT_FALSE(releasedByDeadline) << "the window waited for Graphviz";
  answered.release();
  // After the join the lease is given back, and the waiting worker can go on.
  holder.join();
  ASSERT_TRUE(guitest::eventuallyWithEvents([&demo] { return !demo.view->layingOut(); }));
  EXPECT_NE(modelPlaces(*demo.model), before) << "the boxes moved";
  EXPECT_TRUE(demo.view->layoutUndoable());
  closeAndWait(*demo.driver);
}

TEST(FlowView, NodeCommandsChangeTheModel) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  gui::CFlowView& view = *demo.view;
  FlowModel& model = *demo.model;
  int command = 0;
  std::vector<QString> questions;
  // Takes the place of the popup menu: it answers with "command" if the menu has that entry, or if
  // it is 1 to 99, the numbers used for moving to a flow. Otherwise it answers 0, no choice. The
  // variable is captured by reference, so it is set before a step that opens a menu.
  view.reporting().chooseCommand = [&](const gui::NodeMenu& menu) {
    return gui::findEntry(menu.entries, command) || (command >= 1 && command <= 99) ? command : 0;
  };
  // Agrees to the question and keeps it, so that its wording can be checked afterwards.
  view.reporting().confirm = [&](const QString& question) {
    questions.push_back(question);
    return true;
  };
  FolderNode* in = model.folders().front().get();
  FolderNode* out = model.folders().back().get();
  actions::ActionNode* move = firstAction(model);
  auto* t = static_cast<templateType*>(move->parent);

  // An arrow drawn from the template to a folder offers the new actions.
  FolderNode* extraFolder = dropExtraFolder(demo, folder, QPointF(480, 272));
  ASSERT_TRUE(extraFolder);
  command = gui::cmdCopyFolder;
  view.diagram().drawArrow(*view.boxOf(t), view.boxOf(extraFolder)->bounds().center());
  ASSERT_EQ(t->actions().size(), 2u);
  // Found by comparing with the move, so the test does not depend on where the new action is
  // inserted.
  ActionNodeBase* copy = t->actions()[0] == move ? t->actions()[1] : t->actions()[0];
  EXPECT_EQ(copy->folderLinks().destination, extraFolder);
  // The arrow may come with a later refresh, so events are handled until it is there.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return view.arrowOf(copy) != nullptr; }));

  command = gui::cmdDelete;
  // The copy is freed by this command, so the pointer must not be used afterwards.
  EXPECT_TRUE(view.doNodeCommand({}, copy));
  EXPECT_EQ(t->actions().size(), 1u);
  EXPECT_EQ(questions.back(), QStringLiteral("Delete item : \"Copy to folder\"?"));
  view.Refresh(gui::CFlowView::clearOrdinary);

  command = gui::cmdDeactivate;
  EXPECT_TRUE(view.doNodeCommand({}, in));
  EXPECT_TRUE(in->settings.deactivated);

  // Move to flow takes the folders reached from the box along.
  auto& second = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
  second.name = QStringLiteral("Second");
  view.Refresh(gui::CFlowView::clearOrdinary);
  FlowGroup* first = model.currentFlow;
  // The second flow: flows are numbered from 1 in these commands.
  command = 2;
  EXPECT_TRUE(view.doNodeCommand({}, in));
  EXPECT_TRUE(isInFlow(second, *in));
  // Only In was clicked; Out goes along because the move action of In's template leads to it.
  EXPECT_TRUE(isInFlow(second, *out));
  EXPECT_FALSE(isInFlow(*first, *in));
  EXPECT_EQ(in->getFlow(), &second);

  closeAndWait(*demo.driver);
}

TEST(FlowView, ABusyBoxAnimatesOnceAndAlertedFlowsBlink) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  gui::CFlowView& view = *demo.view;
  FolderNode* in = demo.model->folders().front().get();
  const QImage plain = view.boxOf(in)->picture();
  view.startBusyAnimation(in, 9);
  // Starting already shows frame 1; frame 0 stands for no animation.
  EXPECT_EQ(view.frameIndex(in), 1);
  EXPECT_NE(view.boxOf(in)->picture(), plain);
  view.animationTick();
  view.startBusyAnimation(in, 9);
  // The tick led to frame 2. A restart would have put it back to 1, so a steady stream of reports
  // would hold the animation at its beginning.
  EXPECT_EQ(view.frameIndex(in), 2) << "the same animation is not started again";
  // From frame 2 these ticks are enough to run past the end. The animation is played once and does
  // not begin again.
  for (int tick = 0; tick < 47; ++tick) view.animationTick();
  EXPECT_EQ(view.frameIndex(in), 0);
  EXPECT_EQ(view.boxOf(in)->picture(), plain) << "it ends on the plain picture";

  // Code 17: the folder's count of found files is drawn into its box, red for a source folder.
  in->filesShown = 7;
  view.refreshNode(in);
  const QImage counted = view.boxOf(in)->picture();
  // Counts pixels of pure red. The limit below is low and not exact because the drawn digit
  // depends on the font at hand.
  int red = 0;
  for (int y = 0; y < counted.height(); ++y) {
    for (int x = 0; x < counted.width(); ++x) red += counted.pixelColor(x, y) == QColor(0xFF, 0, 0) ? 1 : 0;
  }
  EXPECT_GT(red, 5);
  in->filesShown = 0;

  EXPECT_EQ(view.tabState(0), 1) << "processing is off";
  demo.model->currentFlow->alert = true;
  std::vector<int> states;
  for (int second = 0; second < 4; ++second) {
    view.secondTick();
    states.push_back(view.tabState(0));
  }
  // The first tick switches to the alert state and the next back to 1, the state seen before the
  // alert, so the tab blinks with a period of two seconds.
  EXPECT_EQ(states, (std::vector<int>{3, 1, 3, 1}));
  demo.model->currentFlow->alert = false;
  closeAndWait(*demo.driver);
}

TEST(FlowView, ARefreshAskedWhileANodeMenuIsOpenWaitsForItToClose) {
  QTemporaryDir folder;
  Opened demo = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(demo.view);
  gui::CFlowView& view = *demo.view;
  FolderNode* in = demo.model->folders().front().get();
  DiagramBox* clicked = view.boxOf(in);
  // The address alone would not prove that the box lived, since a rebuilt one could be given the
  // same memory. A rebuilt box would have lost this text.
  clicked->setText(QStringLiteral("marker"));
  bool boxLived = false;
  view.reporting().chooseCommand = [&](const gui::NodeMenu&) {
    // A worker's code 16 handled while the menu runs its own event loop.
    demo.driver->frame().refreshFlowView();
    // The order counts: "clicked" is followed only once the view still returns that address, so a
    // box that is gone is not read.
    boxLived = view.boxOf(in) == clicked && clicked->text() == QStringLiteral("marker");
    return 0;
  };
  view.doNodeCommand(QPoint(), in);
  EXPECT_TRUE(boxLived) << "the clicked box is not rebuilt under its open menu";
  EXPECT_TRUE(guitest::eventuallyWithEvents([&] { return view.boxOf(in)->text() != QStringLiteral("marker"); }))
      << "the refresh runs once the menu is closed";
  // The callback refers to locals of this test, so it is taken out before the window goes on to
  // close.
  view.reporting().chooseCommand = {};
  closeAndWait(*demo.driver);
}

// With VANDREL_SCREENSHOTS set (scripts/screenshots), the diagrams go there.
TEST(FlowView, WritesThePicturesOfTheDiagrams) {
  QTemporaryDir pictures;
  const QString target = guitest::picturesFolder(pictures);
  QDir().mkpath(target);
  struct Picture {
    const char* name;
    bool large;
  };
  for (const Picture& picture : {Picture{"diagram-demo", false}, Picture{"diagram-large", true}}) {
    // Declared before the window, and so destroyed after it: the files are removed when nothing
    // uses them any more.
    QTemporaryDir folder;
    Opened opened = picture.large ? open(guitest::largeFlowProgramFolder(folder, largePairs), QStringLiteral("large/In1"))
                                  : open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
    ASSERT_TRUE(opened.view);
    opened.driver->backend().rootSettings()->showactionnames = true;
    opened.view->Refresh(gui::CFlowView::clearOrdinary);
    const QString png = QDir(target).filePath(QString::fromLatin1(picture.name) + QStringLiteral(".png"));
    ASSERT_TRUE(opened.view->diagram().exportPng(png));
    ASSERT_TRUE(opened.view->diagram().exportSvg(QDir(target).filePath(QString::fromLatin1(picture.name) + QStringLiteral(".svg"))));
    // Reading the file back shows that it holds a complete picture, not just that the export said
    // so.
    EXPECT_FALSE(QImage(png).isNull());
    closeAndWait(*opened.driver);
  }
  // A folder in error: its box at the brightest frame of its alert.
  QTemporaryDir folder;
  Opened alerted = open(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
  ASSERT_TRUE(alerted.view);
  FolderNode* in = alerted.model->folders().front().get();
  in->setFolderError(QStringLiteral("Could not access folder ( %1 )").arg(in->name), 1);
  // The error starts an animation of 34 frames once the window has noticed it; until then there
  // are no frames to step through.
  ASSERT_TRUE(guitest::eventuallyWithEvents([&] { return alerted.view->frameCount(in) == 34; }));
  // Frame 17 is halfway through the 34. 40 ticks are more than one round, so the frame is met from
  // any starting point, and the limit keeps the loop from running on if it is not.
  for (int tick = 0; tick < 40 && alerted.view->frameIndex(in) != 17; ++tick) alerted.view->animationTick();
  ASSERT_EQ(alerted.view->frameIndex(in), 17);
  ASSERT_TRUE(alerted.view->diagram().exportPng(QDir(target).filePath(QStringLiteral("diagram-alert.png"))));
  in->clearFolderError();
  closeAndWait(*alerted.driver);
}

}  // namespace
