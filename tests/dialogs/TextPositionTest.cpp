// The position fields of the pages: the validators, the show rules of
// Left/Right and "Relative To field", and the At field, as tables.
#include "app/CWException.h"
#include "dialogs/presenters/ControlFields.h"
#include "dialogs/presenters/TextPositionControls.h"

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

// Checks the rules of the position fields on a bare ControlFields page that holds the controls of
// both groups. A typed number counts from 1 and is stored from 0; other text is stored as -1 with
// the text beside it. CFromToControls and CAtPositionControls work on the page they are given:
// init fills the controls from a stored position, update sets what is shown, and save checks the
// input and then writes it or throws CWException. The tables that use a group make a new page for
// each row, so no row depends on the one before.
ControlFields positionPage() {
  return ControlFields({{fromEdit, ControlKind::edit, QStringLiteral("From")},
                        {toEdit, ControlKind::edit, QStringLiteral("To")},
                        {directionCombo, ControlKind::combo, {}},
                        {leftRadio, ControlKind::radio, QStringLiteral("Left")},
                        {rightRadio, ControlKind::radio, QStringLiteral("Right")},
                        {relativeToCheck, ControlKind::check, QStringLiteral("Relative To field")},
                        {atEdit, ControlKind::edit, QStringLiteral("At")},
                        {atDirectionCombo, ControlKind::combo, {}},
                        {atLeftRadio, ControlKind::radio, QStringLiteral("Left")},
                        {atRightRadio, ControlKind::radio, QStringLiteral("Right")}});
}

// number is compared only for accepted rows; in refused rows its 0 is a filler.
struct FieldCase {
  const char* typed;
  const char* message;  // empty: accepted
  int number;
};

TEST(TextPosition, ValidateFieldTable) {
  // Leading digits are enough for a number: "12abc" reads as 12 and is stored as 11. "0" is
  // refused, but "00" passes as text and gives -1. With two illegal characters, as in x"y:z, the
  // message names the later one.
  const FieldCase cases[] = {
      {"", "Please fill out field From", 0},
      {"0", "In field From please enter a string or a number greater than zero", 0},
      {"-4", "In field From please enter a string or a number greater than zero", 0},
      {"5", "", 4},
      {"12abc", "", 11},
      {"_", "", -1},
      {"00", "", -1},
      {"a/b", "Illegal character in field From : /", 0},
      {"x\"y:z", "Illegal character in field From : :", 0},
      // Only the first eight characters count.
      {"abcdefgh*", "", -1},
  };
  ControlFields page = positionPage();
  for (const FieldCase& c : cases) {
    page.setText(fromEdit, QString::fromUtf8(c.typed));
    // No row expects 99, so an accepted field whose number was left unwritten would show.
    int number = 99;
    QString text;
    EXPECT_EQ(validateField(page, fromEdit, QStringLiteral("From"), number, text), QString::fromUtf8(c.message)) << c.typed;
    if (*c.message == 0) {
      EXPECT_EQ(number, c.number) << c.typed;
      // The text comes back cut to eight characters, which is also why the asterisk in ninth place
      // in the last row goes unnoticed.
      EXPECT_EQ(text, QString::fromUtf8(c.typed).left(8)) << c.typed;
    }
  }
  EXPECT_EQ(findIllegalFieldChar(QStringLiteral("a|b?c")), QChar(u'?')) << "the last one counts";
  EXPECT_EQ(findIllegalFieldChar(QStringLiteral("plain")), QChar(0));
}

TEST(TextPosition, CheckFromToTable) {
  // -1 stands for a text position, which has no order against a number. So 6 to -1 passes, while 5
  // to 5 and 6 to 2 are refused.
  const struct {
    int from, to;
    bool accepted;
  } cases[] = {{0, 5, true}, {5, 5, false}, {6, 2, false}, {-1, 2, true}, {6, -1, true}, {-1, -1, true}};
  for (const auto& c : cases) {
    const QString message = checkFromTo(QStringLiteral("Projectcode"), c.from, c.to);
    EXPECT_EQ(message.isEmpty(), c.accepted) << c.from << ' ' << c.to;
    if (!c.accepted) {
      EXPECT_EQ(message, QStringLiteral("Property Projectcode: To field must be greater than From field"));
    }
  }
}

TEST(TextPosition, LeftAndRightShowOnlyBackwardsWithANumericPosition) {
  // Left and Right show when the direction is 0, backwards, and From is a number or an enabled To
  // is one. "Relative To field" depends on To alone: a number there shows it in either direction
  // and even when To is disabled, as in the row with "_" and "7".
  const struct {
    int direction;
    const char* from;
    const char* to;
    bool toEnabled;
    bool sides, relativeTo;
  } cases[] = {
      {0, "3", "", true, true, false},     {0, "", "7", true, true, true},   {0, "_", "_", true, false, false},
      {1, "3", "7", true, false, true},    {0, "3", "x", true, true, false}, {0, "_", "7", false, true, false},
      {0, "", "", true, false, false},
  };
  for (const auto& c : cases) {
    ControlFields page = positionPage();
    CFromToControls group(page);
    group.init(TextPosition{});
    page.control(directionCombo).current = c.direction;
    page.setText(fromEdit, QString::fromUtf8(c.from));
    page.setText(toEdit, QString::fromUtf8(c.to));
    // Stands after init, so that init cannot undo it, and before update, which reads whether To is
    // enabled.
    page.setEnabled(toEdit, c.toEnabled);
    group.update();
    const auto where = testing::Message() << c.direction << " '" << c.from << "' '" << c.to << "'";
    EXPECT_EQ(page.control(leftRadio).shown, c.sides) << where;
    EXPECT_EQ(page.control(rightRadio).shown, c.sides) << where;
    EXPECT_EQ(page.control(relativeToCheck).shown, c.relativeTo) << where;
  }
}

TEST(TextPosition, TheEnableTargetFollowsItsConditionAndTheNumbers) {
  // The target is enabled if the condition is checked and From and To are not both numbers: 1 to 4
  // disables it, 1 to "_" or two empty fields leave it enabled.
  const struct {
    bool condition;
    const char* from;
    const char* to;
    bool enabled;
  } cases[] = {{true, "1", "4", false}, {true, "1", "_", true}, {false, "_", "_", false}, {true, "", "", true}};
  for (const auto& c : cases) {
    ControlFields page = positionPage();
    page.setChecked(relativeToCheck, c.condition);
    page.setText(fromEdit, QString::fromUtf8(c.from));
    page.setText(toEdit, QString::fromUtf8(c.to));
    // The check box and the At field only lend their ids here as a condition and a target; the
    // rule works on whichever controls are named.
    updatePositionFields(page, PositionFieldIds{.condition = relativeToCheck, .enableTarget = atEdit});
    EXPECT_EQ(page.control(atEdit).enabled, c.enabled) << c.condition << c.from << c.to;
  }
}

TEST(TextPosition, FromToGroupKeepsWhatWasStoredAndRefusesWhatIsNot) {
  ControlFields page = positionPage();
  CFromToControls group(page);
  // Stored position 2 goes with the typed text "3". The three flags at the end mean backwards,
  // counted from the right, and relative to the field.
  group.init(TextPosition{2, -1, QStringLiteral("3"), QStringLiteral("_-_longer-than-nine"), false, false, true});
  EXPECT_EQ(page.control(directionCombo).items, (QStringList{QStringLiteral("Backwards"), QStringLiteral("Forward")}));
  EXPECT_EQ(page.control(directionCombo).current, 0);
  EXPECT_EQ(page.text(toEdit), QStringLiteral("_-_longer")) << "nine characters at most";
  EXPECT_TRUE(page.checked(rightRadio));
  EXPECT_TRUE(page.checked(relativeToCheck));

  TextPosition stored;
  page.setText(toEdit, QStringLiteral("0"));
  try {
    group.save(stored);
    FAIL() << "0 is refused";
  } catch (const CWException& error) {
    EXPECT_EQ(error.code(), 0) << "a message box";
    EXPECT_EQ(error.message(), QStringLiteral("In field To please enter a string or a number greater than zero"));
  }
  // From was valid, but To was not: save checks its fields before it writes, so the caller's
  // position keeps its default text.
  EXPECT_EQ(stored.toText, QString()) << "a refused save stores nothing";
  page.setText(toEdit, QStringLiteral("_"));
  // The index follows the order of the combo's items: 0 is Backwards and 1 is Forward, which is
  // stored as forward.
  page.control(directionCombo).current = 1;
  group.save(stored);
  EXPECT_EQ(stored.from, 2);
  EXPECT_EQ(stored.to, -1);
  EXPECT_EQ(stored.toText, QStringLiteral("_"));
  EXPECT_TRUE(stored.forward);
  EXPECT_FALSE(stored.left);
  group.enable(false);
  EXPECT_FALSE(page.control(fromEdit).enabled);
  EXPECT_FALSE(page.control(relativeToCheck).enabled);
}

TEST(TextPosition, AtFieldTable) {
  // Left and Right are hidden only for a positive number, and so also show for the inputs that
  // save refuses. The at value is compared for accepted rows only: "12" gives 11 and text gives
  // -1.
  const struct {
    const char* typed;
    bool sides;
    bool accepted;
    int at;
  } cases[] = {{"12", false, true, 11}, {"ab", true, true, -1}, {"", true, false, 0}, {"-2", true, false, 0}};
  for (const auto& c : cases) {
    ControlFields page = positionPage();
    CAtPositionControls group(page);
    group.init(AtPosition{});
    page.setText(atEdit, QString::fromUtf8(c.typed));
    group.update();
    EXPECT_EQ(page.control(atLeftRadio).shown, c.sides) << c.typed;
    AtPosition stored;
    try {
      group.save(stored);
      // Reached only if save did not throw, so a row that should be refused fails here, and one
      // that should pass fails in the handler.
      EXPECT_TRUE(c.accepted) << c.typed;
      EXPECT_EQ(stored.at, c.at) << c.typed;
    } catch (const CWException& error) {
      EXPECT_FALSE(c.accepted) << c.typed;
      EXPECT_EQ(error.message(), QStringLiteral("At field must contain positive number or a string (minimum length 1)"));
    }
  }
}

TEST(TextPosition, EveryDialogHasTheSharedTooltips) {
  const ControlFields page = positionPage();
  // The test sets no tooltip: the texts come with the control ids, so a page that uses these ids
  // has them. From and To share one text, and the At field has none.
  EXPECT_EQ(page.getToolTipText(fromEdit),
            QStringLiteral("A number means position in string. Text means occurence of text in string."));
  EXPECT_EQ(page.getToolTipText(toEdit), page.getToolTipText(fromEdit));
  EXPECT_EQ(page.getToolTipText(directionCombo), QStringLiteral("Determines if string is reversed before ity is processed"));
  EXPECT_EQ(page.getToolTipText(leftRadio), QStringLiteral("Count from the left / the beginning of the filename"));
  EXPECT_EQ(page.getToolTipText(rightRadio), QStringLiteral("Count from the right / the end of the filename"));
  EXPECT_EQ(page.getToolTipText(atEdit), QString());
}

}  // namespace
