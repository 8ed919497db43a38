/*
 * Moves position settings between their structs and a page's controls, and checks what was typed.
 * init fills the controls, update works out which of them show, and save reads the fields back,
 * throwing on a bad one before the caller's struct is changed. Numbers are typed from 1 and kept
 * from 0, with -1 for a text. Both groups share the number parsing and the direction list, while
 * the free functions also serve pages that handle their fields themselves.
 */
#include "dialogs/presenters/TextPositionControls.h"

#include "app/CWException.h"
#include "dialogs/presenters/ControlFields.h"

namespace dialogs {

namespace {
const QString illegalFieldChars = QStringLiteral("/?<>\\:*|\"");
const QStringList positionDirections = {QStringLiteral("Backwards"), QStringLiteral("Forward")};

// The number at the start of the text as the C library reads it: blanks,
// a sign, digits; 0 when there is none.
int leadingNumber(const QString& text) {
  qsizetype at = 0;
  while (at < text.size() && text[at].isSpace()) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == u'-' || text[at] == u'+')) negative = text[at++] == u'-';
  qint64 value = 0;
  // The bound keeps value from overflowing qint64; callers here pass at most 9 characters, so the
  // result fits int.
  while (at < text.size() && text[at] >= u'0' && text[at] <= u'9' && value < 1'000'000'000) {
    value = value * 10 + (text[at++].unicode() - u'0');
  }
  return int(negative ? -value : value);
}
}  // namespace

void fillDirection(ControlState& combo, bool forward) {
  combo.items = positionDirections;
  combo.current = forward ? 1 : 0;
}

QChar findIllegalFieldChar(const QString& text) {
  // Runs from the end, so "a?b*" gives "*".
  for (qsizetype at = text.size(); at-- > 0;) {
    if (illegalFieldChars.contains(text[at])) return text[at];
  }
  return QChar(0);
}

QString validateField(const ControlFields& page, int id, const QString& name, int& number, QString& text) {
  const QString field = page.text(id).left(8);
  if (field.isEmpty()) return QStringLiteral("Please fill out field %1").arg(name);
  // A text without leading digits reads as 0 and passes: "abc" gives number -1, "5" gives 4, and
  // "-3" is refused.
  const int value = leadingNumber(field);
  if (value < 0 || field == QLatin1String("0")) {
    return QStringLiteral("In field %1 please enter a string or a number greater than zero").arg(name);
  }
  if (const QChar illegal = findIllegalFieldChar(field); illegal != QChar(0)) {
    return QStringLiteral("Illegal character in field %1 : %2").arg(name, illegal);
  }
  // Written only once the checks above have passed, so a refusal leaves both outputs as they were.
  number = value - 1;
  text = field;
  return {};
}

QString checkFromTo(const QString& propertyName, int from, int to) {
  // -1 stands for a text, whose place is known only within a name. From 5 and To 3 arrive as 4 and
  // 2 and are refused, as are equal numbers.
  if (from == -1 || to == -1 || from < to) return {};
  return QStringLiteral("Property %1: To field must be greater than From field").arg(propertyName);
}

QString getFieldHelpText(int controlId) {
  switch (controlId) {
    case fromEdit:
    case toEdit:
      return QStringLiteral("A number means position in string. Text means occurence of text in string.");
    case directionCombo:
      return QStringLiteral("Determines if string is reversed before ity is processed");
    case leftRadio:
      return QStringLiteral("Count from the left / the beginning of the filename");
    case rightRadio:
      return QStringLiteral("Count from the right / the end of the filename");
    default:
      return {};
  }
}

// Stricter than leadingNumber: "12ab" is a text here, though its leading number is 12.
bool isNumericField(const QString& text) {
  if (text.isEmpty()) return false;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return false;
  }
  return true;
}

void updatePositionFields(ControlFields& page, const PositionFieldIds& ids) {
  const bool fromNumeric = isNumericField(page.text(ids.from));
  const bool toGivenNumeric = ids.to != 0 && isNumericField(page.text(ids.to));
  const bool toNumeric = ids.to == 0 || toGivenNumeric;
  // Uses toGivenNumeric, so a page without a To field needs a numeric From here.
  const bool sides = page.control(ids.direction).current == 0 && (toGivenNumeric || fromNumeric);
  page.setShown(ids.left, sides);
  page.setShown(ids.right, sides);
  if (ids.toDependent != 0) {
    // Testing for 0 first keeps control from being asked for an id that is no To field.
    page.setShown(ids.toDependent, toNumeric && (ids.to == 0 || page.control(ids.to).enabled));
  }
  if (ids.enableTarget != 0) {
    const bool conditionOff = ids.condition != 0 && !page.checked(ids.condition);
    // From "3" and To "5" disable the target; From "3" and To "ab" leave it to the condition.
    page.setEnabled(ids.enableTarget, !conditionOff && !(fromNumeric && toNumeric));
  }
}

void updateAtPositionFields(ControlFields& page, int at, int left, int right) {
  // An empty field is not numeric, so Left and Right show for it.
  const bool sides = !isNumericField(page.text(at));
  page.setShown(left, sides);
  page.setShown(right, sides);
}

void CFromToControls::init(const TextPosition& position) {
  fillDirection(page_.control(directionCombo), position.forward);
  page_.setText(toEdit, position.toText.left(positionFieldLength));
  page_.setText(fromEdit, position.fromText.left(positionFieldLength));
  page_.setChecked(leftRadio, position.left);
  page_.setChecked(rightRadio, !position.left);
  page_.setChecked(relativeToCheck, position.relativeTo);
  update();
}

void CFromToControls::save(TextPosition& position) {
  // Filled in place of position, so that a refused field leaves the caller's values whole.
  TextPosition typed = position;
  for (const auto& [id, name, number, text] :
       {std::tuple{fromEdit, QStringLiteral("From"), &typed.from, &typed.fromText},
        std::tuple{toEdit, QStringLiteral("To"), &typed.to, &typed.toText}}) {
    const QString refused = validateField(page_, id, name, *number, *text);
    if (!refused.isEmpty()) throwW("%s", refused);
  }
  typed.forward = page_.control(directionCombo).current == 1;
  typed.left = page_.checked(leftRadio);
  typed.relativeTo = page_.checked(relativeToCheck);
  position = typed;
}

void CFromToControls::enable(bool on) {
  for (const int id : {directionCombo, toEdit, leftRadio, rightRadio, fromEdit, relativeToCheck}) page_.setEnabled(id, on);
}

void CFromToControls::update() {
  updatePositionFields(page_, PositionFieldIds{.toDependent = relativeToCheck});
}

void CAtPositionControls::init(const AtPosition& position) {
  fillDirection(page_.control(atDirectionCombo), position.forward);
  page_.setChecked(atLeftRadio, position.insertLeft);
  page_.setChecked(atRightRadio, !position.insertLeft);
  page_.setText(atEdit, position.atText.left(positionFieldLength));
  update();
}

void CAtPositionControls::save(AtPosition& position) {
  const QString field = page_.text(atEdit).left(positionFieldLength);
  const int value = leadingNumber(field);
  // Checked ahead of the writes below; "ab" reads as 0 and is stored as -1, "4" as 3.
  if (field.isEmpty() || value < 0) throwW("At field must contain positive number or a string (minimum length 1)");
  position.insertLeft = page_.checked(atLeftRadio);
  position.forward = page_.control(atDirectionCombo).current == 1;
  position.at = value - 1;
  position.atText = field;
}

}  // namespace dialogs
