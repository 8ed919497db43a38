// Which of the window's two lower views shows, without widgets: the flow
// window (the diagram) or the configuration window (the flow and folder
// trees), switched by the commands of the same ids (they have no menu
// item); the command of the view already shown does nothing. Before the
// diagram shows again the current flow's unconnected elements leave it.
// An element an error line names shows in the view shown: in the diagram
// its box, else (an action) its arrow; in the trees its flow and its item.
// The window hides, shows, fills and selects in the views. GUI thread only.
#pragma once

#include <functional>

class FlowGroup;
class FlowNode;

namespace gui {

class FrameBackend;

class FrameViews {
 public:
  static constexpr int flowWindow = 32870;
  static constexpr int configurationWindow = 32869;

  struct View {
    // The diagram stops and lets go of its elements; the trees show, filled.
    std::function<void()> showTrees;
    // The trees hide and the diagram's pane shows; then it draws the current flow.
    std::function<void()> showDiagram;
    std::function<void()> drawDiagram;
    // The diagram and the trees draw the flows again.
    std::function<void()> redraw;
    // The diagram selects only the element's box; false: it has none.
    std::function<bool(const FlowNode& element)> selectBox;
    // The diagram selects only the element's arrow and scrolls to it; false
    // (nothing changed): it has none.
    std::function<bool(const FlowNode& element)> selectArrow;
    // The flow tree selects the flow, the folder tree is filled again and
    // selects the element's item.
    std::function<void(FlowGroup& flow, const FlowNode& element)> selectInTrees;
  };

  FrameViews(FrameBackend& backend, View view);

  // True when `id` is one of the two commands.
  bool command(int id);
  bool diagramShown() const { return shown_ == flowWindow; }
  // The element of an error line in `flow`, which is already the current flow.
  void showElement(FlowGroup& flow, const FlowNode& element);

 private:
  FrameBackend& backend_;
  View view_;
  int shown_ = flowWindow;
};

}  // namespace gui
