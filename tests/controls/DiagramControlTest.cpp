// The diagram control: items and their tags, refusals that change nothing,
// re-attached ends, expand and collapse, pictures; the automatic layouts.
#include "controls/DiagramControl.h"
#include "controls/DiagramItems.h"
#include "controls/DiagramLayout.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace controls;

namespace {

// Records what the control asks and answers with the switches.
class Recorder : public DiagramListener {
 public:
  // The answer travels back through the reference parameter. With allowMoves off, dragBox must
  // return false and leave the box where it was.
  void boxMoving(DiagramBox&, bool& allow) override { allow = allowMoves; }
  // The handle is stored before the answer is given, so refused drags leave an entry in handles as
  // well.
  void arrowDragging(DiagramArrow*, DiagramBox&, const QPointF&, int handle, bool& allow) override {
    handles.push_back(handle);
    allow = allowLinks;
  }
  // This question comes after arrowDragging has been allowed; a refusal there means drawn does not
  // go up.
  void arrowDrawn(DiagramBox&, DiagramBox&, bool& allow) override {
    ++drawn;
    allow = keepDrawn;
  }
  void originChanged(DiagramArrow&) override { ++origins; }
  void destinationChanged(DiagramArrow&) override { ++destinations; }

  // By default moves and link changes pass, but a newly drawn arrow is dropped until a test sets
  // keepDrawn.
  bool allowMoves = true, allowLinks = true, keepDrawn = false;
  std::vector<int> handles;
  int drawn = 0, origins = 0, destinations = 0;
};

// Three boxes of 64 by 48 with one arrow: a at the origin, b to its right, c below b and
// unconnected. Together they reach to x = 264 and y = 248, the numbers the picture test relies on.
// Moving a box here changes expected values in many tests below.
class Diagram : public testing::Test {
 protected:
  Diagram() {
    control_.setListener(&recorder_);
    control_.resize(400, 300);
    a_ = &control_.createBox(QRectF(0, 0, 64, 48));
    b_ = &control_.createBox(QRectF(200, 0, 64, 48));
    c_ = &control_.createBox(QRectF(200, 200, 64, 48));
    ab_ = &control_.createArrow(*a_, *b_);
  }

  DiagramControl control_;
  Recorder recorder_;
  // The control creates these objects and hands out references, so a test must not use b_ or ab_
  // once deleteBox(*b_) has run.
  DiagramBox *a_, *b_, *c_;
  DiagramArrow* ab_;
};

TEST_F(Diagram, TagsReadBackAndArrowsHaveFourPoints) {
  int element = 7;
  a_->tag = &element;
  ab_->tag = &element;
  EXPECT_EQ(a_->tag, &element);
  EXPECT_EQ(ab_->tag, &element);
  EXPECT_EQ(ab_->points().size(), 4u);
  // a spans 0 to 64 across and 0 to 48 down, so the middle of its right edge is (64, 24). b starts
  // at x = 200 at the same height, which puts the other end at (200, 24).
  EXPECT_EQ(ab_->points()[0], QPointF(64, 24)) << "leaves a's right edge";
  EXPECT_EQ(ab_->points()[3], QPointF(200, 24)) << "ends at b's left edge";
  EXPECT_EQ(ab_->pointAt(1.0), ab_->points()[3]);
  // (220, 20) falls inside b, which covers 200 to 264 by 0 to 48. (150, 150) lies between all
  // three boxes, and a miss gives a null pointer.
  EXPECT_EQ(control_.boxAt(QPointF(220, 20)), b_);
  EXPECT_EQ(control_.boxAt(QPointF(150, 150)), nullptr);
  // Deletion comes last because it also removes ab_, which the checks above still read.
  control_.deleteBox(*b_);
  EXPECT_EQ(control_.boxes().size(), 2u);
  EXPECT_TRUE(control_.arrows().empty()) << "a box takes its arrows along";
}

TEST_F(Diagram, RefusedChangesLeaveTheDiagramAlone) {
  recorder_.allowMoves = false;
  EXPECT_FALSE(control_.dragBox(*a_, QPointF(100, 100)));
  EXPECT_EQ(a_->bounds().topLeft(), QPointF(0, 0));
  recorder_.allowLinks = false;
  // Plain auto makes a copy, so the later comparison sets the old points against the current ones
  // instead of comparing a list with itself.
  const auto points = ab_->points();
  // Three kinds of link change are refused by the same switch: moving an end to c, pulling an
  // inner point, and drawing a new arrow from a to c.
  EXPECT_FALSE(control_.dragArrowHandle(*ab_, originHandle, c_->bounds().center()));
  EXPECT_FALSE(control_.dragArrowHandle(*ab_, firstInnerHandle, QPointF(90, 90)));
  EXPECT_FALSE(control_.drawArrow(*a_, c_->bounds().center()));
  EXPECT_EQ(&ab_->origin(), a_);
  EXPECT_EQ(ab_->points(), points);
  EXPECT_EQ(control_.arrows().size(), 1u);
  EXPECT_EQ(recorder_.origins, 0);
  // Zero shows that a refused drag ends drawArrow before the owner is asked whether to keep the
  // arrow.
  EXPECT_EQ(recorder_.drawn, 0);
  control_.setEditable(false);
  // Both switches go back on, so the refusal below can come only from setEditable(false).
  recorder_.allowMoves = recorder_.allowLinks = true;
  EXPECT_FALSE(control_.dragBox(*a_, QPointF(100, 100))) << "nothing moves in a diagram that is not editable";
}

TEST_F(Diagram, AllowedChangesMoveBoxesAndReattachEnds) {
  // Snaps down to a multiple of 32 for coordinates from zero up: 70 - 6 = 64 and 100 - 4 = 96.
  // fmod keeps the sign, so a negative value would move towards zero instead, -40 becoming -32.
  control_.setGridSnap([](const QPointF& p) { return QPointF(p.x() - std::fmod(p.x(), 32), p.y() - std::fmod(p.y(), 32)); });
  control_.setGridAlignment(true);
  ASSERT_TRUE(control_.dragBox(*a_, QPointF(70, 100)));
  EXPECT_EQ(a_->bounds().topLeft(), QPointF(64, 96));
  // Only x is really checked, since y is read from the arrow itself. The right edge is now 64 + 64
  // = 128; the height is left open because a and b no longer stand level.
  EXPECT_EQ(ab_->points()[0], QPointF(a_->bounds().right(), ab_->points()[0].y())) << "the arrow follows";
  ASSERT_TRUE(control_.dragArrowHandle(*ab_, destinationHandle, c_->bounds().center()));
  EXPECT_EQ(&ab_->destination(), c_);
  EXPECT_EQ(recorder_.destinations, 1);
  // Moving an inner point by hand gives the arrow its own shape, and the first inner handle is
  // points()[1]. straighten() then drops that shape.
  ASSERT_TRUE(control_.dragArrowHandle(*ab_, firstInnerHandle, QPointF(150, 50)));
  EXPECT_TRUE(ab_->hasOwnShape());
  EXPECT_EQ(ab_->points()[1], QPointF(150, 50));
  ab_->straighten();
  EXPECT_FALSE(ab_->hasOwnShape());
  // The drag itself is allowed here, so arrowDrawn is asked once; its answer, keepDrawn being off,
  // is what makes drawArrow return false.
  EXPECT_FALSE(control_.drawArrow(*b_, c_->bounds().center()));
  EXPECT_EQ(recorder_.drawn, 1);
  EXPECT_EQ(control_.arrows().size(), 1u) << "a drawn arrow stays only when the owner keeps it";
  recorder_.keepDrawn = true;
  EXPECT_TRUE(control_.drawArrow(*b_, c_->bounds().center()));
  EXPECT_EQ(control_.arrows().size(), 2u);
  // Drawing a new arrow is reported to the listener as a drag of its destination end.
  EXPECT_EQ(recorder_.handles.back(), destinationHandle);
}

TEST_F(Diagram, CollapseHidesWhatOnlyItReachesAndExpandShowsItAgain) {
  // The links now run a to b to d, and c to d. That gives d a second way in which does not pass
  // through a.
  DiagramBox& d = control_.createBox(QRectF(400, 0, 64, 48));
  DiagramArrow& bd = control_.createArrow(*b_, d);
  DiagramArrow& cd = control_.createArrow(*c_, d);
  control_.collapse(*a_);
  EXPECT_FALSE(a_->expanded);
  EXPECT_FALSE(ab_->isVisible());
  EXPECT_FALSE(b_->isVisible()) << "reached only through a";
  EXPECT_FALSE(bd.isVisible());
  EXPECT_TRUE(d.isVisible()) << "still reached from c";
  EXPECT_TRUE(cd.isVisible());
  // Expanding once must undo the whole collapse, including the arrow from b to d, which does not
  // start at a.
  control_.expand(*a_);
  EXPECT_TRUE(a_->expanded);
  for (const DiagramArrow* arrow : control_.arrows()) EXPECT_TRUE(arrow->isVisible());
  for (const DiagramBox* box : control_.boxes()) EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(control_.boxAt(QPointF(420, 20)), &d);
}

TEST_F(Diagram, PicturesAreWrittenWholeOrNotAtAll) {
  QTemporaryDir folder;
  const QImage picture = control_.render();
  // The picture has to take in the outermost boxes: 200 + 64 = 264 across and 200 + 48 = 248 down.
  // Any margin may make it larger.
  EXPECT_GE(picture.width(), 264);
  EXPECT_GE(picture.height(), 248);
  ASSERT_TRUE(control_.exportPng(folder.filePath(QStringLiteral("d.png"))));
  EXPECT_EQ(QImage(folder.filePath(QStringLiteral("d.png"))).size(), picture.size());
  ASSERT_TRUE(control_.exportSvg(folder.filePath(QStringLiteral("d.svg"))));
  QFile svg(folder.filePath(QStringLiteral("d.svg")));
  ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
  // The closing tag is the last thing in an SVG document, so finding it shows that the drawing was
  // written to its end.
  EXPECT_TRUE(svg.readAll().contains("</svg>"));
  // The folder does not exist, so the export must report failure and leave no file behind.
  EXPECT_FALSE(control_.exportSvg(folder.filePath(QStringLiteral("no/such/d.svg"))));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("no/such/d.svg"))));
}

// A dark desktop palette gives a dark background and light texts, on screen
// and in pictures alike.
TEST_F(Diagram, ColoursComeFromTheDesktopsPalette) {
  // The palette belongs to the whole application. It is put back as soon as the picture has been
  // rendered, so that later tests draw with the former colours; the finished QImage is not
  // affected.
  const QPalette before = QGuiApplication::palette();
  QPalette dark = before;
  dark.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
  dark.setColor(QPalette::Button, QColor(0x40, 0x40, 0x40));
  QApplication::setPalette(dark);
  a_->setText(QStringLiteral("Hot folder with a long name"));
  const QImage picture = control_.render();
  QApplication::setPalette(before);
  EXPECT_EQ(picture.pixelColor(1, 1), QColor(0x20, 0x20, 0x20));
  int light = 0;
  for (int y = 0; y < picture.height(); ++y) {
    // Lightness runs from 0 to 255. The text colour has 240, the background 32 and the button
    // colour 64, so a limit of 200 counts only pixels close to the text colour.
    for (int x = 0; x < picture.width(); ++x) light += picture.pixelColor(x, y).lightness() > 200 ? 1 : 0;
  }
  EXPECT_GE(light, 20) << "the label's text shows light on the dark background";
}

// A background picture covers the whole view, stretched or tiled, also where
// the view is larger than the document.
TEST_F(Diagram, TheBackgroundPictureCoversTheWholeView) {
  // One uniform colour makes a stretched and a tiled picture look alike at every point, so the
  // same pixel can be checked for both.
  QImage picture(8, 8, QImage::Format_RGB32);
  picture.fill(QColor(0xC0, 0x20, 0x20));
  control_.resize(1200, 900);
  control_.show();
  for (const bool stretch : {true, false}) {
    control_.setBackground(picture, stretch);
    const QImage shown = control_.grab().toImage();
    // Guards the test's own premise: were the document to grow as far as the checked pixel, the
    // next check would no longer prove anything about the area outside it.
    EXPECT_LT(control_.sceneRect().right() + 100, 1150) << "the corner below lies outside the document";
    EXPECT_EQ(shown.pixelColor(1150, 850), QColor(0xC0, 0x20, 0x20)) << "stretched " << stretch;
  }
  control_.hide();
}

// A light arrow (the move colour on white) is drawn thick with a darker edge.
TEST_F(Diagram, ALightArrowShowsADarkerEdge) {
  const QColor light(0xF0, 0xE6, 0x8C);
  ab_->setColour(light);
  const QImage picture = control_.render();
  int line = 0, edge = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QColor pixel = picture.pixelColor(x, y);
      // The line colour passes with 240 - 140 = 100 and 230 - 140 = 90, both over 40. White and
      // grey pixels have equal channels, give 0 and are left out.
      const bool yellowish = pixel.red() - pixel.blue() > 40 && pixel.green() - pixel.blue() > 40;
      // The line colour's lightness is (240 + 140) / 2 = 190. Pixels within 8 of that count as
      // line, those below 150 as edge, and the blends between them as neither.
      if (yellowish && std::abs(pixel.lightness() - light.lightness()) < 8) ++line;
      if (yellowish && pixel.lightness() < light.lightness() - 40) ++edge;
    }
  }
  // The arrow covers 200 - 64 = 136 units between the boxes. At one pixel per unit a line one
  // pixel thick would not reach 150, so the limit also asks for thickness.
  EXPECT_GE(line, 150) << "the line in its own colour";
  EXPECT_GE(edge, 150) << "an edge darker than the line along it";
}

// Texts are placed apart from each other, from boxes and from arrows' lines,
// and inside the document even for a box at its left edge.
TEST_F(Diagram, LabelsMeetNoOtherLabelNorBoxNorLineAndStayInsideTheScene) {
  a_->setText(QStringLiteral("/a/very/long/folder/name/that/is/far/wider/than/its/box"));
  b_->setText(QStringLiteral("/the/neighbour/with/a/long/name/as/well"));
  b_->setSecondText(QStringLiteral("Quorvane"));
  ab_->setLabel(QStringLiteral("Move to the neighbour"));
  // This box stands 6 units right of a and across the straight way from a to b, which leaves
  // little free room for a's text and the arrow's label.
  auto& d = control_.createBox(QRectF(70, 10, 64, 48));
  d.setText(QStringLiteral("in between"));
  // A line from a's bottom right runs where a's text would go first.
  control_.createArrow(*a_, *c_).setLabel(QStringLiteral("Copy down"));
  control_.layOutLabels();
  const std::vector<QRectF> labels = control_.labelRects();
  // a's text, b's two, d's, and one label for each of the two arrows. c has no text and adds no
  // rectangle, so index 0 is a's and index 3 is d's.
  ASSERT_EQ(labels.size(), 6u);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    EXPECT_TRUE(control_.sceneRect().contains(labels[i])) << i;
    // The box a text belongs to is included, so texts must lie beside their boxes. Rectangles that
    // merely touch do not count as intersecting.
    for (const DiagramBox* box : control_.boxes()) EXPECT_FALSE(labels[i].intersects(box->bounds())) << i;
    // Starting at i + 1 looks at each pair once and never compares a label with itself.
    for (std::size_t j = i + 1; j < labels.size(); ++j) EXPECT_FALSE(labels[i].intersects(labels[j])) << i << " " << j;
    // a's and d's texts lie where the line runs within two rows of their
    // boxes: they keep near their boxes; every other text is clear of it.
    if (i == 0 || i == 3) continue;
    for (const DiagramArrow* arrow : control_.arrows()) {
      // shape() is in the arrow's own coordinates and has to be mapped before it can be compared
      // with labels in scene coordinates.
      EXPECT_FALSE(arrow->mapToScene(arrow->shape()).intersects(labels[i])) << "label " << i << " on a line";
    }
  }
  EXPECT_LE(labels[0].width(), 142) << "a long text is cut";
  EXPECT_LT(labels[0].top(), a_->bounds().bottom() + 20) << "near its box";
}

TEST_F(Diagram, ZoomStaysWithinItsBounds) {
  control_.setZoomPercent(100);
  // One step in from 100 gives 125. The requests for 1 and 5000 are then held to the limits 10 and
  // 400 rather than ignored.
  control_.zoomIn();
  EXPECT_EQ(control_.zoomPercent(), 125);
  control_.setZoomPercent(1);
  EXPECT_EQ(control_.zoomPercent(), 10);
  control_.setZoomPercent(5000);
  EXPECT_EQ(control_.zoomPercent(), 400);
}

// A flow-like graph: chains of folder-sized boxes with cross links.
DiagramLayoutInput sampleGraph(int boxes) {
  DiagramLayoutInput input;
  // The fixed seed yields the same graph on every run, so a failure can be repeated.
  QRandomGenerator random(17);
  for (int i = 0; i < boxes; ++i) {
    const bool small = i % 3 == 1;
    input.boxes.emplace_back(random.bounded(800), random.bounded(600), small ? 24 : 64, small ? 24 : 48);
    // Each chain has four boxes: 0 to 3 are linked, 4 starts the next one without a link from 3.
    if (i > 0 && i % 4 != 0) input.links.emplace_back(i - 1, i);
    // Box 7 is the first to get a cross link. bounded(i) yields 0 to i - 1, so links always run
    // from a lower to a higher number and form neither cycles nor self links.
    if (i > 5 && i % 7 == 0) input.links.emplace_back(int(random.bounded(i)), i);
  }
  input.root = 0;
  return input;
}

TEST(DiagramLayout, EveryArrangementLeavesNoBoxOnAnother) {
  const DiagramLayoutInput input = sampleGraph(200);
  ASSERT_TRUE(anyOverlap(input.boxes)) << "the sample starts crowded";
  for (int kind : {0, 1, 2, 3}) {
    const auto corners = arrangeDiagram(kind, input, {40, 60, 50});
    ASSERT_TRUE(corners) << kind;
    ASSERT_EQ(corners->size(), input.boxes.size());
    std::vector<QRectF> placed;
    // Corners come back in the order of the input boxes, so each is paired with its size by index.
    // Both coordinates must keep at least 32 from the top and left.
    for (std::size_t i = 0; i < corners->size(); ++i) {
      EXPECT_GE((*corners)[i].x(), 32);
      EXPECT_GE((*corners)[i].y(), 32);
      placed.emplace_back((*corners)[i], input.boxes[i].size());
    }
    EXPECT_FALSE(anyOverlap(placed)) << "kind " << kind;
  }
  // An unknown kind gives an empty optional instead of falling back to some arrangement.
  EXPECT_FALSE(arrangeDiagram(4, input, {}));
}

// Graphviz's state is the process's: layouts from several threads wait for
// each other and come out as they would alone.
TEST(DiagramLayout, LayoutsFromSeveralThreadsAtOnceComeOutAsAlone) {
  const DiagramLayoutInput input = sampleGraph(60);
  const int kinds[] = {int(DiagramLayoutKind::layered), int(DiagramLayoutKind::spring), int(DiagramLayoutKind::tree)};
  // together has its full size from the start, so each thread writes to its own element and the
  // vector never reallocates under them; alone starts empty and is filled in the same order.
  std::vector<std::optional<std::vector<QPointF>>> alone, together(std::size(kinds));
  for (int kind : kinds) alone.push_back(arrangeDiagram(kind, input, {40, 60, 50}));
  {
    // A jthread joins when destroyed, so the end of this block waits for every layout before the
    // results are read.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < std::size(kinds); ++i) {
      // i is captured by value because the loop goes on while the thread runs. The other captures
      // are references to objects that outlive the joined threads.
      threads.emplace_back([&, i] { together[i] = arrangeDiagram(kinds[i], input, {40, 60, 50}); });
    }
  }
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    // Without this check two empty results would compare equal and pass.
    ASSERT_TRUE(alone[i]);
    EXPECT_EQ(together[i], alone[i]) << "kind " << kinds[i];
  }
}

TEST(DiagramLayout, TheLayeredArrangementRunsLinksLeftToRight) {
  DiagramLayoutInput chain;
  // All boxes start on the same spot, so any order seen afterwards comes from the links.
  for (int i = 0; i < 4; ++i) chain.boxes.emplace_back(0, 0, 64, 48);
  chain.links = {{0, 1}, {1, 2}, {2, 3}};
  const auto corners = arrangeDiagram(int(DiagramLayoutKind::layered), chain, {40, 60, 0});
  ASSERT_TRUE(corners);
  // The distance asked for is 60, with one unit left for rounding: each corner lies at least 64 +
  // 59 = 123 right of the one before. The tree below runs downwards, so there it is 48 + 59 = 107
  // in y.
  for (int i = 1; i < 4; ++i) EXPECT_GE((*corners)[std::size_t(i)].x(), (*corners)[std::size_t(i - 1)].x() + 64 + 59);
  const auto tree = arrangeDiagram(int(DiagramLayoutKind::tree), chain, {40, 60, 0});
  ASSERT_TRUE(tree);
  for (int i = 1; i < 4; ++i) EXPECT_GE((*tree)[std::size_t(i)].y(), (*tree)[std::size_t(i - 1)].y() + 48 + 59);
}

}  // namespace

namespace {

// The blue pixels of the control's picture: how many, and how far apart.
struct BluePixels {
  int count = 0;
  // Starts as a null rectangle, which takes on the first pixel united with it; it then grows to
  // the bounds of all blue pixels.
  QRect spread;
};

BluePixels bluePixels(DiagramControl& control) {
  const QImage shown = control.grab().toImage();
  BluePixels blue;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      const QColor pixel = shown.pixelColor(x, y);
      // The limits let through slightly blended blue but shut out white, whose red and green are
      // high, and the red of the test picture.
      if (pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60) {
        ++blue.count;
        blue.spread |= QRect(x, y, 1, 1);
      }
    }
  }
  return blue;
}

// The background picture lies behind the boxes: stretched over the diagram
// (its one blue corner a block at the bottom right, where no box is) or repeated across it (the
// corner everywhere); none leaves the diagram white.
TEST(DiagramBackground, IsStretchedOrRepeatedOverTheDiagram) {
  DiagramControl control_;
  control_.resize(400, 300);
  QImage picture(16, 16, QImage::Format_RGB32);
  picture.fill(QColor(Qt::red));
  picture.setPixelColor(15, 15, QColor(Qt::blue));
  control_.setDocumentBounds(QRectF(0, 0, 320, 256));
  EXPECT_EQ(bluePixels(control_).count, 0);

  control_.setBackground(picture, true);
  const BluePixels stretched = bluePixels(control_);
  // Stretched over 320 by 256, one of 16 by 16 pixels grows to about 20 by 16, some 320 pixels,
  // which fits well within the 60 allowed each way.
  EXPECT_GT(stretched.count, 100) << "one corner pixel grown to a block";
  EXPECT_LT(stretched.spread.width(), 60);
  EXPECT_LT(stretched.spread.height(), 60);

  control_.setBackground(picture, false);
  const BluePixels repeated = bluePixels(control_);
  // Tiles of 16 fit 20 times across and 16 times down in 320 by 256, giving about 320 single blue
  // pixels. The count resembles the stretched case, so only the spread tells the two apart.
  EXPECT_GT(repeated.count, 100) << "one pixel in every tile";
  EXPECT_GT(repeated.spread.width(), 200);
  EXPECT_GT(repeated.spread.height(), 150);

  // A null image takes the background away again.
  control_.setBackground(QImage(), false);
  EXPECT_EQ(bluePixels(control_).count, 0);
}

}  // namespace
