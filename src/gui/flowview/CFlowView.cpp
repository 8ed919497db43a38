/*
 * Shows one flow at a time as a diagram of boxes and arrows under a row of flow tabs, and animates
 * it. Refresh lets decideRefresh choose the flow, rebuilds the tabs, has Clear write the shown
 * places back to the model, and then shows a new scene built from that model. The lookup maps,
 * pseudo nodes and frames last from one rebuild to the next; messages find their node through them
 * or the model by address. Timers drive the frames and transfers, the tab icons and the captions.
 */
#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "app/Logs.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/DiagramRefresh.h"
#include "gui/flowview/DiagramScene.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/FlowModel.h"
#include "model/settings/RootSettings.h"
#include "model/flow/VirtualAction.h"

#include "platform/Clock.h"

#include <QDesktopServices>
#include <QIcon>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace gui {

namespace flowview {

QIcon tabIcon(int state) { return QIcon(QPixmap::fromImage(tabStateImage(state))); }

// A straight arrow stores no shape: it follows its boxes when they move.
std::array<int, 4> readPoints(const controls::DiagramArrow& arrow) {
  // Four zeros stand for the missing shape; otherwise the two points after the first are stored,
  // rounded to whole numbers.
  if (!arrow.hasOwnShape()) return {};
  const auto& p = arrow.points();
  return {qRound(p[1].x()), qRound(p[1].y()), qRound(p[2].x()), qRound(p[2].y())};
}

bool isTemplate(const FlowNode* node) { return node && node->type == nodeTypeTemplate; }

// The action `object` names while the model still holds it: a posted code
// may arrive after the operator deleted its action.
ActionNodeBase* actionInModel(const FlowModel& m, const void* object) {
  // The address is only compared, so it may belong to an action already deleted. A match that is
  // no ActionNodeBase gives null, as no match does.
  for (const auto& folder : m.folders()) {
    for (FlowNode* t : folder->children()) {
      for (FlowNode* child : t->children()) {
        if (child == object) return dynamic_cast<ActionNodeBase*>(child);
      }
    }
  }
  return nullptr;
}

}  // namespace flowview

CFlowView::CFlowView(FrameBackend& backend, Reporting reporting, QWidget* parent)
    : QWidget(parent),
      backend_(backend),
      reporting_(std::move(reporting)),
      images_(std::make_unique<DiagramImages>()),
      edits_(backend, reporting_,
             {[this] { storePositions(); }, [this] { Clear(clearOrdinary, false); }, [this] { diagram_->clear(); },
              [this] { Refresh(clearOrdinary); }, [this] { postRefresh(); }}),
      commands_(backend, reporting_, edits_,
                {[this] { return diagramFolders(); }, [this](FlowNode& node) { return reachedFolders(node); },
                 [this](const FolderNode& folder) { return linkedInDiagram(folder); },
                 [this](int command) { return zoom(command); },
                 [this](int command, FlowNode& node) { arrange(command, node); },
                 [this] { Clear(clearOrdinary, false); }, [this] { Clear(clearOrdinary, true); },
                 [this] { diagram_->clear(); }, [this] { Refresh(clearOrdinary); },
                 [](const QUrl& url) { QDesktopServices::openUrl(url); }, [this] { return lastClick_.toPoint(); }}) {
  debugLog("CFlowView::OnCreate");
  tabs_ = new QTabBar(this);
  tabs_->setExpanding(false);
  tabs_->setDrawBase(true);
  // Callbacks handed to edits_ and commands_ above reach diagram_, which exists only from here on,
  // so neither constructor may call them.
  diagram_ = new controls::DiagramControl(this);
  diagram_->setListener(this);
  diagram_->setGridSnap([](const QPointF& p) { return QPointF(snapPointToGrid(p.toPoint())); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tabs_);
  layout->addWidget(diagram_, 1);
  setAcceptDrops(true);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) { onTabSelected(index); });
  animationTimer_ = new QTimer(this);
  animationTimer_->setInterval(90);
  connect(animationTimer_, &QTimer::timeout, this, [this] { animationTick(); });
  captionTimer_ = new QTimer(this);
  captionTimer_->setSingleShot(true);
  captionTimer_->setInterval(int(captionStepMs));
  connect(captionTimer_, &QTimer::timeout, this, [this] { showPendingCaptions(); });
  secondTimer_ = new QTimer(this);
  secondTimer_->setInterval(1000);
  connect(secondTimer_, &QTimer::timeout, this, [this] { secondTick(); });
  secondTimer_->start();
  debugLog("CFlowView::OnCreate finish");
}

CFlowView::~CFlowView() {
  // The control is a child widget and is destroyed by the QWidget base after this class's members,
  // so it must not call back into them.
  diagram_->setListener(nullptr);
}

FlowModel* CFlowView::model() const { return backend_.flowModel(); }
RootSettings* CFlowView::settings() const { return backend_.rootSettings(); }

bool CFlowView::editable() const { return commands_.editable(); }

controls::DiagramBox* CFlowView::boxOf(const FlowNode* node) const {
  const auto it = boxes_.find(node);
  return it == boxes_.end() ? nullptr : it->second;
}

controls::DiagramArrow* CFlowView::arrowOf(const FlowNode* node) const {
  const auto it = arrows_.find(node);
  return it == arrows_.end() ? nullptr : it->second;
}

std::vector<controls::DiagramBox*> CFlowView::pseudoBoxes() const {
  std::vector<controls::DiagramBox*> boxes;
  for (const auto& pseudo : pseudoBoxes_) {
    if (controls::DiagramBox* box = boxOf(pseudo.get())) boxes.push_back(box);
  }
  return boxes;
}

FlowNode* CFlowView::nodeOf(const controls::DiagramBox& box) { return static_cast<FlowNode*>(box.tag); }

void CFlowView::postRefresh() {
  if (refreshPosted_) return;
  // Further requests join the one waiting. The flag is dropped before Refresh runs, so a request
  // made during it queues a new one; with `this` as context the call is discarded if the view goes
  // first.
  refreshPosted_ = true;
  QMetaObject::invokeMethod(this, [this] {
    refreshPosted_ = false;
    Refresh(clearOrdinary);
  }, Qt::QueuedConnection);
}

void CFlowView::rebuildTabs(const DiagramRefresh& refresh) {
  // Without this, taking out and adding tabs would emit currentChanged and lead through
  // onTabSelected back into Refresh.
  const QSignalBlocker quiet(tabs_);
  while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
  tabStates_.clear();
  for (std::size_t i = 0; i < refresh.tabs.size(); ++i) {
    const FlowTab& tab = refresh.tabs[i];
    tabStates_.push_back(tab.state);
    // A long flow name loses its middle: a tab is never wider than a few words.
    tabs_->addTab(flowview::tabIcon(tab.state),
                  tabs_->fontMetrics().elidedText(tab.name, Qt::ElideMiddle, 30 * tabs_->fontMetrics().averageCharWidth()));
    tabs_->setTabToolTip(int(i), tab.toolTip);
    if (int(i) == refresh.current) tabs_->setCurrentIndex(int(i));
  }
  // A tab bar not shown yet keeps the height it had without tabs (none)
  // until its layout is told that its size changed.
  tabs_->updateGeometry();
}

void CFlowView::secondTick() {
  FlowModel* m = model();
  if (!m) return;
  ++blinkCounter_;
  const std::vector<FlowGroup*> flows = m->flows();
  for (std::size_t i = flows.size(); i-- > 0;) {
    // Flows and tabs may differ in number until the next rebuild; a flow without a tab or a stored
    // state is passed over.
    if (int(i) >= tabs_->count() || i >= tabStates_.size()) continue;
    const int state = blinkingTabState(*flows[i], backend_.schedulerRunning(), blinkCounter_);
    if (state != tabStates_[i]) {
      tabStates_[i] = state;
      tabs_->setTabIcon(int(i), flowview::tabIcon(state));
    }
  }
}

int CFlowView::tabState(int tab) const {
  return tab >= 0 && std::size_t(tab) < tabStates_.size() ? tabStates_[std::size_t(tab)] : -1;
}

void CFlowView::animationTick() {
  const std::uint64_t now = platform::tickCount();
  expireCaptions(now);
  if (backend_.schedulerRunning()) {
    if (ActiveFiles* files = backend_.filesInWork()) showTransfers(transfersInWork(*files), now);
  } else if (!flights_.empty() || !bars_.empty()) {
    // After processing stops, an empty list goes in for as long as flights or bars remain.
    showTransfers({}, now);
  }
  for (auto it = boxList_.rbegin(); it != boxList_.rend(); ++it) {
    const auto found = frames_.find(*it);
    if (found == frames_.end()) continue;
    NodeFrames& frames = found->second;
    // False means the node is at rest. On true, index 0 puts the plain picture back after the last
    // frame.
    if (!stepFrames(frames)) continue;
    if (controls::DiagramBox* box = boxOf(*it)) box->setPicture(frames.frames[std::size_t(frames.index)]);
    // A busy animation over a folder in error gives way to its alert again.
    if (frames.index == 0) resumeAlert(**it);
  }
}

FlowNode* CFlowView::shownNode(const void* object) const {
  // The address serves only as a key and is not followed, so a message for a node that is no
  // longer shown gives null.
  const auto found = boxes_.find(static_cast<const FlowNode*>(object));
  return found == boxes_.end() ? nullptr : const_cast<FlowNode*>(found->first);
}

void CFlowView::startAlertAnimation(const void* object) {
  FlowNode* node = shownNode(object);
  auto* folder = dynamic_cast<FolderNode*>(node);
  if (!folder || folder->errorType == 0) return;
  controls::DiagramBox* box = boxOf(node);
  NodeFrames& frames = frames_[node];
  // Frame 0 has to be the resting picture, taken before any overlay is drawn.
  if (frames.frames.empty()) frames.frames.push_back(box->picture());
  // A busy animation runs to its end; the alert follows it.
  if (frames.phase == NodeFrames::phaseBusy && frames.index != 0) return;
  if (!startAlertFrames(frames, alertOverlay())) return;
  debugLog("alert animation of %s", folder->name);
  box->setPicture(frames.frames[std::size_t(frames.index)]);
}

// Used when a busy animation ends: stepFrames has left index and phase at 0, so
// startAlertAnimation no longer returns early.
void CFlowView::resumeAlert(FlowNode& node) {
  const auto* folder = dynamic_cast<const FolderNode*>(&node);
  if (folder && folder->errorType != 0) startAlertAnimation(&node);
}

void CFlowView::stopAlertAnimation(const void* object) {
  FlowNode* node = shownNode(object);
  if (!node) return;
  // Every Quorvane box stands for the one service: all of them stop.
  std::vector<FlowNode*> stopping{node};
  if (node->type == nodeTypeQuorvaneBox) {
    stopping.clear();
    for (const auto& pseudo : pseudoBoxes_) stopping.push_back(pseudo.get());
  }
  for (FlowNode* shown : stopping) {
    const auto found = frames_.find(shown);
    if (found == frames_.end() || !stopAlertFrames(found->second)) continue;
    refreshNode(shown);
  }
  // A flow marked for an action of its own by a folder elsewhere would stay
  // marked: every flag starts over, and hasAlert finds the folders each flow
  // holds that are still in error (walking the tree here, on the GUI thread,
  // without the folder list's lock).
  if (FlowModel* m = model()) {
    for (FlowGroup* flow : m->flows()) flow->alert = false;
  }
  restartBlink();
}

// Searches by owner, the map being keyed by the pseudo node. The result belongs to pseudoBoxes_
// and lasts until the next Clear.
FolderNode* CFlowView::quorvaneBoxOf(const void* action) const {
  for (const auto& [pseudo, owner] : pseudoOwner_) {
    if (owner == action) return const_cast<FolderNode*>(static_cast<const FolderNode*>(pseudo));
  }
  return nullptr;
}

void CFlowView::showActionError(const void* action, int errorType, const QString& text) {
  FlowModel* m = model();
  ActionNodeBase* node = m ? flowview::actionInModel(*m, action) : nullptr;
  if (!node) return;
  // The mark outlives the box, which every rebuild makes anew.
  node->errorMark = true;
  if (FolderNode* box = quorvaneBoxOf(action)) box->setFolderError(text, errorType, node);
}

void CFlowView::clearActionError(const void* action) {
  FolderNode* box = quorvaneBoxOf(action);
  FlowModel* m = model();
  // A box knows its owner, so the walk through the model is needed only for an action without one.
  // The lookup cannot throw, as quorvaneBoxOf took the box from the same map.
  ActionNodeBase* node = box ? pseudoOwner_.at(box) : m ? flowview::actionInModel(*m, action) : nullptr;
  if (node) node->errorMark = false;
  if (box) box->clearFolderError();
}

void CFlowView::restartBlink() {
  // secondTick raises this to 2, and an even count shows the plain state, so the error icon
  // disappears at once; at 3 a flow still in error shows it again.
  blinkCounter_ = 1;
  secondTick();
}

void CFlowView::startBusyAnimation(FlowNode* node, int image) {
  controls::DiagramBox* box = boxOf(node);
  if (!box) return;
  NodeFrames& frames = frames_[node];
  // Repeated messages for the same picture let the running orbit finish instead of starting it
  // over.
  if (frames.phase == NodeFrames::phaseBusy && frames.image == image && frames.index != 0) return;
  // An animation may be on screen, so the stored plain frame is preferred to the box's present
  // picture, which could hold an overlay.
  const QImage plain = frames.frames.empty() ? box->picture() : frames.frames.front();
  frames.frames = busyFrames(plain, images_->image(image));
  frames.loop = false;
  frames.image = image;
  frames.phase = NodeFrames::phaseBusy;
  // Frame 1 shows now, and 48 ticks of 90 ms lead back to the plain one, about 4.3 seconds.
  frames.index = 1;
  box->setPicture(frames.frames[1]);
}

void CFlowView::refreshNode(FlowNode* node) {
  controls::DiagramBox* box = boxOf(node);
  if (!box) return;
  const auto found = frames_.find(node);
  if (found != frames_.end() && found->second.index != 0) return;  // the animation draws it
  // Quorvane boxes are folders too but of another type, and are only repainted, not drawn anew.
  if (auto* folder = dynamic_cast<FolderNode*>(node); folder && folder->type == nodeTypeFolder) {
    box->setPicture(folderPicture(*folder, false));
    // The new picture becomes the resting frame too, or the next animation would start from and
    // end on the old one.
    if (found != frames_.end() && !found->second.frames.empty()) found->second.frames.front() = box->picture();
  }
  box->update();
}

int CFlowView::frameIndex(const FlowNode* node) const {
  const auto found = frames_.find(node);
  return found == frames_.end() ? 0 : found->second.index;
}

int CFlowView::frameCount(const FlowNode* node) const {
  const auto found = frames_.find(node);
  return found == frames_.end() ? 0 : int(found->second.frames.size());
}

void CFlowView::onTabSelected(int index) {
  debugLog("CFlowView::OnTabSelChange tab %i", index);
  FlowModel* m = model();
  if (!m || index < 0) return;
  // Places are read back before currentFlow changes, while the model still names the flow on
  // screen.
  Clear(clearTab, true);
  if (FlowGroup* chosen = flowOfTab(*m, index, backend_.guiLocked())) m->currentFlow = chosen;
  Refresh(clearOrdinary);
}

void CFlowView::Refresh(int mode) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s) return;
  if (menuOpen_) {
    // A rebuild would replace the boxes while a menu is open, so only the wish is noted; the mode
    // is not kept.
    refreshAfterMenu_ = true;
    return;
  }
  debugLog("CFlowView::Refresh %i", mode);
  // Icons are read again: the operator may have replaced a file of the collection.
  icons_.clear();
  const DiagramRefresh refresh = decideRefresh(*m, *s, editable(), backend_.guiLocked(), backend_.schedulerRunning());
  rebuildTabs(refresh);
  diagram_->setDocumentBounds(QRectF(0, 0, 300, 100));
  // Has to come before buildDiagramScene: it stores the moved places in the model the new scene is
  // built from.
  Clear(mode, true);
  FlowGroup* flow = refresh.flow;
  if (!flow) return;
  showScene(buildDiagramScene(*m, s, {refresh.horizontalStep, refresh.templatesShown}), refresh.editable);
  if (refresh.animated) {
    // Starting an active QTimer restarts its interval, so frequent refreshes would hold back the
    // ticks.
    if (!animationTimer_->isActive()) animationTimer_->start();
  } else {
    animationTimer_->stop();
  }
  if (!secondTimer_->isActive()) secondTimer_->start();
}

// The caption timer is left to its single shot. The next Refresh starts the second timer again,
// and the animation timer if wanted.
void CFlowView::stopTimers() {
  animationTimer_->stop();
  secondTimer_->stop();
}

// The tag leads from box to node and boxes_ back; boxList_ keeps the order of adding, which
// animationTick walks from the end.
void CFlowView::remember(FlowNode& node, controls::DiagramBox& box) {
  box.tag = &node;
  boxes_[&node] = &box;
  boxList_.push_back(&node);
}

QImage CFlowView::folderPicture(const FolderNode& folder, bool pseudo) const {
  const auto owner = pseudo ? pseudoOwner_.find(&folder) : pseudoOwner_.end();
  const FolderBoxLook look =
      folderBoxLook(folder, pseudo, {model(), settings(), owner == pseudoOwner_.end() ? nullptr : owner->second});
  QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, and the uncovered parts must let the diagram show
  // through.
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  // The folder's own icon is its whole picture, or a 24-pixel high overlay on it.
  const QImage icon = pseudo ? QImage() : nodeIcon(folder);
  const bool iconIsPicture = !icon.isNull() && folder.settings.fullimage;
  QImage image = iconIsPicture ? icon : images_->image(look.picture);
  if (look.grey) image = image.convertToFormat(QImage::Format_Grayscale8);
  // Centred when smaller than the box, else drawn at the box's width or height.
  const QRectF base(image.width() < 64 ? (64 - image.width()) / 2.0 : 0.0,
                    image.height() < 48 ? (48 - image.height()) / 2.0 : 0.0, std::min(image.width(), 64),
                    std::min(image.height(), 48));
  // An image of 48 x 40 lands at (8, 4) in its own size; one of 100 x 30 is squeezed to 64 x 30 at
  // (0, 9).
  p.drawImage(base, image);
  // An overlay covers the lower half, from y 24 to 48, starting at the left edge of the picture
  // beneath.
  if (!icon.isNull() && !iconIsPicture) p.drawImage(QRectF(base.x(), 24, icon.width(), 24), icon);
  // Badges are drawn at 24 x 24; the recursive folder picture (48 x 48) is scaled down.
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  for (const BoxBadge& badge : look.badges) p.drawImage(QRectF(badge.place), images_->image(badge.image));
  // Later drawing covers earlier: labels lie over badges, the count over labels and the alert mark
  // on top.
  drawLabels(picture, p, folder);
  if (look.count != 0) {
    QFont font(QStringLiteral("Arial Black"), 9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(look.sourceCount ? QColor(0xFF, 0, 0) : QColor(0, 0, 0xFF));
    p.drawText(QRectF(0, 0, 64, 48), Qt::AlignCenter, QString::number(look.count));
  }
  if (look.alert) p.drawImage(QRectF(49, 33, 15, 15), images_->image(DiagramImages::alertMark));
  return picture;
}

ShownDiagram CFlowView::shownDiagram() const {
  ShownDiagram shown;
  shown.boxed = boxList_;
  for (const auto& pseudo : pseudoBoxes_) {
    const auto owner = pseudoOwner_.find(pseudo.get());
    shown.quorvaneBoxes.emplace_back(pseudo.get(), owner == pseudoOwner_.end() ? nullptr : owner->second);
  }
  // These functions look into the view's maps when called, so the result is usable only until
  // Clear empties them.
  shown.box = [this](const FlowNode& node) -> std::optional<ShownBox> {
    const controls::DiagramBox* box = boxOf(&node);
    if (!box) return std::nullopt;
    return ShownBox{QPoint(qRound(box->left()), qRound(box->top())), box->expandable, box->expanded};
  };
  shown.arrow = [this](const FlowNode& node) -> std::optional<ArrowShape> {
    const controls::DiagramArrow* arrow = arrowOf(&node);
    if (!arrow) return std::nullopt;
    return flowview::readPoints(*arrow);
  };
  shown.entryArrow = [this](const FlowNode& action, int index) -> std::optional<ArrowShape> {
    const auto found = entryArrows_.find({&action, index});
    if (found == entryArrows_.end()) return std::nullopt;
    return flowview::readPoints(*found->second);
  };
  return shown;
}

void CFlowView::storePositions() {
  if (FlowModel* m = model()) readBackPlaces(*m, shownDiagram(), clearOrdinary);
}

void CFlowView::Clear(int mode, bool clearControl) {
  debugLog("CFlowView::Clear %i", mode);
  FlowModel* m = model();
  // The undo of a layout survives only these two modes.
  if (mode != clearKeepAll && mode != clearAfterLayout) layoutUndo_.clear();
  // Must precede the clearing below, since shownDiagram reads the very maps and boxes that go.
  if (m) readBackPlaces(*m, shownDiagram(), mode);
  frames_.clear();
  boxes_.clear();
  arrows_.clear();
  entryArrows_.clear();
  labelledActions_.clear();
  captionTicks_.clear();
  pendingCaptions_.clear();
  dropTransfers();
  // The control goes before pseudoBoxes_, because its boxes' tags point at nodes held there. With
  // false the caller clears the control itself.
  if (clearControl) diagram_->clear();
  pseudoOwner_.clear();
  pseudoBoxes_.clear();
  boxList_.clear();
  // No row filter may keep a folder the diagram no longer shows.
  if (reporting_.foldersSelected) reporting_.foldersSelected();
}

void CFlowView::boxMoving(controls::DiagramBox& box, bool& allow) {
  allow = true;
  boxMoved_ = true;
  FlowNode* node = nodeOf(box);
  // The alignment belongs to the whole control, so it is set anew for the box being moved;
  // templates move off the grid.
  diagram_->setGridAlignment(!flowview::isTemplate(node));
  if (node) {
    // Written to the model at once, rounded to whole numbers, without waiting for readBackPlaces.
    node->flowx = qRound(box.left());
    node->flowy = qRound(box.top());
  }
}

std::vector<const FolderNode*> CFlowView::selectedFolders() const {
  std::vector<const FolderNode*> folders;
  for (const controls::DiagramBox* box : diagram_->selectedBoxes()) {
    const FlowNode* node = nodeOf(*box);
    if (node && node->type == nodeTypeFolder) folders.push_back(static_cast<const FolderNode*>(node));
  }
  return folders;
}

void CFlowView::selectionChanged() {
  if (reporting_.foldersSelected) reporting_.foldersSelected();
}

void CFlowView::expanded(controls::DiagramBox& box) {
  // Kept in the model, so the state outlives the box; a box for another kind of node is ignored.
  if (auto* t = dynamic_cast<templateType*>(nodeOf(box))) t->expanded = 1;
}

void CFlowView::collapsed(controls::DiagramBox& box) {
  if (auto* t = dynamic_cast<templateType*>(nodeOf(box))) t->expanded = 0;
}


}  // namespace gui
