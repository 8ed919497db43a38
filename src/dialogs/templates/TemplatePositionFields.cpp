/*
 * Converts a cut's end between its stored form and its edit, and turns a validator's refusal text
 * into an exception.
 */
#include "dialogs/templates/TemplatePositionFields.h"

#include "app/CWException.h"
#include "dialogs/presenters/TextPositionControls.h"
#include "model/flow/FilenameTemplate.h"

namespace dialogs {

QString positionFieldText(const FieldEnd& end) {
  // Stored 0 shows as 1 and 4 as 5; a negative position means the text applies.
  return end.position >= 0 ? QString::number(end.position + 1) : end.text.left(positionFieldLength);
}

void readPositionField(const ControlFields& page, int id, const QString& name, FieldEnd& end) {
  int number = -1;
  QString text;
  const QString refused = validateField(page, id, name, number, text);
  // Thrown before either assignment, so a refused field leaves the end unchanged.
  if (!refused.isEmpty()) throwW("%s", refused);
  end.position = number;
  end.text = text;
}

void checkPositionPair(const QString& propertyName, const FieldEnd& from, const FieldEnd& to) {
  const QString refused = checkFromTo(propertyName, from.position, to.position);
  if (!refused.isEmpty()) throwW("%s", refused);
}

}  // namespace dialogs
