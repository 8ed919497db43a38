// The flow view's edits of the model, without widgets: links drawn or
// re-attached in the diagram, folders and files dropped onto it, new and
// deleted actions and new templates. What they refuse, tell and change
// lives here; the view finds the elements under the pointer, hands them
// over and builds the diagram again when told. The operator's file copies
// run through the copy engine on a worker (FileCopies).
// GUI thread only; the flow tree changes only while the flow is stopped or
// processing is off.
#pragma once

#include "gui/flowview/FlowDiagramRules.h"
#include "gui/flowview/FlowViewReporting.h"
#include "gui/shared/FileCopies.h"

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class ActionNodeBase;
class FlowModel;
class FlowNode;
class FolderNode;
class filenameTemplateType;
class templateType;

namespace gui {

class FrameBackend;

class FlowEdits {
 public:
  // What the edits need of the view.
  struct View {
    // The places of the boxes go into the model (before the settings are saved).
    std::function<void()> storePositions;
    // The places go into the model and the view lets go of the elements it
    // shows; its items stay on screen until emptyDiagram.
    std::function<void()> letGo;
    std::function<void()> emptyDiagram;
    // The diagram is built from the model again: at once, or once the
    // current event is done (a handler must not delete its own item).
    std::function<void()> refresh;
    std::function<void()> postRefresh;
  };

  FlowEdits(FrameBackend& backend, const FlowViewReporting& reporting, View view);

  // True, and the operator is told, when a worker holds a file in work of
  // the template (processing runs and its flow was stopped meanwhile): its
  // actions do not change until the worker lets the file go.
  bool actionsInUse(const templateType& fileTemplate);

  // --- links ---
  // An arrow dragged over the diagram: whether it may end there; a new
  // refusal goes to the status text, an allowed drag clears the last one.
  bool dragAllowed(const LinkDrag& drag);
  // The mouse went up: the last refusal shows in a message box.
  void dragEnded();
  const QString& lastValidationMessage() const { return lastValidationMessage_; }
  // An arrow drawn from the box of `origin` to that of `target` (a drawn
  // arrow never stays; the model decides). From a folder the virtual-action
  // dialog makes the link; true when the template's "Add new action" popup
  // should make an action to `target`. `arrowThere`: the diagram already
  // shows an arrow between the two boxes.
  bool arrowDrawn(FlowNode* origin, FlowNode* target, bool arrowThere);
  // The start of an arrow re-attached to `newOrigin` (`tag` the arrow's
  // element, `destination` the element its end shows): an action or a
  // virtual action moves to it, a template to another folder.
  void originChanged(FlowNode* tag, FlowNode* newOrigin, FlowNode* destination);
  // The end of an arrow re-attached to the folder `to`.
  void destinationChanged(FlowNode* tag, FlowNode* to);

  // --- actions and templates ---
  // A new action of the "Add new action" command `commandId` for a template,
  // delivering to `destination` when given: through its sheet when the
  // window has dialogs (it joins only on OK), else with its kind's defaults.
  // False for an unknown command or when refused.
  bool createAction(int commandId, templateType& fileTemplate, FolderNode* destination);
  // Deletes an action: the files in work of its template behind it move
  // one action back. True when it was in the model.
  bool deleteAction(ActionNodeBase& action);
  // A new template of `definition` under a folder, placed beside it (the
  // settings are saved). Null with the reason shown when the folder has one.
  templateType* addFilenameTemplate(FolderNode& folder, filenameTemplateType& definition);

  // --- drops ---
  // A folder dropped at a document point. False with the reason reported
  // when refused.
  bool dropFolder(const QString& path, const QPoint& documentPoint, int itemsDropped);
  // Files dropped on the element `under` (none: the background): copied
  // into its folder on the copy worker, which reports how many arrived and
  // shows why the others did not. The number handed to it; -1 when refused.
  int dropFiles(const QStringList& paths, FlowNode* under);
  FileCopies& fileCopies() { return copies_; }

 private:
  FlowModel* model() const;
  // Makes the fail folder a new template was given when it is the program's
  // own default.
  void makeProgramFailFolder(const QString& failFolder);

  FrameBackend& backend_;
  const FlowViewReporting& reporting_;
  View view_;
  QString lastValidationMessage_;
  // Last: stopped before what its reports reach goes.
  FileCopies copies_;
};

}  // namespace gui
