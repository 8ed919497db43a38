/*
 * Turns the operator's work in the flow diagram (dragging and drawing arrows, adding and deleting
 * actions, dropping folders and files) into changes of the flow model. While an arrow is dragged,
 * dragAllowed applies the link rules and remembers the last refusal, which dragEnded then shows.
 * Moving, creating or deleting an action is refused while a worker holds a file of a template
 * concerned. Otherwise actionLeaving is called before an action is taken out and actionEntered
 * after one is put in, both under the active files lock, so that files in work keep matching the
 * template's list of actions.
 */
#include "gui/flowview/FlowEdits.h"

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "app/Logs.h"
#include "dialogs/actionsheet/MoveCopyPages.h"
#include "gui/shared/FrameBackend.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/ActionShift.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderRoles.h"
#include "model/flow/TemplateNode.h"
#include "model/flow/VirtualAction.h"
#include "model/settings/RootSettings.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

#include <utility>

namespace gui {

namespace flowedits {

// A kind alone does not identify a command: four of them share actionMoveCopyFolder and differ
// only in `copies` and `waits`. The text becomes the new action's label.
struct CommandKind {
  int command;
  int kind;
  bool copies;
  bool waits;
  const char* text;
};

// The "Add new action" menu: command, kind, copy variant, waiting variant, text.
constexpr CommandKind commandKinds[] = {
    {cmdMoveQuorvane, actionUploadQuorvane, false, false, "Move to Quorvane"},
    {cmdCopyQuorvane, actionUploadQuorvane, true, false, "Copy to Quorvane"},
    {cmdMoveFolder, actionMoveCopyFolder, false, false, "Move to folder"},
    {cmdCopyFolder, actionMoveCopyFolder, true, false, "Copy to folder"},
    {cmdSplitPdf, actionSplitFile, true, false, "Split PDF"},
    {cmdAddProject, actionAddProject, true, false, "Add New Quorvane Project"},
    {cmdXmlQuorvane, actionXmlToQuorvane, true, false, "Xml to Quorvane"},
    {cmdCreo, actionCreo, true, false, "Creo file name add-on"},
    {cmdDistribute, actionPrefix, true, false, "Distribute to Folder"},
    {cmdConvert, actionConvert, true, false, "Convert file"},
    {cmdImport, actionImport, true, false, "Import File"},
    {cmdPublishKorvenda, actionPublish, true, false, "Publish to Korvenda"},
    {cmdWaitMoveFolder, actionMoveCopyFolder, false, true, "Move to folder"},
    {cmdWaitCopyFolder, actionMoveCopyFolder, true, true, "Copy to folder"},
};

// Returns null for an id that is not in the table, and createAction then refuses the command.
const CommandKind* commandKind(int command) {
  for (const CommandKind& entry : commandKinds) {
    if (entry.command == command) return &entry;
  }
  return nullptr;
}

}  // namespace flowedits

FlowEdits::FlowEdits(FrameBackend& backend, const FlowViewReporting& reporting, View view)
    : backend_(backend), reporting_(reporting), view_(std::move(view)) {}

// Asked for on each use instead of being kept; it may be null, so callers test it first.
FlowModel* FlowEdits::model() const { return backend_.flowModel(); }

// True means the caller must leave the template's actions alone, and the operator has already been
// told why. Without a running scheduler the answer is false and the active files are not looked
// at. The lock covers only the query and is released before the message goes out.
bool FlowEdits::actionsInUse(const templateType& fileTemplate) {
  FlowModel* m = model();
  if (!m || !backend_.schedulerRunning()) return false;
  {
    const ActiveFilesLock lock = m->activeFiles().lock();
    if (!workerHoldsFileOf(m->activeFiles(), fileTemplate)) return false;
  }
  reporting_.tell(QStringLiteral("Files of \"%1\" are being processed: edit its actions when they are done")
                      .arg(fileTemplate.name));
  return true;
}

// Can be asked repeatedly during one drag: a refusal is reported only when its text differs from
// the last one, so staying over the same box does not repeat it. A refusal without text, as when
// no box is under the pointer, clears the remembered message, and dragEnded then has nothing to
// show.
bool FlowEdits::dragAllowed(const LinkDrag& drag) {
  const LinkVerdict verdict = validateLink(drag);
  if (verdict.allow) {
    if (!lastValidationMessage_.isEmpty()) reporting_.status(QString());
    lastValidationMessage_.clear();
    return true;
  }
  if (verdict.message != lastValidationMessage_) {
    lastValidationMessage_ = verdict.message;
    if (!verdict.message.isEmpty()) reporting_.status(verdict.message);
  }
  return false;
}

void FlowEdits::dragEnded() {
  if (lastValidationMessage_.isEmpty()) return;
  // The exchange empties the stored message before the box opens, so a further call made while it
  // is showing does not report it again.
  reporting_.box(std::exchange(lastValidationMessage_, QString()));
}

// Only an arrow from a template with no arrow there yet returns true. Between folders the result
// is false even when a virtual action was made, because the refresh then draws it from the model.
// A second link to the same destination, or one beyond maxVirtualActions, is dropped without a
// message.
bool FlowEdits::arrowDrawn(FlowNode* origin, FlowNode* target, bool arrowThere) {
  if (dynamic_cast<templateType*>(origin)) return !arrowThere;
  auto* folder = dynamic_cast<FolderNode*>(origin);
  auto* destination = dynamic_cast<FolderNode*>(target);
  if (!folder || !destination || folder->type != nodeTypeFolder) return false;
  for (const auto& link : folder->virtualActions()) {
    if (link->destination == destination) return false;
  }
  if (folder->virtualActions().size() >= FolderNode::maxVirtualActions) return false;
  // The dialog names the link and puts a folder of no flow into the current one.
  if (reporting_.editVirtualAction && reporting_.editVirtualAction(*folder, nullptr, destination)) view_.postRefresh();
  return false;
}

// The tag decides what moves: a virtual action changes its source folder, an action its template,
// and with neither, a template at the arrow's destination changes its folder. Each is taken out as
// a unique_ptr and handed to the new owner, so the node itself survives and pointers to it stay
// valid.
void FlowEdits::originChanged(FlowNode* tag, FlowNode* newOrigin, FlowNode* destination) {
  FlowModel* m = model();
  if (auto* link = dynamic_cast<virtualAction*>(tag)) {
    auto* from = link->source();
    auto* to = dynamic_cast<FolderNode*>(newOrigin);
    if (from && to && from != to) {
      std::unique_ptr<virtualAction> moved = from->removeLink(link);
      if (moved) to->addVirtualAction(std::move(moved));
    }
  } else if (auto* action = dynamic_cast<ActionNodeBase*>(tag)) {
    auto* to = dynamic_cast<templateType*>(newOrigin);
    auto* from = dynamic_cast<templateType*>(action->parent);
    if (m && to && from && from != to && !actionsInUse(*from) && !actionsInUse(*to)) {
      // The files in work of both templates go on with the actions they were at.
      const ActiveFilesLock lock = m->activeFiles().lock();
      // The index has to be read while the action is still in its old template; after takeChild it
      // has no position there. In the same way actionEntered below needs the index it gets in the
      // new one.
      actionLeaving(m->activeFiles(), *from, actionIndexIn(*from, *action),
                    QStringLiteral("Action \"%1\" was moved to another filename template").arg(action->name));
      std::unique_ptr<FlowNode> moved = takeChild(*from, action);
      if (moved) {
        insertChild(*to, action, std::move(moved), 0);
        actionEntered(m->activeFiles(), *to, actionIndexIn(*to, *action));
      }
    }
  } else if (auto* t = dynamic_cast<templateType*>(destination)) {
    // A folder-to-template arrow: the template changes folder.
    auto* to = dynamic_cast<FolderNode*>(newOrigin);
    FlowNode* from = t->parent;
    if (m && to && from && from != to) {
      std::unique_ptr<FlowNode> moved = takeChild(*from, t);
      if (moved) {
        addFlowNode(*to, std::move(moved));
        // A folder that belongs to no flow joins the current one along with the template it
        // receives.
        if (!to->getFlow() && m->currentFlow) {
          to->flowLink = m->currentFlow;
          if (!isInFlow(*m->currentFlow, *to)) addFlowNode(*m->currentFlow, *to);
        }
      }
    }
  }
  // Reached on every path, including those that changed nothing, so the diagram is brought back in
  // line with the model.
  view_.postRefresh();
}

// Only a plain folder is accepted as the new end. An arrow without an action or virtual action as
// its tag changes nothing here and just causes the refresh.
void FlowEdits::destinationChanged(FlowNode* tag, FlowNode* target) {
  auto* to = dynamic_cast<FolderNode*>(target);
  if (to && to->type == nodeTypeFolder) {
    if (auto* action = dynamic_cast<actions::ActionNode*>(tag)) action->destinationFolder = to;
    else if (auto* link = dynamic_cast<virtualAction*>(tag)) link->destination = to;
  }
  view_.postRefresh();
}

// Works in two ways. With a dialog host the operator fills in a sheet and the result says whether
// it was closed with OK; without one the action is built from the table entry and added at once.
// An unknown command or a template in use returns false before either.
bool FlowEdits::createAction(int commandId, templateType& node, FolderNode* destination) {
  const flowedits::CommandKind* entry = flowedits::commandKind(commandId);
  if (!entry || actionsInUse(node)) return false;
  if (std::optional<dialogs::ActionSheetHost> host = reporting_.dialogHost ? reporting_.dialogHost() : std::nullopt) {
    // The new action's sheet: the action joins the template only on OK.
    std::unique_ptr<dialogs::CActionPage> sheet = dialogs::newActionSheet(
        {entry->kind, entry->copies, entry->waits, QString::fromUtf8(entry->text)}, node, *host);
    if (!sheet) return false;
    actions::ActionNode& work = sheet->work();
    // The drawn destination is set only on kinds that have the capability flag; for others it is
    // ignored and the action is still created.
    if (destination && (work.flags & actions::capDestinationFolder)) work.destinationFolder = destination;
    // A distribution drawn to a folder sends every file there.
    if (destination && commandId == cmdDistribute && work.destinationPrefixes) work.destinationPrefixes->usePrefix = false;
    return sheet->DoModal() == dialogs::IDOK;
  }
  std::unique_ptr<actions::ActionNode> action = actions::createAction(entry->kind);
  if (!action) return false;
  action->isCopy = entry->copies;
  action->waitForStatus = entry->waits;
  action->label = QString::fromUtf8(entry->text);
  if (destination && (action->flags & actions::capDestinationFolder)) action->destinationFolder = destination;
  FlowModel* m = model();
  if (!m) return false;
  // Held across both the insertion and actionEntered, so whoever takes this lock does not find the
  // new action in the template before the files in work were adjusted to it.
  const ActiveFilesLock lock = m->activeFiles().lock();
  auto& added = static_cast<ActionNodeBase&>(addFlowNode(node, std::move(action)));
  actionEntered(m->activeFiles(), node, actionIndexIn(node, added));
  return true;
}

bool FlowEdits::deleteAction(ActionNodeBase& action) {
  FlowModel* m = model();
  auto* t = dynamic_cast<templateType*>(action.parent);
  if (!m || !t || actionsInUse(*t)) return false;
  // Called while the action still exists, since the view must not hold on to a node that is about
  // to be removed.
  view_.letGo();
  const int index = actionIndexIn(*t, action);
  if (index < 0) return false;
  {
    const ActiveFilesLock lock = m->activeFiles().lock();
    actionLeaving(m->activeFiles(), *t, index, QString());
  }
  removeFlowNode(*m, action, m->currentFlow, false);
  view_.emptyDiagram();
  return true;
}

void FlowEdits::makeProgramFailFolder(const QString& failFolder) {
  // A folder the operator chose is theirs to make; the program's own default
  // is the program's, and a template given it must not stop the first Start.
  const QString own = backend_.programFailFolder();
  if (own.isEmpty() || platform::withTrailingSeparator(failFolder) != platform::withTrailingSeparator(own)) return;
  // mkpath also succeeds when the folder already exists. A failure is only logged, and the
  // template is added all the same.
  if (!QDir().mkpath(own)) writelog("Could not create folder %s", own);
}

// Returns the new node, which the folder owns, or null when the model or settings are absent or
// the folder already has this definition. The templates counted on the way fix the new one's
// place: with one present and the folder at (112, 112), it goes to (182, 194).
templateType* FlowEdits::addFilenameTemplate(FolderNode& folder, filenameTemplateType& definition) {
  FlowModel* m = model();
  RootSettings* s = backend_.rootSettings();
  if (!m || !s) return nullptr;
  int existing = 0;
  for (FlowNode* child : folder.children()) {
    auto* other = dynamic_cast<templateType*>(child);
    if (!other) continue;
    if (other->filenameTemplate == &definition) {
      reporting_.box(QStringLiteral("This template is allready associated with this folder"));
      return nullptr;
    }
    ++existing;
  }
  // Comes before flowx and flowy are read, because the new template is placed relative to them.
  view_.storePositions();
  auto created = std::make_unique<templateType>();
  const QPoint at = templatePlacement(QPoint(folder.flowx, folder.flowy), existing);
  created->flowx = at.x();
  created->flowy = at.y();
  if (!s->defaultfailfolder.isEmpty()) {
    created->failfolder = s->defaultfailfolder;
    makeProgramFailFolder(s->defaultfailfolder);
  }
  created->filenameTemplate = &definition;
  created->errorMark = false;
  auto& added = static_cast<templateType&>(addFlowNode(folder, std::move(created), &definition.settings.name));
  addFailFolderNode(*m, added);
  if (m->currentFlow && !isInFlow(*m->currentFlow, folder)) {
    addFlowNode(*m->currentFlow, folder);
    folder.flowLink = m->currentFlow;
  }
  if (reporting_.saveSettings) reporting_.saveSettings();
  view_.postRefresh();
  return &added;
}

bool FlowEdits::dropFolder(const QString& dropped, const QPoint& documentPoint, int itemsDropped) {
  FlowModel* m = model();
  if (!m || !m->currentFlow) return false;
  // While the scheduler runs, refusals go to the status line instead of a box. The false result
  // lets each check return the call directly.
  auto refuse = [&](const QString& message) {
    if (backend_.schedulerRunning()) reporting_.status(message);
    else reporting_.box(message);
    return false;
  };
  // A stopped flow can still take a folder while the scheduler runs.
  if (backend_.schedulerRunning() && !m->currentFlow->stopped) {
    return refuse(QStringLiteral("You can't add a folder if flow is running"));
  }
  if (itemsDropped > 1) return refuse(QStringLiteral("You can only drag one folder at a time"));
  const QFileInfo info(dropped);
  if (!info.isDir()) return refuse(QStringLiteral("Vandrel only accepts drives from local harddiscs or network folders"));
  QString path = QDir::cleanPath(info.absoluteFilePath());
  // cleanPath drops a trailing slash except on a root, so "D:/Jobs/../In/" becomes "D:/In" and
  // gets its slash back, while "D:/" must not get a second one. The comparison below depends on
  // this form.
  if (!path.endsWith(u'/')) path += u'/';
  FolderNode* folder = nullptr;
  for (auto it = m->folders().rbegin(); it != m->folders().rend(); ++it) {
    if (!(*it)->isFtp() && (*it)->path().compare(path, Qt::CaseInsensitive) == 0) {
      folder = it->get();
      break;
    }
  }
  if (folder && isInFlow(*m->currentFlow, *folder)) return refuse(QStringLiteral("Folder is allready in this flow"));
  // Read before addFlowNode, because the folder's first flow is put back as its parent from this
  // value afterwards.
  FlowNode* ownFlow = folder ? folder->parent : nullptr;
  if (!folder) folder = &m->newFolder(path);
  const QPoint at = snapPointToGrid(documentPoint);
  folder->flowx = at.x();
  folder->flowy = at.y();
  addFlowNode(*m->currentFlow, *folder);
  // A folder shown in a second flow still belongs to its first.
  if (ownFlow && ownFlow->type == nodeTypeFlow) folder->parent = ownFlow;
  else folder->flowLink = m->currentFlow;
  folder->getFlowPoint(m->currentFlow);
  folder->pollNow();
  view_.refresh();
  return true;
}

// Returns -1 when the drop is refused, otherwise the number of files handed to the copy, not the
// number that arrived; that is reported when the copy calls back.
int FlowEdits::dropFiles(const QStringList& paths, FlowNode* under) {
  auto* folder = dynamic_cast<FolderNode*>(under);
  if (!folder || folder->type != nodeTypeFolder) return -1;
  if (folder->isFtp()) {
    reporting_.status(QStringLiteral("You must manually copy files to ftp folder"));
    return -1;
  }
  // The whole list is checked before anything is copied, so one directory among the paths refuses
  // the drop without leaving part of it done.
  for (const QString& path : paths) {
    if (!QFileInfo(path).isFile()) {
      reporting_.status(QStringLiteral("Only files can be copied to folder"));
      return -1;
    }
  }
  std::vector<FileCopy> copies;
  for (const QString& path : paths) {
    const QFileInfo file(path);
    copies.push_back({file.absoluteFilePath(), QDir(folder->path()).filePath(file.fileName())});
  }
  const QString target = folder->path();
  copies_.copy(std::move(copies), [this, target](const FileCopyReport& copied) {
    reporting_.status(copied.arrived == 0 ? QStringLiteral("No files copied")
                                          : QStringLiteral("%1 files copied").arg(copied.arrived));
    if (!copied.errors.isEmpty()) reporting_.box(copied.errors.join(u'\n'));
    // The folder may have gone meanwhile: found again by its path.
    if (FlowModel* m = model()) {
      for (const auto& shown : m->folders()) {
        // The loop goes on after a match, so every folder node with this path is polled.
        if (shown->path() == target) shown->pollNow();
      }
    }
  });
  return int(paths.size());
}

}  // namespace gui
