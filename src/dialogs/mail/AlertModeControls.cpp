/*
 * Maps the option bits of an alert record to a combo entry and back, for one kind of alert on a
 * page it does not own. show fills the controls and remembers the entry shown, applyMode compares
 * against that entry to notice a new pick and then sets what may be edited, and take builds the
 * record from what the controls hold. show has to run first, since it sets the state the other two
 * rely on.
 */
#include "dialogs/mail/AlertModeControls.h"

#include "dialogs/presenters/ControlFields.h"
#include "model/xml/XmlAttributes.h"

namespace dialogs {

namespace {
constexpr unsigned modeBits = 15;
}  // namespace

const std::vector<AlertMode>& alertModes() {
  static const std::vector<AlertMode> modes = {
      {"Off", 0},           {"Default settings", 1},     {"Custom text", 3},
      {"Custom to", 5},     {"Custom delay", 9},         {"Custom text & to", 7},
      {"Custom text & delay", 11}, {"Custom text, to & delay", 15}, {"Custom to & delay", 13}};
  return modes;
}

AlertModeControls::AlertModeControls(ControlFields& page, Ids ids, int kind, bool available)
    : page_(page), ids_(ids), kind_(kind), available_(available) {}

void AlertModeControls::show(const folderAlertStruct& record) {
  ControlState& combo = page_.control(ids_.combo);
  combo.items.clear();
  unmatched_.reset();
  if (!available_) {
    combo.items << QLatin1String(unavailableText);
    combo.current = 0;
    page_.setEnabled(ids_.combo, false);
  } else {
    combo.current = -1;
    const auto& modes = alertModes();
    for (std::size_t i = 0; i < modes.size(); ++i) {
      combo.items << QLatin1String(modes[i].label);
      if (modes[i].value == (record.options & modeBits)) combo.current = int(i);
    }
    // Stored options whose low four bits are 2, for instance, match no entry, because every entry
    // except Off is an odd value. The whole options value is kept, not just the masked bits, so
    // that take can write it back.
    if (combo.current < 0) {
      combo.current = 0;
      unmatched_ = record.options;
    }
  }
  shownEntry_ = combo.current;
  page_.setText(ids_.recipients, alertRecipientsText(record));
  page_.setText(ids_.text, record.text);
  page_.setText(ids_.delay, QString::number(record.delay));
  page_.setChecked(ids_.cleared, record.testFlag(folderAlertStruct::optionReportClearing));
}

unsigned AlertModeControls::chosenValue() const {
  const int entry = page_.control(ids_.combo).current;
  if (!available_ || entry < 0 || std::size_t(entry) >= alertModes().size()) return 0;
  return alertModes()[std::size_t(entry)].value;
}

void AlertModeControls::applyMode(const AlertDefaults& defaults) {
  const int entry = page_.control(ids_.combo).current;
  if (entry != shownEntry_) {
    // The operator picked a mode: a stored value without an entry is replaced.
    unmatched_.reset();
    shownEntry_ = entry;
  }
  const unsigned value = chosenValue();
  page_.setEnabled(ids_.test, (value & folderAlertStruct::optionEnabled) != 0);
  page_.setEnabled(ids_.recipients, (value & folderAlertStruct::optionOwnRecipients) != 0);
  page_.setEnabled(ids_.text, (value & folderAlertStruct::optionOwnText) != 0);
  page_.setEnabled(ids_.delay, (value & folderAlertStruct::optionOwnDelay) != 0);
  // The rules run after every change, so equal text returns early and a push is requested only
  // when a default really replaces something.
  const auto showDefault = [this](int id, const QString& text) {
    if (page_.text(id) == text) return;
    page_.setText(id, text);
    page_.requestPush();
  };
  const bool sms = kind_ == alertSms;
  if ((value & folderAlertStruct::optionOwnRecipients) == 0) {
    // The default address goes through a temporary record so that alertRecipientsText formats it
    // just as show formats a stored one.
    folderAlertStruct shown;
    shown.init(kind_);
    shown.to = sms ? defaults.alertsmsto : defaults.alertemailto;
    showDefault(ids_.recipients, alertRecipientsText(shown));
  }
  if ((value & folderAlertStruct::optionOwnText) == 0) {
    showDefault(ids_.text, sms ? defaults.alertsmstext : defaults.alertemailtext);
  }
  if ((value & folderAlertStruct::optionOwnDelay) == 0) showDefault(ids_.delay, QString::number(defaults.alertdelay));
}

void AlertModeControls::take(folderAlertStruct& record) const {
  // The work is done on a copy because the number check can throw; that check is also what fills
  // the copy's recipients.
  folderAlertStruct taken = record;
  checkSmsNumbers(taken, page_.text(ids_.recipients));
  // The chosen mode replaces the options outright, so Custom text gives 3; the clearing flag is
  // then set or removed by its own check box.
  taken.options = unmatched_.value_or(chosenValue());
  taken.text = page_.text(ids_.text);
  taken.delay = int(leadingDecimal(page_.text(ids_.delay)));
  if (page_.checked(ids_.cleared)) {
    taken.options |= folderAlertStruct::optionReportClearing;
  } else {
    taken.options &= ~unsigned(folderAlertStruct::optionReportClearing);
  }
  record.to = taken.to;
  record.options = taken.options;
  record.text = taken.text;
  record.delay = taken.delay;
}

}  // namespace dialogs
