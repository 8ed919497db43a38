// A filename template's position field (From or To of a cut) shown in and
// read from a page's edit: a position n stored as n - 1 shows as n, a text
// as typed.
#pragma once

#include <QString>

struct FieldEnd;

namespace dialogs {

class ControlFields;

QString positionFieldText(const FieldEnd& end);
// Refuses an invalid field by the validator's message (a message box).
void readPositionField(const ControlFields& page, int id, const QString& name, FieldEnd& end);
// Refuses the pair when both are positions and From is not before To.
void checkPositionPair(const QString& propertyName, const FieldEnd& from, const FieldEnd& to);

}  // namespace dialogs
