// A field of an Options page bound to a root setting: the setting's row (by
// the attribute it is written as, RootSettingSlot), the control that shows it, its label
// and tooltip. A number field counts in `unit`s of the stored value
// (seconds of milliseconds, megabytes of bytes) and what is typed is kept
// within [least, most] of the stored value; a text field is cut to
// `maxLength` characters. Each page keeps its fields in a table; what a
// field refuses, and with which message, stays with its page.
#pragma once

#include "dialogs/presenters/ControlFields.h"
#include "model/settings/RootSettingTable.h"

#include <limits>
#include <span>

namespace dialogs {

// The most a field of an unsigned 32-bit setting takes.
inline constexpr qint64 mostUnsigned = std::numeric_limits<quint32>::max();

struct OptionField {
  const char* attribute;
  int control;
  ControlKind kind = ControlKind::edit;
  const char* label = nullptr;
  const char* toolTip = nullptr;
  Place place = Place::row;
  Width width = Width::row;
  qint64 unit = 1;
  qint64 least = 0;
  qint64 most = std::numeric_limits<int>::max();
  qsizetype maxLength = -1;  // -1: no limit
  // The page shows and takes the value itself (a choice list, a reversed check).
  bool ownBinding = false;

  RootSettingSlot setting() const { return RootSettingSlot(attribute); }
  ControlSpec spec() const;
};

// The field of a control; a control without one is a fault of the page: std::out_of_range.
const OptionField& optionField(std::span<const OptionField> fields, int control);
// The tooltip of a control; empty when it has no field or no tooltip.
QString optionToolTip(std::span<const OptionField> fields, int control);

// Shows every field's setting but those the page binds itself.
void showSettings(ControlFields& page, const RootSettings& settings, std::span<const OptionField> fields);
// Takes every field's setting from its control but those the page binds itself.
void takeSettings(const ControlFields& page, RootSettings& settings, std::span<const OptionField> fields);
// Shows the setting in its control (a number in the field's unit, never below 0 when it has one).
void showSetting(ControlFields& page, const RootSettings& settings, const OptionField& field);
// The number typed, in the stored unit.
qint64 typedSetting(const ControlFields& page, const OptionField& field);
// Takes the control's value into the setting (a number kept within the field's range).
void takeSetting(const ControlFields& page, RootSettings& settings, const OptionField& field);

}  // namespace dialogs
