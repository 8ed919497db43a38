/*
 * Carries out the operator's flow commands on the model, while the dialogs, the repaint and the
 * diagram stay behind the View callbacks. Commands that switch, add or remove a flow call
 * beforeChange while the model is still as it was, then change it. flowsChanged follows when the
 * set of flows or their descriptions changed, and refresh or redrawDiagram comes last. Most
 * commands do nothing when the backend has no model.
 */
#include "gui/presenters/FlowCommands.h"

#include "app/CWException.h"
#include "dialogs/presenters/Prompts.h"
#include "gui/shared/FileListAnswer.h"
#include "gui/shared/FrameBackend.h"
#include "model/flow/AffectedFiles.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/settings/FlowImport.h"
#include "model/settings/RootSettings.h"
#include "model/settings/SettingsFile.h"

#include <algorithm>

namespace gui {
namespace {

// A line of the error list may outlive its element: it leads somewhere only
// while the element is still in the tree.
bool inTree(const FlowNode& root, const FlowNode* node) {
  // Compares addresses only and never reads through node, so it can be asked about an element that
  // has already been deleted.
  if (&root == node) return true;
  return std::any_of(root.children().begin(), root.children().end(),
                     [node](const FlowNode* child) { return inTree(*child, node); });
}

}  // namespace

FlowCommands::FlowCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view)
    : backend_(backend), prompts_(prompts), view_(std::move(view)) {}

void FlowCommands::selectFlow(int index) {
  FlowModel* model = backend_.flowModel();
  if (!model) return;
  const std::vector<FlowGroup*> flows = model->flows();
  if (index < 0 || std::size_t(index) >= flows.size()) return;
  view_.beforeChange(Change::switchFlow);
  // While the GUI is locked the current flow stays, but the refresh below still runs and shows the
  // model's actual choice.
  if (!backend_.guiLocked()) model->currentFlow = flows[std::size_t(index)];
  view_.refresh();
}

void FlowCommands::newFlow() {
  FlowModel* model = backend_.flowModel();
  if (!model) return;
  // The flow belongs to this function until it is named; when naming is cancelled it is destroyed
  // here without having entered the model.
  auto flow = std::make_unique<FlowGroup>();
  if (view_.nameFlow(*flow)) {
    view_.beforeChange(Change::addFlow);
    model->currentFlow = &static_cast<FlowGroup&>(addFlowNode(model->root(), std::move(flow)));
    view_.flowsChanged();
  }
  view_.refresh();
}

void FlowCommands::deleteFlow(FlowGroup& flow) {
  FlowModel* model = backend_.flowModel();
  if (!model) return;
  const QString question = QStringLiteral("Delete flow : \"%1\"").arg(flow.name);
  const AffectedFiles files = listAffectedFiles(*model, flow, &flow);
  if (files.heldByWorker) throwW("Files of \"%s\" are being processed: delete it when they are done", flow.name);
  // Without affected files a yes/no question is enough. Otherwise the operator answers in the file
  // list, and removalMayGoOn decides from that answer and the listed files.
  if (files.files.empty() ? !prompts_.askYesNo(question)
                          : !removalMayGoOn(view_.fileList(question, files), files, flow, *model, backend_)) {
    return;
  }
  view_.beforeChange(Change::removeFlow);
  ::deleteFlow(*model, flow);
  // Runs after the removal, when the wait files that lost their flow can be told apart.
  backend_.failOrphanedWaitFiles();
  view_.flowsChanged();
  view_.refresh();
}

void FlowCommands::importFlow() {
  if (!backend_.settingsFile()) return;
  const std::optional<QString> path =
      prompts_.chooseFile(QStringLiteral("Import flow"), QStringLiteral("Flow (*.xml)"), false);
  if (path) importFlowFile(*path, true);
}

bool FlowCommands::importFlowFile(const QString& path, bool makeCurrent) {
  SettingsFile* settings = backend_.settingsFile();
  if (!settings) return false;
  FlowImportOptions options;
  options.makeCurrent = makeCurrent;
  options.importFolder = settings->draft().importfolder;
  options.automatic = false;
  // The operator sees every folder row and confirms the pairing.
  options.joinSourceFolders = true;
  if (!view_.importWizard(path, options)) return false;
  view_.imported();
  return true;
}

void FlowCommands::startStopFlow(FlowGroup& flow, bool connected) {
  // An error blocks only the start: a flow that has one but is still running can be stopped here.
  if (flow.hasError && flow.stopped) throwW("Flow %s has fatal error and cannot be started", flow.name);
  flow.stopped = !flow.stopped;
  if (connected) backend_.wakeScheduler();
  view_.refresh();
}

void FlowCommands::duplicateFlow(FlowGroup& flow) {
  FlowModel* model = backend_.flowModel();
  if (!model || !view_.duplicateDialog(*model, flow)) return;
  view_.flowsChanged();
  view_.refresh();
}

void FlowCommands::describeFlow(FlowGroup& flow) {
  if (!view_.describeDialog(flow)) return;
  view_.flowsChanged();
  view_.redrawDiagram();
}

int FlowCommands::nextAutoSwitchFlow(int current, bool switchOn) const {
  FlowModel* model = backend_.flowModel();
  if (!switchOn || !model || !backend_.schedulerRunning()) return -1;
  const int count = int(model->flows().size());
  if (count < 2) return -1;
  // Wraps round: with three flows, 0 leads to 1 and 2 leads back to 0. The -1 returned above means
  // no switch.
  return (current + 1) % count;
}

FlowGroup* FlowCommands::showFlowOf(FlowNode* node) {
  FlowModel* model = backend_.flowModel();
  // Must come before getFlow(), which reads the node: one that has left the tree may no longer
  // exist.
  if (!model || !inTree(model->root(), node)) return nullptr;
  FlowGroup* flow = node->getFlow();
  if (!flow) return nullptr;
  // Unlike selectFlow(), this does not refresh; the caller gets the flow and goes on from there.
  view_.beforeChange(Change::showFlowOf);
  model->currentFlow = flow;
  return flow;
}

}  // namespace gui
