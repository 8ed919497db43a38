// The status labels a folder box shows for the actions that deliver to it:
// one line per status code an action involves (the status it waits for, the
// status it sets or the entries of its status list, the status of its wait
// settings), each the status code's name on the status code's colours.
// Drawn into the box's 64 x 48 picture. GUI thread only.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

#include <vector>

class FlowModel;

namespace actions {
class ActionNode;
}

namespace gui {

class DiagramImages;

// How a line is drawn.
enum ActionLabelFlag : int {
  labelAwaited = 1,   // right-aligned, with the waiting mark (image 8)
  labelFramed = 2,    // framed in black: the status list's default entry
  labelWaitMark = 4,  // the wait settings' mark (image 12)
  labelFaint = 16,    // paler colours
};

struct ActionLabelLine {
  int statusIndex = -1;  // in the model's status-code list; below 0: the default look
  int flags = 0;
};

// The lines of one action, in order.
std::vector<ActionLabelLine> actionLabelLines(const actions::ActionNode& action);

// A status code as a line shows it.
struct StatusLook {
  QString name;
  QColor background{Qt::white};
  QColor text{Qt::black};
};
// The look of the status at `index` (under the model's lists lock); a
// missing one gets an empty name, black on white.
StatusLook statusLook(FlowModel& model, int index);

// The height of a line when `total` lines share the box: 12 while they fit
// (total x 12 < 52), else 48 / total.
int labelLineHeight(int total);

// Draws line `index` of `total` into the box picture.
void drawLabelLine(QImage& picture, int index, int total, const ActionLabelLine& line, const StatusLook& look,
                   const DiagramImages& images);

}  // namespace gui
