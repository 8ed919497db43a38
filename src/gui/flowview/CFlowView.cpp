#include "gui/flowview/CFlowView.h"

#include "actions/ActionNode.h"
#include "actions/distribute/PrefixList.h"
#include "app/Logs.h"
#include "controls/DiagramItems.h"
#include "gui/flowview/ActionLabels.h"
#include "gui/flowview/DiagramImages.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/mainframe/FrameBackend.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderRoles.h"
#include "model/settings/MailSettings.h"
#include "model/settings/RootSettings.h"
#include "model/flow/VirtualAction.h"

#include "platform/Clock.h"

#include <QDesktopServices>
#include <QIcon>
#include <QPainter>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace gui {

struct CFlowView::Placement : DiagramPlacement {
  using DiagramPlacement::DiagramPlacement;
};

namespace flowview {

QIcon tabIcon(int state) { return QIcon(QPixmap::fromImage(tabStateImage(state))); }

QColor fromColorRef(unsigned colour) {
  return QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// The main arrow's colour by action kind (0x00BBGGRR).
unsigned actionColour(const ActionNodeBase& action) {
  switch (action.kind()) {
    case actionUploadQuorvane:
    case actionMoveCopyFolder: return action.copies() ? 0x00FC7C : 0x8CE6F0;
    case actionPublish: return 0x007800;
    case actionXmlToQuorvane: return 0x058CFF;
    case actionSplitFile: return 0x2D52A0;
    case actionAddProject: return 0x058CFF;
    case actionCreo: return 0x2F14FF;
    case actionPrefix: return 0x000000;
    case actionConvert: return 0x82C86E;
    case actionImport: return 0x64146E;
    default: return 0x000000;
  }
}

bool hasPoints(const std::array<int, 4>& points) {
  return points[0] != 0 || points[1] != 0 || points[2] != 0 || points[3] != 0;
}

void applyPoints(controls::DiagramArrow& arrow, const std::array<int, 4>& points) {
  if (hasPoints(points)) arrow.setInnerPoints(QPointF(points[0], points[1]), QPointF(points[2], points[3]));
}

// A straight arrow stores no shape: it follows its boxes when they move.
std::array<int, 4> readPoints(const controls::DiagramArrow& arrow) {
  if (!arrow.hasOwnShape()) return {};
  const auto& p = arrow.points();
  return {qRound(p[1].x()), qRound(p[1].y()), qRound(p[2].x()), qRound(p[2].y())};
}

bool hasQuorvaneBox(const ActionNodeBase& action) {
  return action.kind() == actionUploadQuorvane || action.kind() == actionPublish || action.kind() == actionXmlToQuorvane;
}

bool isTemplate(const FlowNode* node) { return node && node->type == nodeTypeTemplate; }

// The action `object` names while the model still holds it: a posted code
// may arrive after the operator deleted its action.
ActionNodeBase* actionInModel(const FlowModel& m, const void* object) {
  for (const auto& folder : m.folders()) {
    for (FlowNode* t : folder->children()) {
      for (FlowNode* child : t->children()) {
        if (child == object) return dynamic_cast<ActionNodeBase*>(child);
      }
    }
  }
  return nullptr;
}

// The error a Quorvane box gets back from its action's mark when the diagram
// is built again: the upload error, which is all code 11 reports.
constexpr int restoredQuorvaneError = 4;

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
  refreshPosted_ = true;
  QMetaObject::invokeMethod(this, [this] {
    refreshPosted_ = false;
    Refresh(clearOrdinary);
  }, Qt::QueuedConnection);
}

void CFlowView::rebuildTabs() {
  FlowModel* m = model();
  const QSignalBlocker quiet(tabs_);
  while (tabs_->count() > 0) tabs_->removeTab(tabs_->count() - 1);
  if (!m) return;
  const std::vector<FlowGroup*> flows = m->flows();
  tabStates_.clear();
  for (std::size_t i = 0; i < flows.size(); ++i) {
    tabStates_.push_back(gui::tabState(*flows[i], backend_.schedulerRunning()));
    tabs_->addTab(flowview::tabIcon(tabStates_.back()), flows[i]->name);
    tabs_->setTabToolTip(int(i), flows[i]->getInfoText());
    if (flows[i] == m->currentFlow) tabs_->setCurrentIndex(int(i));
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
    showTransfers({}, now);
  }
  for (auto it = boxList_.rbegin(); it != boxList_.rend(); ++it) {
    const auto found = frames_.find(*it);
    if (found == frames_.end()) continue;
    NodeFrames& frames = found->second;
    if (!stepFrames(frames)) continue;
    if (controls::DiagramBox* box = boxOf(*it)) box->setPicture(frames.frames[std::size_t(frames.index)]);
    // A busy animation over a folder in error gives way to its alert again.
    if (frames.index == 0) resumeAlert(**it);
  }
}

FlowNode* CFlowView::shownNode(const void* object) const {
  const auto found = boxes_.find(static_cast<const FlowNode*>(object));
  return found == boxes_.end() ? nullptr : const_cast<FlowNode*>(found->first);
}

void CFlowView::startAlertAnimation(const void* object) {
  FlowNode* node = shownNode(object);
  auto* folder = dynamic_cast<FolderNode*>(node);
  if (!folder || folder->errorType == 0) return;
  controls::DiagramBox* box = boxOf(node);
  NodeFrames& frames = frames_[node];
  if (frames.frames.empty()) frames.frames.push_back(box->picture());
  // A busy animation runs to its end; the alert follows it.
  if (frames.phase == NodeFrames::phaseBusy && frames.index != 0) return;
  if (!startAlertFrames(frames, alertOverlay())) return;
  debugLog("alert animation of %s", folder->name);
  box->setPicture(frames.frames[std::size_t(frames.index)]);
}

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
  ActionNodeBase* node = box ? pseudoOwner_.at(box) : m ? flowview::actionInModel(*m, action) : nullptr;
  if (node) node->errorMark = false;
  if (box) box->clearFolderError();
}

void CFlowView::restartBlink() {
  blinkCounter_ = 1;
  secondTick();
}

void CFlowView::startBusyAnimation(FlowNode* node, int image) {
  controls::DiagramBox* box = boxOf(node);
  if (!box) return;
  NodeFrames& frames = frames_[node];
  if (frames.phase == NodeFrames::phaseBusy && frames.image == image && frames.index != 0) return;
  const QImage plain = frames.frames.empty() ? box->picture() : frames.frames.front();
  frames.frames = busyFrames(plain, images_->image(image));
  frames.loop = false;
  frames.image = image;
  frames.phase = NodeFrames::phaseBusy;
  frames.index = 1;
  box->setPicture(frames.frames[1]);
}

void CFlowView::refreshNode(FlowNode* node) {
  controls::DiagramBox* box = boxOf(node);
  if (!box) return;
  const auto found = frames_.find(node);
  if (found != frames_.end() && found->second.index != 0) return;  // the animation draws it
  if (auto* folder = dynamic_cast<FolderNode*>(node); folder && folder->type == nodeTypeFolder) {
    box->setPicture(folderPicture(*folder, false));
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
  Clear(clearTab, true);
  const std::vector<FlowGroup*> flows = m->flows();
  if (!backend_.guiLocked() && std::size_t(index) < flows.size()) m->currentFlow = flows[std::size_t(index)];
  Refresh(clearOrdinary);
}

void CFlowView::Refresh(int mode) {
  FlowModel* m = model();
  RootSettings* s = settings();
  if (!m || !s) return;
  if (menuOpen_) {
    refreshAfterMenu_ = true;
    return;
  }
  debugLog("CFlowView::Refresh %i", mode);
  if (!m->currentFlow && !m->flows().empty()) m->currentFlow = m->flows().front();
  // Without a distance set, a box after a placed one takes the next slot.
  horizontalStep_ = s->flowdistance1 > 0 ? s->flowdistance1 : 80;
  placement_ = std::make_unique<Placement>(horizontalStep_);
  rebuildTabs();
  diagram_->setDocumentBounds(QRectF(0, 0, 300, 100));
  Clear(mode, true);
  FlowGroup* flow = m->currentFlow;
  if (!flow) return;
  const bool canEdit = editable();
  templatesShown_ = s->flowshowtemplates || canEdit;
  addNode(*flow);
  showBackground(*flow);
  diagram_->setEditable(canEdit && !backend_.guiLocked());
  diagram_->setDocumentBounds(QRectF(QPointF(0, 0), QSizeF(placement_->extent().x(), placement_->extent().y())));
  for (FlowNode* node : std::vector<FlowNode*>(boxList_)) {
    controls::DiagramBox* box = boxOf(node);
    if (auto* t = dynamic_cast<templateType*>(node); t && box && box->expandable && !t->expanded) {
      diagram_->collapse(*box);
    } else if (auto* folder = dynamic_cast<FolderNode*>(node)) {
      if (folder->type == nodeTypeFolder) addVirtualActions(*folder);
      // The status labels of the actions that arrive here, now that every arrow is drawn.
      if (box && !labelLines(*folder).empty()) box->setPicture(folderPicture(*folder, folder->type != nodeTypeFolder));
      if (folder->type == nodeTypeFolder) addMailArrows(*folder);
      resumeAlert(*folder);
    }
  }
  if (s->flowanimation) {
    if (!animationTimer_->isActive()) animationTimer_->start();
  } else {
    animationTimer_->stop();
  }
  if (!secondTimer_->isActive()) secondTimer_->start();
}

void CFlowView::stopTimers() {
  animationTimer_->stop();
  secondTimer_->stop();
}

void CFlowView::addNode(FlowNode& node) {
  if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
    folderBox(*folder);
  } else if (flowview::isTemplate(&node)) {
    if (!templatesShown_) {
      for (FlowNode* child : node.children()) addNode(*child);
      return;
    }
    if (!boxOf(&node)) addTemplate(node);
  } else if (auto* action = dynamic_cast<ActionNodeBase*>(&node)) {
    if (!arrowOf(action)) addAction(*action);
  }
  if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
    FlowModel* m = model();
    if (folder->getFlow() != m->currentFlow && folder->flowLink != m->currentFlow) return;
  }
  for (FlowNode* child : node.children()) addNode(*child);
}

void CFlowView::remember(FlowNode& node, controls::DiagramBox& box) {
  box.tag = &node;
  boxes_[&node] = &box;
  boxList_.push_back(&node);
}

void CFlowView::place(FlowNode& node, controls::DiagramBox& box, bool isTemplate) {
  const bool startsLine = !isTemplate && node.type == nodeTypeFolder && static_cast<FolderNode&>(node).getFlow();
  const QPoint at = placement_->place(QPoint(node.flowx, node.flowy), startsLine, isTemplate);
  box.moveTo(at);
}

controls::DiagramBox& CFlowView::folderBox(FolderNode& folder, ActionNodeBase* forAction) {
  if (!forAction) {
    if (controls::DiagramBox* box = boxOf(&folder)) return *box;
  }
  controls::DiagramBox& box = diagram_->createBox(QRectF(0, 0, 64, 48));
  FolderNode* node = &folder;
  if (forAction) {
    auto pseudo = std::make_unique<FolderNode>();
    pseudo->type = nodeTypeQuorvaneBox;
    pseudo->name = QStringLiteral("Quorvane");
    pseudo->parent = forAction;
    pseudo->flowx = forAction->flowx;
    pseudo->flowy = forAction->flowy;
    // An upload error the action still has: Refresh starts its alert again.
    if (forAction->errorMark) pseudo->errorType = flowview::restoredQuorvaneError;
    node = pseudo.get();
    pseudoOwner_[node] = forAction;
    pseudoBoxes_.push_back(std::move(pseudo));
    box.setSecondText(QStringLiteral("Quorvane"));
  } else {
    box.setText(folderBoxText(folder.path()));
    const FlowGroup* current = model()->currentFlow;
    for (const FlowPoint& point : folder.flowPoints) {
      if (point.flow == current) {
        folder.flowx = point.x;
        folder.flowy = point.y;
      }
    }
    box.setToolTip(folder.getInfoText());
    box.setFrameColour(QColor(0xFF, 0, 0));
  }
  remember(*node, box);
  box.setPicture(folderPicture(*node, forAction != nullptr));
  place(*node, box, false);
  return box;
}

QImage CFlowView::folderPicture(const FolderNode& folder, bool pseudo) const {
  QImage picture(64, 48, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  int base = DiagramImages::localFolder;
  if (pseudo) base = DiagramImages::quorvaneBox;
  else if (folder.settings.remote) base = folder.isFtp() ? DiagramImages::ftpFolder : DiagramImages::networkFolder;
  else if (folder.settings.recursive) base = DiagramImages::recursiveFolder;
  if (!pseudo && (!folder.virtualActions().empty() || !folder.virtualSources.empty())) base = DiagramImages::linkedFolder;
  QImage image = images_->image(base);
  if (!pseudo && folder.settings.deactivated) image = image.convertToFormat(QImage::Format_Grayscale8);
  p.drawImage(QPointF((64 - image.width()) / 2.0, (48 - image.height()) / 2.0), image);
  if (!pseudo) {
    FlowModel* m = model();
    if (folder.getFlow() && m && folder.getFlow() != m->currentFlow) p.drawImage(QRectF(40, 24, 24, 24), images_->image(10));
    if (folder.settings.vandrelmaxage != 0) p.drawImage(QRectF(8, 24, 24, 24), images_->image(18));
    else if (folder.settings.maxage != 0 || folder.settings.maxsize != 0) p.drawImage(QRectF(8, 24, 24, 24), images_->image(17));
    if (folder.settings.monitor || folder.settings.monitortarget) p.drawImage(QRectF(40, 24, 24, 24), images_->image(26));
    if (folder.settings.enableactivation) p.drawImage(QRectF(8, 10, 24, 24), images_->image(19));
    drawLabels(picture, p, folder);
    // The files the folder's last scan found (or its monitor's problems).
    if (const int count = folder.filesShown.load(); count != 0) {
      QFont font(QStringLiteral("Arial Black"), 9);
      font.setBold(true);
      p.setFont(font);
      p.setPen(folder.isSourceFolder() ? QColor(0xFF, 0, 0) : QColor(0, 0, 0xFF));
      p.drawText(QRectF(0, 0, 64, 48), Qt::AlignCenter, QString::number(count));
    }
  } else {
    drawLabels(picture, p, folder);
  }
  // The last badge: the folder is in error (or marked by the configuration check).
  if (folder.errorType != 0 || folder.errorMark) p.drawImage(QRectF(49, 33, 15, 15), images_->image(DiagramImages::alertMark));
  return picture;
}

controls::DiagramArrow& CFlowView::link(controls::DiagramBox& from, controls::DiagramBox& to, unsigned colour) {
  controls::DiagramArrow& arrow = diagram_->createArrow(from, to);
  arrow.setColour(flowview::fromColorRef(colour));
  return arrow;
}

void CFlowView::addTemplate(FlowNode& node) {
  auto& t = static_cast<templateType&>(node);
  controls::DiagramBox& box = diagram_->createBox(QRectF(0, 0, 24, 24));
  place(node, box, true);
  remember(node, box);
  box.setToolTip(t.getInfoText());
  box.expandable = t.actions().size() > 2;
  if (auto* folder = dynamic_cast<FolderNode*>(t.parent)) {
    controls::DiagramArrow& arrow = link(folderBox(*folder), box, 0x000000);
    // The palette's text colour: black on a light palette, light on a dark one.
    arrow.setColour(palette().color(QPalette::Text));
    arrow.setDashed(true);
  }
  int imageIndex = 49;
  if (t.filenameTemplate) {
    const auto& definition = t.filenameTemplate->settings;
    imageIndex = definition.customIcon ? definition.iconIndex : fileTypeImageIndex(definition.extension);
  }
  QImage picture = images_->image(imageIndex).scaled(24, 24);
  if (t.errorMark) {
    QPainter p(&picture);
    p.drawImage(QRectF(9, 9, 15, 15), images_->image(DiagramImages::alertMark));
  }
  box.setPicture(picture);
  RootSettings* s = settings();
  if (s && s->failingui) {
    if (FolderNode* folder = failFolderNode(*model(), t)) {
      controls::DiagramArrow& fail = link(box, folderBox(*folder), 0x0000FF);
      fail.setLabel(QStringLiteral("fail"));
      fail.setDashed(true);
    }
  }
}

void CFlowView::addAction(ActionNodeBase& action) {
  auto* t = dynamic_cast<templateType*>(action.parent);
  if (!t) return;
  controls::DiagramBox* origin = templatesShown_ ? boxOf(t) : nullptr;
  if (!origin) {
    auto* folder = dynamic_cast<FolderNode*>(t->parent);
    if (!folder) return;
    origin = &folderBox(*folder);
  }
  auto* node = dynamic_cast<actions::ActionNode*>(&action);
  const ActionFolderLinks links = action.folderLinks();
  FlowModel* m = model();
  const RootSettings* s = settings();
  auto usable = [m](FolderNode* folder) { return folder && !m->isPlaceholder(*folder); };
  if (usable(links.notificationFolder)) {
    controls::DiagramArrow& arrow = link(*origin, folderBox(*links.notificationFolder), 0xAA0000);
    arrow.setLabel(QStringLiteral("notification"));
    arrow.setDashed(true);
  }
  const bool folderList = node && node->destinationListInUse() &&
                          node->destinationPrefixes->entryType == actions::prefixEntryFolder;
  const bool distributes = folderList && action.kind() == actionPrefix;
  if (folderList) {
    std::vector<actions::ActionNode::PrefixEntryFacts> entries = node->destinationEntries();
    std::vector<bool> handled(entries.size(), false);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (handled[i] || !usable(entries[i].folder)) continue;
      QStringList texts;
      for (std::size_t j = i; j < entries.size(); ++j) {
        if (entries[j].folder == entries[i].folder) {
          handled[j] = true;
          texts << (entries[j].isDefault ? QStringLiteral("Default") : entries[j].prefix);
        }
      }
      const QString text = QStringLiteral("Prefix : ") + texts.join(QStringLiteral(" , "));
      controls::DiagramArrow& arrow = link(*origin, folderBox(*entries[i].folder), 0xFF0000);
      arrow.tag = &action;
      labelledActions_.insert(&action);
      arrow.setSecondText(text);
      arrow.setLabel(texts.size() > 3 ? QStringLiteral("%1 prefixes").arg(texts.size()) : text);
      if (entries[i].isDefault) {
        arrow.setColour(flowview::fromColorRef(0xAA6677));
        if (s && s->showactionnames) arrow.setLabel(QStringLiteral("Default distribute"));
      }
      // A distribution keeps a shape per entry; other kinds share the action's.
      const std::array<int, 4> points = distributes ? entryPoints(*node, int(i)) : node->flowPoints;
      if (std::all_of(points.begin(), points.end(), [](int v) { return v != 0; }) || !distributes) {
        flowview::applyPoints(arrow, points);
      }
      entryArrows_[{&action, int(i)}] = &arrow;
    }
    if (entries.size() > 3 && !origin->expandable) origin->expandable = true;
    if (distributes) return;
  }
  controls::DiagramBox* destination = nullptr;
  if (flowview::hasQuorvaneBox(action)) destination = &folderBox(m->noFolder(), &action);
  else if (usable(links.destination)) destination = &folderBox(*links.destination);
  if (!destination) return;
  controls::DiagramArrow& arrow = link(*origin, *destination, flowview::actionColour(action));
  arrow.tag = &action;
  labelledActions_.insert(&action);
  arrow.setToolTip(action.getInfoText());
  if (s && s->showactionnames && node) {
    arrow.setLabel(node->label.isEmpty() ? QString::fromUtf8(node->displayName()) : node->label);
  }
  if (node) flowview::applyPoints(arrow, node->flowPoints);
  arrows_[&action] = &arrow;
  if (usable(links.alternativeDestination)) {
    controls::DiagramArrow& alternate = link(*origin, folderBox(*links.alternativeDestination), 0x000099);
    alternate.setLabel(QStringLiteral("alternate"));
    alternate.setDashed(true);
  }
}

void CFlowView::addVirtualActions(FolderNode& folder) {
  FlowModel* m = model();
  controls::DiagramBox& from = folderBox(folder);
  for (const auto& link : folder.virtualActions()) {
    if (link->flow != m->currentFlow || !link->destination || m->isPlaceholder(*link->destination)) continue;
    controls::DiagramArrow& arrow = this->link(from, folderBox(*link->destination), 0x000096);
    arrow.setLabel(link->name);
    arrow.tag = link.get();
    arrows_[link.get()] = &arrow;
    if (link->flowpt1x != 0 && link->flowpt1y != 0 && link->flowpt2x != 0 && link->flowpt2y != 0) {
      arrow.setInnerPoints(QPointF(link->flowpt1x, link->flowpt1y), QPointF(link->flowpt2x, link->flowpt2y));
    }
  }
}

void CFlowView::storePositions() {
  FlowModel* m = model();
  if (!m) return;
  for (FlowNode* node : boxList_) {
    controls::DiagramBox* box = boxOf(node);
    if (!box) continue;
    node->flowx = qRound(box->left());
    node->flowy = qRound(box->top());
    if (node->type == nodeTypeFolder) static_cast<FolderNode*>(node)->getFlowPoint(m->currentFlow);
    if (auto* t = dynamic_cast<templateType*>(node); t && box->expandable) t->expanded = box->expanded ? 1 : 0;
  }
  for (const auto& pseudo : pseudoBoxes_) {
    if (ActionNodeBase* owner = pseudoOwner_[pseudo.get()]) {
      owner->flowx = pseudo->flowx;
      owner->flowy = pseudo->flowy;
    }
  }
  if (m->currentFlow) savePoints(*m->currentFlow, clearOrdinary);
}

void CFlowView::savePoints(FlowNode& node, int mode) {
  if (auto* action = dynamic_cast<actions::ActionNode*>(&node)) {
    if (mode == clearDropPoints) action->flowPoints = {};
    else if (mode != clearKeepAll) {
      if (controls::DiagramArrow* arrow = arrowOf(action)) action->flowPoints = flowview::readPoints(*arrow);
    }
    saveEntryPoints(*action, mode);
  }
  if (auto* folder = dynamic_cast<FolderNode*>(&node)) {
    for (const auto& link : folder->virtualActions()) {
      if (mode == clearKeepAll) continue;
      controls::DiagramArrow* arrow = mode == clearDropPoints ? nullptr : arrowOf(link.get());
      const std::array<int, 4> points = arrow ? flowview::readPoints(*arrow) : std::array<int, 4>{};
      if (mode == clearDropPoints || arrow) {
        link->flowpt1x = points[0];
        link->flowpt1y = points[1];
        link->flowpt2x = points[2];
        link->flowpt2y = points[3];
      }
    }
    if (folder->getFlow() != model()->currentFlow && folder->flowLink != model()->currentFlow) return;
  }
  for (FlowNode* child : node.children()) savePoints(*child, mode);
}

std::array<int, 4> CFlowView::entryPoints(const actions::ActionNode& action, int index) {
  if (!action.destinationPrefixes || index < 0) return {};
  const actions::prefixListType& list = *action.destinationPrefixes;
  const auto entries = list.entries();
  if (std::size_t(index) < entries->size()) return (*entries)[std::size_t(index)].flowPoints;
  return std::size_t(index) == entries->size() && list.useDefaultPrefix ? list.defaultEntry.flowPoints
                                                                        : std::array<int, 4>{};
}

void CFlowView::saveEntryPoints(actions::ActionNode& action, int mode) {
  if (!action.destinationPrefixes || mode == clearKeepAll) return;
  actions::prefixListType& list = *action.destinationPrefixes;
  actions::prefixListType::Entries entries = *list.entries();
  bool changed = false;
  auto store = [&](actions::prefixStruct& entry, int index) {
    std::array<int, 4> points = entry.flowPoints;
    if (mode == clearDropPoints) {
      points = {};
    } else {
      const auto found = entryArrows_.find({&action, index});
      if (found == entryArrows_.end()) return;
      points = flowview::readPoints(*found->second);
    }
    if (points != entry.flowPoints) {
      entry.flowPoints = points;
      changed = true;
    }
  };
  for (std::size_t i = 0; i < entries.size(); ++i) store(entries[i], int(i));
  if (list.useDefaultPrefix) store(list.defaultEntry, int(entries.size()));
  // The workers' snapshot is replaced only when a shape changed.
  if (changed) list.setEntries(std::move(entries));
}

void CFlowView::Clear(int mode, bool clearControl) {
  debugLog("CFlowView::Clear %i", mode);
  FlowModel* m = model();
  if (mode != clearKeepAll && mode != clearAfterLayout) layoutUndo_.clear();
  if (m) {
    for (FlowNode* node : boxList_) {
      controls::DiagramBox* box = boxOf(node);
      if (!box) continue;
      if (mode != clearKeepAll) {
        node->flowx = qRound(box->left());
        node->flowy = qRound(box->top());
        if (node->type == nodeTypeFolder) static_cast<FolderNode*>(node)->getFlowPoint(m->currentFlow);
      }
      if (auto* t = dynamic_cast<templateType*>(node); t && box->expandable) t->expanded = box->expanded ? 1 : 0;
    }
    if (m->currentFlow) savePoints(*m->currentFlow, mode);
    for (auto it = pseudoBoxes_.rbegin(); it != pseudoBoxes_.rend(); ++it) {
      ActionNodeBase* owner = pseudoOwner_[it->get()];
      if (owner && mode != clearKeepAll) {
        owner->flowx = (*it)->flowx;
        owner->flowy = (*it)->flowy;
      }
    }
  }
  frames_.clear();
  boxes_.clear();
  arrows_.clear();
  entryArrows_.clear();
  labelledActions_.clear();
  captionTicks_.clear();
  pendingCaptions_.clear();
  dropTransfers();
  if (clearControl) diagram_->clear();
  pseudoOwner_.clear();
  pseudoBoxes_.clear();
  boxList_.clear();
  // No row filter may keep a folder the diagram no longer shows.
  if (reporting_.foldersSelected) reporting_.foldersSelected();
}

void CFlowView::boxMoving(controls::DiagramBox& box, bool& allow) {
  allow = true;
  FlowNode* node = nodeOf(box);
  diagram_->setGridAlignment(!flowview::isTemplate(node));
  if (node) {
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
  if (auto* t = dynamic_cast<templateType*>(nodeOf(box))) t->expanded = 1;
}

void CFlowView::collapsed(controls::DiagramBox& box) {
  if (auto* t = dynamic_cast<templateType*>(nodeOf(box))) t->expanded = 0;
}


}  // namespace gui
