// The lower panes of the main window until the flow diagram and the trees
// exist: the flows with their folders, templates and actions as an indented
// outline, rebuilt whenever the flow view is refreshed (code 16). GUI thread only.
#pragma once

#include <QPlainTextEdit>

namespace gui {

class FlowOutlineView : public QPlainTextEdit {
 public:
  explicit FlowOutlineView(QWidget* parent = nullptr);
  void Refresh(const QStringList& outline);
};

}  // namespace gui
