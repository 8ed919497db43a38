// The target of a prefix entry as the prefix dialogs show and choose it:
// the caption of a list kind, the entry's target text, whether it has one,
// and the chooser of each kind (`chooseTarget`).
#pragma once

#include <QString>

#include <optional>

class FlowModel;

namespace actions {
class ActionNode;
class prefixStruct;
}  // namespace actions

namespace dialogs {

class SubDialogs;

// "Folder", "Projectgroup", "Status", "Path", "Text", "PDF profile with
// action list", "Publish to Korvenda"; empty for other kinds.
QString prefixKindCaption(int kind);
// The entry's target as the texts of the action show it.
QString prefixTargetText(const actions::ActionNode& action, const actions::prefixStruct& entry);
bool prefixHasTarget(FlowModel* model, const actions::prefixStruct& entry);
// Lets the operator choose the entry's target by its kind; the label text
// when one was chosen. Kinds 3 and 5 have no chooser.
std::optional<QString> chooseTarget(const actions::ActionNode& action, actions::prefixStruct& entry,
                                    SubDialogs& dialogs);

}  // namespace dialogs
