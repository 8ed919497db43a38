// Dialogs and windows that fit the screen they open on: a dialog is at most
// 1,000 x 700 pixels and never larger than the screen's free area (without
// panels and docks); what does not fit scrolls.
#pragma once

#include <QRect>
#include <QScrollArea>

class QWidget;

namespace dialogs {

inline constexpr QSize largestDialog{1000, 700};

// `wanted` made no larger than `available` and moved inside it.
QRect fittedInto(QRect wanted, const QRect& available);
// The free area of the screen `window` is on (of the primary screen before it is shown).
QRect availableArea(const QWidget& window);
// Sizes a dialog to what its layout asks for, within the largest dialog and the screen.
void fitDialog(QWidget& dialog);

// A frameless scroll area around a panel that asks for the panel's whole
// size: the window grows with its controls (also when more of them show
// later) until the budget `fitDialog` gives it runs out; then it scrolls.
class PanelScrollArea final : public QScrollArea {
 public:
  PanelScrollArea(QWidget* panel, QWidget* parent);
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  void setBudget(QSize budget);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QSize budget_;
};

}  // namespace dialogs
