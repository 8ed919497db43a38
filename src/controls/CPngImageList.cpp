#include "controls/CPngImageList.h"

#include <QImageReader>
#include <QPainter>

namespace controls {

int CPngImageList::addImage(const QImage& image) {
  if (image.isNull() || size_.isEmpty()) return -1;
  QImage drawn(size_, QImage::Format_RGB32);
  drawn.fill(Qt::white);
  QPainter painter(&drawn);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRect(QPoint(0, 0), size_), image);
  painter.end();
  images_.push_back(std::move(drawn));
  return count() - 1;
}

int CPngImageList::addFile(const QString& path) {
  QImageReader reader(path);
  // Icons only: a picture beyond this is no icon, and its decoding could take any amount of memory.
  reader.setAllocationLimit(64);
  return addImage(reader.read());
}

QImage CPngImageList::image(int index) const {
  return index >= 0 && index < count() ? images_[std::size_t(index)] : QImage();
}

}  // namespace controls
