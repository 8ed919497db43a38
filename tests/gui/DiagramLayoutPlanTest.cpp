// The automatic layout's plan without a window: which boxes move as one unit,
// where templates go beside their folder, which arrows link the units, and
// where every box ends once the units are placed.
#include "gui/flowview/DiagramLayoutPlan.h"

#include <gtest/gtest.h>

namespace {

using gui::LayoutArrow;
using gui::LayoutBox;

// F with three templates (two put on one place by the rule, one on the
// folder), G with one to its left, a hidden folder H with one, and a
// template without a folder.
const std::vector<LayoutBox> boxes{
    {QRectF(100, 100, 64, 48), true, false, -1},  // 0 F
    {QRectF(300, 110, 24, 24), true, true, 0},    // 1 beside F, right
    {QRectF(250, 105, 24, 24), true, true, 0},    // 2 the same place: below 1
    {QRectF(500, 300, 64, 48), true, false, -1},  // 3 G
    {QRectF(0, 0, 64, 48), false, false, -1},     // 4 H, hidden
    {QRectF(10, 60, 24, 24), true, true, 4},      // 5 its folder not laid out: a unit of its own
    {QRectF(700, 60, 24, 24), true, true, -1},    // 6 no folder: a unit of its own
    {QRectF(120, 100, 24, 24), true, true, 0},    // 7 on F: below it
    {QRectF(400, 300, 24, 24), true, true, 3},    // 8 left of G
    {QRectF(900, 900, 24, 24), false, true, 0},   // 9 hidden: stays
};

TEST(DiagramLayoutPlan, FoldersMoveWithTheirTemplatesBesideThemAndNoTwoOnOnePlace) {
  const std::vector<LayoutArrow> arrows{
      {0, 3, true},   // F to G
      {1, 3, true},   // a template of F to G: the same units again
      {0, 1, true},   // within F's unit
      {3, 4, true},   // to the hidden folder
      {0, 3, false},  // hidden
      {5, 3, true},   // the lone template to G
  };
  const gui::LayoutUnits plan = gui::layoutUnits(boxes, arrows, 1);
  ASSERT_EQ(plan.units.size(), 4u);
  EXPECT_EQ(plan.units[0].box, 0);
  EXPECT_EQ(plan.units[0].templates, (std::vector<int>{1, 2, 7}));
  EXPECT_EQ(plan.units[0].templateOffsets, (std::vector<QPoint>{{94, 12}, {94, 42}, {20, 60}}));
  EXPECT_EQ(plan.units[0].extent, QRectF(100, 100, 118, 84));
  EXPECT_EQ(plan.units[1].box, 3);
  EXPECT_EQ(plan.units[1].templateOffsets, (std::vector<QPoint>{{-30, 12}}));
  EXPECT_EQ(plan.units[1].extent, QRectF(470, 300, 94, 48));
  EXPECT_EQ(plan.units[2].box, 5);
  EXPECT_EQ(plan.units[3].box, 6);
  EXPECT_EQ(plan.input.boxes, (std::vector<QRectF>{plan.units[0].extent, plan.units[1].extent, boxes[5].bounds,
                                                    boxes[6].bounds}));
  EXPECT_EQ(plan.input.links, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}, {2, 1}}));
  EXPECT_EQ(plan.input.root, 0) << "a template's folder's unit";

  struct Root {
    int box;
    int unit;
  };
  for (const Root r : {Root{-1, -1}, Root{3, 1}, Root{8, 1}, Root{4, -1}, Root{9, -1}, Root{6, 3}}) {
    EXPECT_EQ(gui::layoutUnits(boxes, arrows, r.box).input.root, r.unit) << r.box;
  }
}

TEST(DiagramLayoutPlan, EveryBoxOfAUnitMovesByItsUnitsShiftAndTheRestStays) {
  const gui::LayoutUnits plan = gui::layoutUnits(boxes, {}, -1);
  const auto moved = gui::laidOutCorners(plan, boxes, {{32, 32}, {300, 32}, {400, 32}, {500, 32}});
  const std::vector<std::optional<QPointF>> expected{
      QPointF(32, 32),  QPointF(126, 44), QPointF(126, 74), QPointF(330, 32), std::nullopt,
      QPointF(400, 32), QPointF(500, 32), QPointF(52, 92),  QPointF(300, 44), std::nullopt,
  };
  EXPECT_EQ(moved, expected);
}

}  // namespace
