// Which of the window's two lower views shows, without widgets: the flow
// window (the diagram) or the configuration window (the flow and folder
// trees), switched by the commands of the same ids (they have no menu
// item); the command of the view already shown does nothing. Before the
// diagram shows again the current flow's unconnected elements leave it.
// The window hides, shows and fills the views. GUI thread only.
#pragma once

#include <functional>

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
  };

  FrameViews(FrameBackend& backend, View view);

  // True when `id` is one of the two commands.
  bool command(int id);
  bool diagramShown() const { return shown_ == flowWindow; }

 private:
  FrameBackend& backend_;
  View view_;
  int shown_ = flowWindow;
};

}  // namespace gui
