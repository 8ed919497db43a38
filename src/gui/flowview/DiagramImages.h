// The diagram's picture table: 52 pictures addressed by index wherever a
// flow element or a file shows one (0 to 7 folder pictures at 48 x 48, 8 to
// 26 badges and 27 to 51 file types at 24 x 24). Settings store icons as
// table positions. The pictures are drawn by the program when the table is
// made (there are no picture resources to load). GUI thread only.
#pragma once

#include <QImage>

#include <array>

namespace gui {

class DiagramImages {
 public:
  static constexpr int count = 52;
  // Roles of the folder pictures and badges the flow view uses.
  static constexpr int localFolder = 0, networkFolder = 1, ftpFolder = 2, linkedFolder = 3, quorvaneBox = 5,
                       alertMark = 6, recursiveFolder = 7;

  DiagramImages();
  // An empty picture for an index outside the table.
  const QImage& image(int index) const;

 private:
  std::array<QImage, count> images_;
  QImage none_;
};

}  // namespace gui
