// The mode combo of an e-mail or SMS alert and the controls it rules
// (recipients, text, delay, Test, "Send message when error is cleared"):
// filled from an alert record, the enable rules of the chosen mode with the
// defaults shown where the mode is not custom, and taken back into a record.
#pragma once

#include "model/flow/AlertRecipients.h"

#include <QStringList>

#include <optional>
#include <vector>

namespace dialogs {

class ControlFields;

// The nine modes of the combo in order, with the option bits each stands for.
struct AlertMode {
  const char* label;
  unsigned value;
};
const std::vector<AlertMode>& alertModes();

class AlertModeControls {
 public:
  static constexpr const char* unavailableText = "Goto options->alert";

  struct Ids {
    int combo, recipients, text, delay, test, cleared;
  };
  // `available`: the kind is set up in the options (else the combo holds
  // only "Goto options->alert", greyed, and the alert is off).
  AlertModeControls(ControlFields& page, Ids ids, int kind, bool available);

  // Fills the controls from the record (toDialog).
  void show(const folderAlertStruct& record);
  // The rules of the chosen mode; run after every change (onModeChanged).
  void applyMode(const AlertDefaults& defaults);
  // Takes the controls into the record (fromDialog): a CWException when an
  // SMS number breaks a rule, the record unchanged.
  void take(folderAlertStruct& record) const;

 private:
  unsigned chosenValue() const;

  ControlFields& page_;
  Ids ids_;
  int kind_;
  bool available_;
  // A stored mode no entry stands for (a hand-edited file): the first entry
  // shows, and the stored value is kept until the operator picks a mode.
  std::optional<unsigned> unmatched_;
  int shownEntry_ = -1;
};

}  // namespace dialogs
