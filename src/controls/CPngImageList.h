// A list of pictures of one size: every picture added is drawn scaled to
// that size onto white, so soft alpha edges blend towards white as they do
// on the white lists and menus that show them.
#pragma once

#include <QImage>
#include <QSize>

#include <vector>

namespace controls {

class CPngImageList {
 public:
  CPngImageList(int width, int height) : size_(width, height) {}

  const QSize& imageSize() const { return size_; }
  // The new index, or -1 for a null image or an unreadable file.
  int addImage(const QImage& image);
  int addFile(const QString& path);
  int count() const { return int(images_.size()); }
  // A null image outside the list.
  QImage image(int index) const;

 private:
  QSize size_;
  std::vector<QImage> images_;
};

}  // namespace controls
