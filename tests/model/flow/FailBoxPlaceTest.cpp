// A fail folder made for a template gets a box in free space of the flow's
// diagram: no two boxes (with the names under folder boxes) meet, and no fail
// arrow runs through a folder's box, in the layouts templates usually take.
#include "model/SampleFlow.h"

#include "model/flow/FolderRoles.h"

#include <QLineF>
#include <QRectF>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The diagram's sizes: a folder's picture 64 x 48 with a name up to 140
// wide under it, a template's picture 24 x 24.
std::vector<QRectF> drawnRooms(const FolderNode& folder) {
  // flowx and flowy are the top left corner. A folder at 100,100 gets the picture from 100,100 to
  // 164,148, and the name below it, centred on x 132, from 62,148 to 202,162. The name is thus
  // wider than the picture on both sides.
  const QRectF picture(folder.flowx, folder.flowy, 64, 48);
  return {picture, QRectF(picture.center().x() - 70, picture.bottom(), 140, 14)};
}

QRectF drawnRoom(const templateType& node) { return QRectF(node.flowx, node.flowy, 24, 24); }

bool crosses(const QLineF& line, const QRectF& box) {
  // Needed for a line that lies wholly inside the box and cuts no side.
  if (box.contains(line.p1()) || box.contains(line.p2())) return true;
  for (const QLineF& side : {QLineF(box.topLeft(), box.topRight()), QLineF(box.topRight(), box.bottomRight()),
                             QLineF(box.bottomRight(), box.bottomLeft()), QLineF(box.bottomLeft(), box.topLeft())}) {
    // BoundedIntersection means the two pieces really meet; lines that would meet only when
    // extended do not count.
    if (line.intersects(side, nullptr) == QLineF::BoundedIntersection) return true;
  }
  return false;
}

struct Layout {
  const char* name;
  QPoint first, second;          // the templates' corners
  std::vector<QPoint> hotFolders;  // more folder boxes of the flow
};

// The hot folder In stands at 100,100, Out at 500,100.
const Layout layouts[] = {
    {"side by side", {200, 112}, {300, 112}, {}},
    {"side by side, close", {200, 112}, {240, 112}, {}},
    {"a folder below the first", {200, 112}, {300, 112}, {{200, 208}}},
    {"folders below both", {200, 112}, {300, 112}, {{180, 208}, {330, 230}, {200, 300}}},
    {"one above the other", {200, 112}, {200, 182}, {}},
    {"fanned out", {200, 112}, {170, 182}, {{260, 260}}},
};

class FailBoxPlace : public testing::TestWithParam<Layout> {};

TEST_P(FailBoxPlace, FailFolderBoxesStandInFreeSpaceAndTheirArrowsMissTheFolders) {
  const Layout& layout = GetParam();
  SampleFlow f;
  FlowGroup& flow = f.flow(QStringLiteral("Print"));
  FolderNode& in = f.folder(QStringLiteral("/in/"));
  FolderNode& out = f.folder(QStringLiteral("/out/"));
  addFlowNode(flow, in);
  addFlowNode(flow, out);
  // Positions are set before the fail boxes are asked for, because free space is judged by them.
  in.flowx = 100, in.flowy = 100, out.flowx = 500, out.flowy = 100;
  int made = 0;
  for (const QPoint& corner : layout.hotFolders) {
    FolderNode& other = f.folder(QStringLiteral("/hot%1/").arg(++made));
    addFlowNode(flow, other);
    other.flowx = corner.x(), other.flowy = corner.y();
  }
  templateType& first = f.templateNode(in, f.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")), QStringLiteral("/fail/pdf/"));
  templateType& second = f.templateNode(in, f.definition(QStringLiteral("EPS"), QStringLiteral("*.EPS")), QStringLiteral("/fail/eps/"));
  first.flowx = layout.first.x(), first.flowy = layout.first.y();
  second.flowx = layout.second.x(), second.flowy = layout.second.y();
  f.action(first, actionMoveCopyFolder, false, &out);
  f.action(second, actionMoveCopyFolder, false, &out);

  // The order matters: the first fail box already stands when the second is placed, so the second
  // has to avoid it too.
  FolderNode* firstFail = addFailFolderNode(f.model, first);
  FolderNode* secondFail = addFailFolderNode(f.model, second);
  ASSERT_TRUE(firstFail && secondFail && firstFail != secondFail);
  // 24 is the height of a template's picture, so the box must start strictly below its lower edge.
  EXPECT_GT(firstFail->flowy, first.flowy + 24) << "below its template";
  EXPECT_GT(secondFail->flowy, second.flowy + 24) << "below its template";

  // The name tells whose rectangle it is. A folder adds two rectangles under one path, its picture
  // and its label.
  std::vector<std::pair<QString, QRectF>> rooms;
  for (const auto& folder : f.model.folders()) {
    // Placeholders are left out of the comparison and of the arrow test below.
    if (f.model.isPlaceholder(*folder)) continue;
    for (const QRectF& room : drawnRooms(*folder)) rooms.emplace_back(folder->path(), room);
  }
  rooms.emplace_back(QStringLiteral("PDF"), drawnRoom(first));
  rooms.emplace_back(QStringLiteral("EPS"), drawnRoom(second));
  for (std::size_t a = 0; a < rooms.size(); ++a) {
    for (std::size_t b = a + 1; b < rooms.size(); ++b) {
      // Picture and label of one folder belong together and are not compared.
      if (rooms[a].first == rooms[b].first) continue;
      EXPECT_FALSE(rooms[a].second.intersects(rooms[b].second))
          << rooms[a].first.toStdString() << " meets " << rooms[b].first.toStdString();
    }
  }
  for (const auto& [fileTemplate, fail] : {std::pair{&first, firstFail}, std::pair{&second, secondFail}}) {
    // Runs from centre to centre. front() is the folder's picture, so an arrow may pass over a
    // label but not over a picture. For a template at 200,112 it starts at 212,124.
    const QLineF arrow(drawnRoom(*fileTemplate).center(), drawnRooms(*fail).front().center());
    for (const auto& folder : f.model.folders()) {
      // The arrow ends inside its own fail folder, which would always count as crossed.
      if (folder.get() == fail || f.model.isPlaceholder(*folder)) continue;
      EXPECT_FALSE(crosses(arrow, drawnRooms(*folder).front()))
          << "the fail arrow to " << fail->path().toStdString() << " crosses " << folder->path().toStdString();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FailBoxPlace, testing::ValuesIn(layouts),
                         [](const testing::TestParamInfo<Layout>& shown) {
                           std::string name = shown.param.name;
                           // gtest accepts just letters, digits and underscores, so "side by side,
                           // close" becomes "side_by_side__close". The cast is needed because
                           // isalnum is undefined for negative char values.
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
