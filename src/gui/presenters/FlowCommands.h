// The Flow popup's commands on the model: which flow is current, a new flow,
// a flow's removal with the files in work it would strand, start and stop,
// its duplicate and its description, the import of a flow file, the
// automatic switch's next flow and the flow an error line leads to.
// What they ask, refuse and change lives here, without widgets; the window
// runs the dialogs they need (the new flow's name, the file list) and lets
// its views go of the elements they show before the model changes.
// GUI thread only.
#pragma once

#include <QString>

#include <functional>

class FlowGroup;
class FlowModel;
class FlowNode;
struct AffectedFiles;
struct FlowImportOptions;

namespace dialogs {
class Prompts;
}

namespace gui {

class FrameBackend;

class FlowCommands {
 public:
  // What is about to change in the model.
  enum class Change {
    switchFlow,  // another flow becomes current
    addFlow,     // a new flow becomes current
    removeFlow,  // a flow and its elements go
    showFlowOf,  // the flow of an element becomes current
  };
  struct View {
    // The views let go of the elements they show.
    std::function<void(Change)> beforeChange;
    // The Window menu of flows, after a flow came or went.
    std::function<void()> flowsChanged;
    // The diagram or the trees show the model again.
    std::function<void()> refresh;
    // The new flow's name dialog; false: cancelled.
    std::function<bool(FlowGroup& flow)> nameFlow;
    // The file list dialog's answer for the files a removal would strand.
    std::function<int(const QString& question, const AffectedFiles& files)> fileList;
    // The import wizard on the flow file at `path`; false: refused or cancelled.
    std::function<bool(const QString& path, const FlowImportOptions& options)> importWizard;
    // A flow came in: the Window menu (posted), the check and the views.
    std::function<void()> imported;
    // The duplicate dialog, which adds the copy to the model; false: cancelled.
    std::function<bool(FlowModel& model, FlowGroup& flow)> duplicateDialog{};
    // The flow's description sheet; false: cancelled (or no sheet before loading).
    std::function<bool(FlowGroup& flow)> describeDialog{};
    // The diagram shows the model again (the trees stay as they are).
    std::function<void()> redrawDiagram{};
  };

  FlowCommands(FrameBackend& backend, dialogs::Prompts& prompts, View view);

  // The flow at `index` becomes current, unless the GUI is locked.
  void selectFlow(int index);
  void newFlow();
  // Asks first (the file list when files in work would lose their
  // template); throws CWException while a worker holds files of the flow.
  void deleteFlow(FlowGroup& flow);
  // Import flow: the file the operator chooses, made current.
  void importFlow();
  // The flow file at `path` through the wizard, which shows every folder row
  // for the operator to confirm; false when refused or cancelled (nothing
  // changed then, not even the diagram's places).
  bool importFlowFile(const QString& path, bool makeCurrent);
  // A copy of the flow, named in the dialog; the Window menu and the views show it.
  void duplicateFlow(FlowGroup& flow);
  // "Set description": the sheet may rename the flow, so the Window menu and
  // the diagram's tabs show it again after OK.
  void describeFlow(FlowGroup& flow);
  // Throws CWException for a stopped flow with a fatal error. `connected`:
  // processing runs, and the scheduler looks at once.
  void startStopFlow(FlowGroup& flow, bool connected);
  // The flow the automatic switch shows after the one at `current`; -1:
  // none (switch off, processing off, fewer than two flows).
  int nextAutoSwitchFlow(int current, bool switchOn) const;
  // Makes the flow of an error line's element current; null (nothing
  // changed) when the element left the tree or belongs to no flow.
  FlowGroup* showFlowOf(FlowNode* node);

 private:
  FrameBackend& backend_;
  dialogs::Prompts& prompts_;
  View view_;
};

}  // namespace gui
