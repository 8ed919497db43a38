// The stand-in's actions file: each step kind, and the lines it refuses
// with the reason.
#include "standins/PhotoshopActions.h"

#include <gtest/gtest.h>

namespace {

using platform::standin::PhotoshopActionSet;
using Kind = platform::standin::PhotoshopStep::Kind;

// Feeds text to PhotoshopActionSet::parse and compares the actions and problems it returns. A
// well-formed line gives a name and steps separated by semicolons, and a refused line gives a
// problem that starts with its line number. The last test goes one past each limit, for bytes,
// actions and steps, and expects exactly one problem each time.
TEST(PhotoshopActions, ActionsKeepTheirStepsAndOrder) {
  // The spacing differs on purpose: blanks around names, steps and separators are dropped, and the
  // semicolon after cmyk adds no empty step. The comment line and the blank line count neither as
  // actions nor as problems.
  const PhotoshopActionSet set = PhotoshopActionSet::parse(
      "# stand-in actions\n"
      "Web small = resize 50%; sharpen 0x1.5\n"
      "\n"
      "  Print = cmyk ;\n"
      "Grey=grayscale;resize 640x480\n"
      "Broken = fail The command \"Unsharp Mask\" is not currently available.\n");
  ASSERT_EQ(set.actions.size(), 4u) << set.problems.join(u'|').toStdString();
  EXPECT_TRUE(set.problems.isEmpty());
  EXPECT_EQ(set.actions[0].name, QStringLiteral("Web small"));
  ASSERT_EQ(set.actions[0].steps.size(), 2u);
  EXPECT_EQ(set.actions[0].steps[0].kind, Kind::resize);
  EXPECT_EQ(set.actions[0].steps[0].argument, QStringLiteral("50%"));
  EXPECT_EQ(set.actions[0].steps[1].kind, Kind::sharpen);
  EXPECT_DOUBLE_EQ(set.actions[0].steps[1].sigma, 1.5);
  EXPECT_EQ(set.actions[1].steps.at(0).kind, Kind::cmyk);
  EXPECT_EQ(set.actions[2].steps.at(1).argument, QStringLiteral("640x480"));
  EXPECT_EQ(set.actions[3].steps.at(0).argument, QStringLiteral("The command \"Unsharp Mask\" is not currently available."));
  // find returns a pointer into the set's own actions, so it is valid only as long as the set.
  // Names match by exact case, so "print" finds nothing.
  EXPECT_EQ(set.find(QStringLiteral("Print")), &set.actions[1]);
  EXPECT_EQ(set.find(QStringLiteral("print")), nullptr);
}

TEST(PhotoshopActions, BadLinesAreLeftOutWithTheirReason) {
  struct Case {
    const char* line;
    const char* problem;
  };
  // Zero counts as out of range for a resize width and for the sigma: 0x10 and 1x0 have the right
  // shape and are still refused.
  const Case cases[] = {
      {"no equals sign", "line 1: no \"=\""},
      {" = cmyk", "line 1: the name must have 1 to 255 characters"},
      {"A = resize 50%!", "line 1: resize needs WIDTHxHEIGHT, WIDTH, xHEIGHT or PERCENT%"},
      {"A = resize 0x10", "line 1: resize needs WIDTHxHEIGHT, WIDTH, xHEIGHT or PERCENT%"},
      {"A = resize @100", "line 1: resize needs WIDTHxHEIGHT, WIDTH, xHEIGHT or PERCENT%"},
      {"A = sharpen 3", "line 1: sharpen needs RADIUSxSIGMA (0-100, sigma above 0)"},
      {"A = sharpen 1x0", "line 1: sharpen needs RADIUSxSIGMA (0-100, sigma above 0)"},
      {"A = cmyk now", "line 1: cmyk takes no argument"},
      {"A = fail", "line 1: fail needs a text"},
      {"A = blur 3", "line 1: unknown step \"blur\""},
      {"A = cmyk\nA = grayscale", "line 2: the action \"A\" is named before"},
  };
  for (const Case& c : cases) {
    const PhotoshopActionSet set = PhotoshopActionSet::parse(c.line);
    // Comparing the whole list also proves that a bad line is reported once, not once per failed
    // check.
    EXPECT_EQ(set.problems, QStringList{QLatin1String(c.problem)}) << c.line;
  }
}

TEST(PhotoshopActions, LimitsBoundTheFile) {
  // A file of nothing but # would parse as one comment, so the single problem can only come from
  // the size.
  EXPECT_EQ(PhotoshopActionSet::parse(QByteArray(PhotoshopActionSet::maxFileBytes + 1, '#')).problems.size(), 1);
  QByteArray many;
  // The loop includes maxActions itself and so writes 1001 lines, A0 to A1000. The names differ,
  // which keeps the duplicate-name check from firing before the limit does.
  for (std::size_t i = 0; i <= PhotoshopActionSet::maxActions; ++i) many += "A" + QByteArray::number(qulonglong(i)) + " = cmyk\n";
  const PhotoshopActionSet set = PhotoshopActionSet::parse(many);
  EXPECT_EQ(set.actions.size(), PhotoshopActionSet::maxActions);
  EXPECT_EQ(set.problems, QStringList{QStringLiteral("line 1001: more than 1000 actions")});
  QByteArray steps = "Long =";
  // This writes 51 steps, one more than the 50 allowed.
  for (std::size_t i = 0; i <= PhotoshopActionSet::maxSteps; ++i) steps += " cmyk;";
  EXPECT_EQ(PhotoshopActionSet::parse(steps).problems, QStringList{QStringLiteral("line 1: more than 50 steps")});
}

}  // namespace
