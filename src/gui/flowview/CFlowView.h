// The flow view: a tab per flow above the diagram of the current flow. Hot
// folders are large boxes, filename templates small boxes beside their
// folder, actions arrows from a template to the folder it delivers to (or to
// a box of their own for the Quorvane and Korvenda kinds), virtual actions
// arrows between folders.
//
// `Refresh` draws the diagram of the current flow that DiagramScene builds
// from the flow model, as DiagramRefresh decides (the flow, its tabs,
// templates shown, edits taken); `Clear` has DiagramPlaces write the places
// and arrow shapes the operator changed back into the model (so the
// settings file keeps them) and empties the diagram. Every edit goes
// through the model: a drawn or re-attached arrow changes the model, then
// the diagram is rebuilt from it.
//
// What the operator's edits and node commands refuse, ask and change lives
// in FlowEdits and NodeCommands, what an automatic layout moves in
// DiagramLayoutPlan, all without widgets; the view draws, hands over what
// its items show, shows the menus and moves the boxes. The flow's picture
// is drawn here and written on a worker (FlowPictureWrites).
//
// GUI thread only; the flow tree is changed only here while the flow is
// stopped or processing is off.
#pragma once

#include "controls/DiagramControl.h"
#include "dialogs/workers/DialogWorker.h"
#include "gui/flowview/ActionLabels.h"
#include "gui/flowview/DiagramAnimation.h"
#include "gui/flowview/DiagramLayoutPlan.h"
#include "gui/flowview/DiagramPlaces.h"
#include "gui/flowview/FlowDiagramRules.h"
#include "gui/flowview/FlowEdits.h"
#include "gui/flowview/FlowPictureWrites.h"
#include "gui/flowview/FlowViewReporting.h"
#include "gui/flowview/NodeCommands.h"
#include "gui/flowview/NodeMenus.h"
#include "gui/flowview/TransferOverlay.h"

#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QWidget>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class ActionNodeBase;
struct AffectedFiles;
class FlowGroup;
class FlowModel;
class FlowNode;
class FolderNode;
class QPainter;
class QTabBar;
class QTimer;
class filenameTemplateType;
class templateType;
class virtualAction;
struct RootSettings;

namespace actions {
class ActionNode;
}

namespace gui {

class DiagramImages;
struct DiagramRefresh;
struct DiagramScene;
class FrameBackend;
enum class FlowPictureFormat;

class CFlowView : public QWidget, private controls::DiagramListener {
 public:
  // What the view reports through and the window's dialogs it runs.
  using Reporting = FlowViewReporting;

  CFlowView(FrameBackend& backend, Reporting reporting, QWidget* parent = nullptr);
  ~CFlowView() override;

  // Modes of Clear (and of Refresh, which passes its mode on).
  static constexpr int clearOrdinary = placesmode::ordinary, clearTab = placesmode::tab,
                       clearKeepAll = placesmode::keepAll, clearDropPoints = placesmode::dropPoints,
                       clearAfterLayout = placesmode::afterLayout;

  void Refresh(int mode);
  void Clear(int mode, bool clearControl);
  // The read-back half of Clear without emptying the diagram: before the
  // settings are saved while the diagram stays.
  void storePositions();
  // Asks for a refresh once the current event is done (a handler must not
  // delete the item that reported to it). While a node menu is open, Refresh
  // itself waits until it is closed.
  void postRefresh();

  // The model shown (null before loading).
  FlowModel* model() const;
  // The element names an icon that cannot be read ("Could not load icon %s").
  bool iconMissing(const FlowNode& node) const;
  // The picture table of the boxes and badges.
  const DiagramImages& images() const { return *images_; }
  controls::DiagramControl& diagram() const { return *diagram_; }
  Reporting& reporting() { return reporting_; }
  QTabBar& tabs() const { return *tabs_; }
  // The box and arrow of a flow element while the diagram shows it.
  controls::DiagramBox* boxOf(const FlowNode* node) const;
  controls::DiagramArrow* arrowOf(const FlowNode* node) const;
  // The Quorvane boxes of the current diagram, in creation order.
  std::vector<controls::DiagramBox*> pseudoBoxes() const;
  // The folders whose boxes are selected, in box order.
  std::vector<const FolderNode*> selectedFolders() const;
  const QString& lastValidationMessage() const { return edits_.lastValidationMessage(); }

  // --- editing (the operator's drops and commands) ---
  // A folder dropped at a window point of the diagram. False with the
  // reason reported when refused.
  bool dropFolder(const QString& path, const QPointF& documentPoint, int itemsDropped = 1);
  // Files dropped at a document point: copied into the folder of the box
  // there on the copy worker, which reports how many arrived and shows why
  // the others did not. The number handed to it; -1 when refused (the
  // reason reported).
  int dropFiles(const QStringList& paths, const QPointF& documentPoint);
  // The operator's copies in progress (tests hold or wait for them).
  FileCopies& fileCopies() { return edits_.fileCopies(); }
  // Deletes an action: the files in work of its template behind it move
  // one action back. True when it was in the model.
  bool deleteAction(ActionNodeBase& action);
  // A new action of the "Add new action" command `commandId` for a template,
  // delivering to `destination` when given. False for an unknown command.
  bool createFlowNode(int commandId, templateType& node, FolderNode* destination);
  // A new template of `definition` under a folder, placed beside it (the
  // settings are saved). Null with the reason shown when the folder has one.
  templateType* addFilenameTemplate(FolderNode& folder, filenameTemplateType& definition);
  // Lays out the current flow (root: a box, or the single selected one);
  // the places go into the model and the diagram is rebuilt. The boxes are
  // taken here, Graphviz arranges them on a worker, and the boxes move once
  // it answered, unless the diagram changed meanwhile.
  void autoLayout(controls::DiagramBox* root = nullptr);
  // A layout runs on its worker.
  bool layingOut() const { return pendingLayout_.has_value(); }
  // Puts back what the last automatic layout changed; false when nothing to undo.
  bool undoAutoLayout();
  bool layoutUndoable() const { return !layoutUndo_.empty(); }

  // --- animation (the view's timers call these; tests call them directly) ---
  // A busy orbit in the node's box (not rebuilt while one with the same
  // picture runs).
  void startBusyAnimation(FlowNode* node, int image);
  // Redraws the node's box (its picture again for a folder).
  void refreshNode(FlowNode* node);
  // Codes 10 and 12: the looping alert of a folder's box starts or stops. A
  // node without a box (not shown, or freed since the post) is ignored
  // before it is read; one no longer in error gets no alert.
  void startAlertAnimation(const void* node);
  void stopAlertAnimation(const void* node);
  // Codes 11 and 13: an upload error of an action marks (or no longer
  // marks) its Quorvane box as a folder error.
  void showActionError(const void* action, int errorType, const QString& text);
  void clearActionError(const void* action);
  // The Quorvane box of an action in the current diagram; null when none.
  FolderNode* quorvaneBoxOf(const void* action) const;
  // The 90 ms step of every animating box; the 1 s step of the tabs.
  void animationTick();
  void secondTick();
  // Code 14: the node's box shows `text` under it (a template's box names
  // the file it took in); `tick` is now in milliseconds. A box changes its
  // caption at most once a step (captionStepMs): the captions that come
  // faster wait, and the last of them shows at the end of the step, so
  // files taken in by the thousand lay the labels out once a step, not once a file.
  static constexpr std::uint64_t captionStepMs = 90;
  void setNodeCaption(const void* node, const QString& text, std::uint64_t tick);
  // A template's caption older than 5 s goes (the 90 ms step runs this).
  void expireCaptions(std::uint64_t tick);
  // The files in transfer now (the 90 ms step passes them while processing
  // runs): uploads fly along their action's arrow, downloads show a bar on
  // their folder's box; what is no longer in transfer goes.
  void showTransfers(const std::vector<TransferShown>& transfers, std::uint64_t tick);
  // While the diagram is not shown: the next Refresh starts them again.
  void stopTimers();
  // The frame a node's box shows (0: not animating), and how many it has.
  int frameIndex(const FlowNode* node) const;
  int frameCount(const FlowNode* node) const;
  int tabState(int tab) const;

  // --- the flow's picture ---
  // The diagram drawn here and written to `path` on the picture worker;
  // `finished` hears on this thread whether it was drawn and written. The
  // worker holds only the drawn picture, so the window goes on meanwhile.
  void writePicture(const QString& path, FlowPictureFormat format, FlowPictureWrites::Finished finished);
  FlowPictureWrites& pictureWrites() { return pictureWrites_; }

  // --- node commands (the context menus of flow elements) ---
  // Shows the node's menu (none: the empty diagram) at a screen point and
  // carries the chosen command out. `submenu` >= 0 shows only that popup;
  // `target` is the folder a drawn arrow ends at. True when the model changed.
  bool doNodeCommand(const QPoint& screenPoint, FlowNode* node, int submenu = -1, FolderNode* target = nullptr);

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // DiagramListener
  void boxMoving(controls::DiagramBox& box, bool& allow) override;
  void arrowDragging(controls::DiagramArrow* arrow, controls::DiagramBox& origin, const QPointF& point, int handle,
                     bool& allow) override;
  void arrowDrawn(controls::DiagramBox& origin, controls::DiagramBox& target, bool& allow) override;
  void originChanged(controls::DiagramArrow& arrow) override;
  void destinationChanged(controls::DiagramArrow& arrow) override;
  void expanded(controls::DiagramBox& box) override;
  void collapsed(controls::DiagramBox& box) override;
  void mouseReleased() override;
  void selectionChanged() override;
  void backgroundClicked(Qt::MouseButton button, const QPointF& point) override;
  void boxClicked(controls::DiagramBox& box, Qt::MouseButton button, const QPointF& point) override;
  void boxDoubleClicked(controls::DiagramBox& box) override;
  void arrowClicked(controls::DiagramArrow& arrow, Qt::MouseButton button, const QPointF& point) override;
  int chooseFromMenu(const NodeMenu& menu, const QPoint& screenPoint);
  // What the node commands need of the diagram (CFlowViewCommands.cpp).
  std::vector<FolderNode*> diagramFolders() const;
  int zoom(int command);
  void arrange(int command, FlowNode& node);
  bool linkedInDiagram(const FolderNode& folder) const;
  std::optional<std::vector<FolderNode*>> reachedFolders(FlowNode& node);
  void layoutFromNode(FlowNode& node);
  void collectSubtree(std::vector<FlowNode*>& list, controls::DiagramBox& box, bool move);

  RootSettings* settings() const;
  bool editable() const;
  void rebuildTabs(const DiagramRefresh& refresh);
  void onTabSelected(int index);
  // Draws the diagram described (CFlowViewScene.cpp); its Quorvane boxes
  // become the view's.
  void showScene(DiagramScene scene, bool editable);
  QImage folderPicture(const FolderNode& folder, bool pseudo) const;
  // The element's own icon (Set Icon); null when it has none or it cannot
  // be read (CFlowViewIcons.cpp).
  QImage nodeIcon(const FlowNode& node) const;
  // What the diagram shows now, for the read-back of places (DiagramPlaces).
  ShownDiagram shownDiagram() const;
  static FlowNode* nodeOf(const controls::DiagramBox& box);
  // The node of `object` when it has a box now (so it is alive), else null.
  FlowNode* shownNode(const void* object) const;
  // A folder in error whose box shows no animation starts its alert again.
  void resumeAlert(FlowNode& node);
  // The tabs' blink starts over (after an alert stopped).
  void restartBlink();
  void remember(FlowNode& node, controls::DiagramBox& box);
  // The status label lines of the actions whose arrows end at the folder's box.
  std::vector<ActionLabelLine> labelLines(const FolderNode& folder) const;
  // Draws them into the box picture `painter` paints on.
  void drawLabels(QImage& picture, QPainter& painter, const FolderNode& folder) const;

  FrameBackend& backend_;
  Reporting reporting_;
  std::unique_ptr<DiagramImages> images_;
  QTabBar* tabs_ = nullptr;
  controls::DiagramControl* diagram_ = nullptr;
  // The elements that have a box, in creation order, and their boxes.
  std::vector<FlowNode*> boxList_;
  std::unordered_map<const FlowNode*, controls::DiagramBox*> boxes_;
  std::unordered_map<const FlowNode*, controls::DiagramArrow*> arrows_;
  // Distribution arrows: per action, per entry index.
  std::map<std::pair<const FlowNode*, int>, controls::DiagramArrow*> entryArrows_;
  // The Quorvane boxes: each a copy of the model's Quorvane folder for one action.
  std::vector<std::unique_ptr<FolderNode>> pseudoBoxes_;
  std::unordered_map<const FlowNode*, ActionNodeBase*> pseudoOwner_;
  std::vector<QPoint> layoutUndo_;
  std::unordered_map<const FlowNode*, NodeFrames> frames_;
  std::vector<int> tabStates_;
  int blinkCounter_ = 0;
  QTimer* animationTimer_ = nullptr;
  QTimer* secondTimer_ = nullptr;
  // Ends the step of the captions that wait (pendingCaptions_).
  QTimer* captionTimer_ = nullptr;
  void showPendingCaptions();
  QPointF lastClick_;
  bool refreshPosted_ = false;
  bool menuOpen_ = false;
  bool boxMoved_ = false;  // a box moved since the mouse went down
  bool refreshAfterMenu_ = false;
  // The flow's background picture behind the diagram; read again only when
  // the flow names another one (CFlowViewBackground.cpp).
  void showBackground(const FlowGroup& flow);
  // The icons read since the last Refresh, by icon name (null: unreadable).
  mutable std::unordered_map<QString, QImage> icons_;
  QString backgroundShown_;
  QImage backgroundPicture_;
  bool backgroundRead_ = false;
  bool backgroundStretched_ = false;
  // The actions whose arrows carry them as their tag (their status labels show at the arrows' ends).
  std::unordered_set<const void*> labelledActions_;
  // When each shown node got its temporary caption.
  std::unordered_map<const FlowNode*, std::uint64_t> captionTicks_;
  std::unordered_map<const FlowNode*, QString> pendingCaptions_;
  // The uploads flying over the diagram and the boxes showing a download's
  // bar (with the tooltip the box had before).
  struct Flight {
    FlyingPath path;
    int progress = -1;
    std::uint64_t started = 0;
  };
  std::unordered_map<FileId, Flight> flights_;
  // The downloads into one folder's box: each with the tick it was first
  // seen, in the order of their bars; the box's own tooltip.
  struct Bars {
    std::vector<std::pair<FileId, std::uint64_t>> files;
    QString toolTip;
  };
  std::unordered_map<const FlowNode*, Bars> bars_;
  void dropTransfers();
  // The curve an upload flies along; none when the diagram shows no arrow for it.
  std::optional<std::array<QPointF, 4>> flightCurve(const TransferShown& transfer) const;
  FlowPictureWrites pictureWrites_;
  // Last: the edits' copies stop before what their reports reach goes;
  // the commands use the edits.
  FlowEdits edits_;
  NodeCommands commands_;
  // Decodes the background picture; made at the first, stopped first.
  std::unique_ptr<dialogs::DialogWorker<QImage>> backgroundReader_;
  // The layout Graphviz arranges on layoutWorker_: what it was taken from.
  struct PendingLayout {
    const FlowGroup* flow = nullptr;
    std::vector<controls::DiagramBox*> boxes;
    std::vector<LayoutBox> planned;
    LayoutUnits plan;
    std::vector<QPoint> undo;
  };
  void applyLayout(std::optional<std::vector<QPointF>> corners);
  std::optional<PendingLayout> pendingLayout_;
  // Made at the first layout, stopped first.
  std::unique_ptr<dialogs::DialogWorker<std::optional<std::vector<QPointF>>>> layoutWorker_;
};

}  // namespace gui
