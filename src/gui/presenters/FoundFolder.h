// What a result chosen in the find-folder window shows, without widgets:
// the folder in its flow, in the diagram (which is built again only for
// another flow, made current) or in the trees. A locked GUI does not switch
// flows; a folder of no flow shows nothing. The window selects and draws.
// GUI thread only.
#pragma once

#include <functional>

class FlowGroup;
class FolderNode;

namespace gui {

class FrameBackend;

class FoundFolder {
 public:
  struct View {
    // The diagram is shown (not the trees).
    std::function<bool()> diagramShown;
    // The diagram lets go of the elements it shows, before another flow
    // becomes current; then it draws the current flow.
    std::function<void()> clearDiagram;
    std::function<void()> drawDiagram;
    // The folder's box is the only one selected (when the diagram has it).
    std::function<void(FolderNode&)> selectBox;
    // The flow tree selects the flow, the folder tree the folder.
    std::function<void(FlowGroup&, FolderNode&)> selectInTrees;
  };

  FoundFolder(FrameBackend& backend, View view);

  void show(FolderNode& folder);

 private:
  FrameBackend& backend_;
  View view_;
};

}  // namespace gui
