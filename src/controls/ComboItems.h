// What the program's combo boxes need beyond the toolkit's: items that can
// be disabled (Up, Down and the page keys pass over them, the popup greys
// them) and completion of typed text from the items.
#pragma once

class QComboBox;

namespace controls {

void setComboItemEnabled(QComboBox& combo, int index, bool enabled);
bool comboItemEnabled(const QComboBox& combo, int index);
// The combo becomes editable and completes what is typed with the first
// item that begins with it (inline, the added part selected; case counts).
void completeFromItems(QComboBox& combo);
// The combo becomes editable and typing opens a list of the items that
// begin with the typed text.
void suggestFromItems(QComboBox& combo);

}  // namespace controls
