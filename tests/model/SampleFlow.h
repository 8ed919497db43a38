// A small configuration built in memory for the model tests.
#pragma once

#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/VirtualAction.h"

#include "TestAction.h"

// Hands each new node to the model and returns a reference to it, so a test can build its tree
// from the top down and go on changing the nodes. A sample made over another model leaves `own`
// unused and must not outlive that model.
struct SampleFlow {
  SampleFlow() = default;
  // Builds into a model owned elsewhere (an engine's services).
  explicit SampleFlow(FlowModel& into) : model(into) {}
  // A copied sample would have its `model` bound to the source's `own`, and would dangle once the
  // source is gone.
  SampleFlow(const SampleFlow&) = delete;
  SampleFlow& operator=(const SampleFlow&) = delete;

  FlowModel own;
  FlowModel& model = own;

  FolderNode& folder(const QString& path) { return model.newFolder(path); }

  FlowGroup& flow(const QString& name) {
    auto flow = std::make_unique<FlowGroup>();
    // The downcast holds because the node just added is the FlowGroup made above.
    return static_cast<FlowGroup&>(addFlowNode(model.root(), std::move(flow), &name));
  }

  filenameTemplateType& definition(const QString& name, const QString& extension) {
    auto definition = std::make_unique<filenameTemplateType>();
    definition->settings.name = name;
    definition->settings.extension = extension;
    return model.appendFilenameTemplate(std::move(definition));
  }

  templateType& templateNode(FolderNode& folder, filenameTemplateType& definition, const QString& failfolder = {}) {
    auto node = std::make_unique<templateType>();
    // A plain pointer: the definition has to stay in the model as long as a node refers to it.
    node->filenameTemplate = &definition;
    node->failfolder = failfolder;
    return static_cast<templateType&>(addFlowNode(folder, std::move(node), &definition.settings.name));
  }

  TestAction& action(templateType& node, int kind, bool copies, FolderNode* destination = nullptr,
                     bool waits = false) {
    return static_cast<TestAction&>(
        addFlowNode(node, std::make_unique<TestAction>(kind, copies, destination, waits)));
  }

  virtualAction& link(FolderNode& from, FolderNode& to, FlowGroup& in, bool needfile) {
    // The source folder receives the link; the target folder and the flow are passed by address
    // and must outlive it.
    auto link = std::make_unique<virtualAction>(from, &to, &in);
    link->needfile = needfile;
    return from.addVirtualAction(std::move(link));
  }
};
