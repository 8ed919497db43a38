/*
 * Moves values between root settings and page controls, as described by OptionField rows. The
 * setting decides whether a field is text, the control kind whether it is a flag, and the rest are
 * numbers scaled by their unit. Showing divides by the unit and taking multiplies, then clamps in
 * stored units.
 */
#include "dialogs/options/OptionFields.h"

#include "dialogs/folders/FolderLocation.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace dialogs {

namespace {

bool isFlag(const OptionField& field) { return field.kind == ControlKind::check; }
bool isText(const OptionField& field) { return field.setting().holdsText(); }

}  // namespace

ControlSpec OptionField::spec() const {
  // A number's edit is as wide as a number, whatever the page says.
  const bool number = kind == ControlKind::edit && width == Width::row && !isText(*this);
  return {control, kind, label ? QString::fromUtf8(label) : QString(), place, number ? Width::number : width};
}

const OptionField& optionField(std::span<const OptionField> fields, int control) {
  const auto found = std::find_if(fields.begin(), fields.end(), [&](const OptionField& f) { return f.control == control; });
  if (found == fields.end()) throw std::out_of_range("no option field for control " + std::to_string(control));
  return *found;
}

QString optionToolTip(std::span<const OptionField> fields, int control) {
  for (const OptionField& field : fields) {
    // A row without a tooltip doesn't end the search, which then falls through to the empty
    // string.
    if (field.control == control && field.toolTip) return QString::fromUtf8(field.toolTip);
  }
  return {};
}

void showSetting(ControlFields& page, const RootSettings& settings, const OptionField& field) {
  const RootSettingSlot setting = field.setting();
  if (isFlag(field)) {
    page.setChecked(field.control, setting.number(settings) != 0);
  } else if (isText(field) || field.unit == 1) {
    page.setText(field.control, setting.text(settings));
  } else {
    // Whole units only: 90,000 ms with a unit of 60,000 shows as 1, and a negative value as 0.
    page.setText(field.control, QString::number(std::max<qint64>(setting.number(settings), 0) / field.unit));
  }
}

void showSettings(ControlFields& page, const RootSettings& settings, std::span<const OptionField> fields) {
  for (const OptionField& field : fields) {
    if (!field.ownBinding) showSetting(page, settings, field);
  }
}

void takeSettings(const ControlFields& page, RootSettings& settings, std::span<const OptionField> fields) {
  for (const OptionField& field : fields) {
    if (!field.ownBinding) takeSetting(page, settings, field);
  }
}

qint64 typedSetting(const ControlFields& page, const OptionField& field) {
  const qint64 typed = fieldNumber(page, field.control);
  // Saturated, so that a long row of digits stays the largest value.
  const qint64 limit = std::numeric_limits<qint64>::max() / field.unit;
  return std::clamp(typed, -limit, limit) * field.unit;
}

void takeSetting(const ControlFields& page, RootSettings& settings, const OptionField& field) {
  const RootSettingSlot setting = field.setting();
  if (isFlag(field)) {
    setting.setNumber(settings, page.checked(field.control) ? 1 : 0);
  } else if (isText(field)) {
    // A maxLength of -1 keeps the whole text, as QString::left does for a negative count.
    setting.setText(settings, page.text(field.control).left(field.maxLength));
  } else {
    // The range is in stored units, so it is applied after the multiplication.
    setting.setNumber(settings, std::clamp(typedSetting(page, field), field.least, field.most));
  }
}

}  // namespace dialogs
