// The control groups with which a page says where a text is cut out of a
// file name (From/To, direction, Left/Right, relative-to) or where something
// is inserted into it (At, direction, Left/Right): their show rules, the
// validators of position fields and the shared tooltip texts. They work on
// the page's fields by control id, so every page uses the same ids.
#pragma once

#include <QString>

namespace dialogs {

class ControlFields;
struct ControlState;

// The control ids of both groups.
inline constexpr int fromEdit = 1066, toEdit = 1067, directionCombo = 1081, leftRadio = 1105, rightRadio = 1106,
                     relativeToCheck = 1186;
inline constexpr int atEdit = 1068, atDirectionCombo = 1407, atLeftRadio = 1107, atRightRadio = 1108;
// Position fields hold at most this many characters.
inline constexpr int positionFieldLength = 9;

// A cut-out position pair: a number n is position n - 1, a text -1 (its
// occurrence in the name counts).
struct TextPosition {
  int from = -1;
  int to = -1;
  QString fromText;
  QString toText;
  bool forward = true;
  bool left = true;
  bool relativeTo = false;
};

// An insert position: the number minus one, -1 for a text.
struct AtPosition {
  int at = -1;
  QString atText;
  bool insertLeft = false;
  bool forward = true;
};

// The last of / ? < > \ : * | and the double quote in `text`, or 0.
QChar findIllegalFieldChar(const QString& text);
// Checks the position field `id` (its first 8 characters) labelled `name`:
// the empty text when it is valid (number := its value - 1, text := the
// field), else the message to show.
QString validateField(const ControlFields& page, int id, const QString& name, int& number, QString& text);
// The message when the pair is refused: both numbers and From not below To.
QString checkFromTo(const QString& propertyName, int from, int to);
// The tooltip texts of the position controls, the default of every dialog
// and page; empty for other ids.
QString getFieldHelpText(int controlId);

// A direction combo: "Backwards", "Forward", the one of `forward` chosen.
void fillDirection(ControlState& combo, bool forward);
// A field counts as numeric when it holds only the digits 0-9 and is not empty.
bool isNumericField(const QString& text);
// Left/Right show for "Backwards" with a numeric To or From; `toDependent`
// (0: none) shows only for a numeric To in an enabled To field;
// `enableTarget` (0: none) is enabled unless `condition` (0: none) is
// unchecked or both fields are numeric. A page without a To field (to 0)
// counts its To as numeric for the last two rules.
struct PositionFieldIds {
  int direction = directionCombo, from = fromEdit, to = toEdit, left = leftRadio, right = rightRadio;
  int toDependent = 0, condition = 0, enableTarget = 0;
};
void updatePositionFields(ControlFields& page, const PositionFieldIds& ids);
// Left and Right hide while the At field is a plain number.
void updateAtPositionFields(ControlFields& page, int at = atEdit, int left = atLeftRadio, int right = atRightRadio);

// The From/To group of a page: 1066, 1067, 1081, 1105, 1106, 1186.
class CFromToControls {
 public:
  explicit CFromToControls(ControlFields& page) : page_(page) {}
  void init(const TextPosition& position);
  // Refuses a field with a CWException of code 0 (a message box) naming it.
  void save(TextPosition& position);
  void enable(bool on);
  void update();

 private:
  ControlFields& page_;
};

// The At group of a page: 1068, 1407, 1107, 1108.
class CAtPositionControls {
 public:
  explicit CAtPositionControls(ControlFields& page) : page_(page) {}
  void init(const AtPosition& position);
  void save(AtPosition& position);
  void update() { updateAtPositionFields(page_); }

 private:
  ControlFields& page_;
};

}  // namespace dialogs
