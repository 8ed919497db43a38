// A text that behaves as a web link: blue and underlined, purple once it was
// opened, a hand cursor, the link as its tooltip. A click asks its opener,
// which answers whether the link was opened (only web addresses are: the
// dialog's opener checks); an empty link tries the shown text.
#pragma once

#include <QLabel>

#include <functional>

namespace controls {

class CStaticLink final : public QLabel {
 public:
  using Opener = std::function<bool(const QString& link)>;

  explicit CStaticLink(QWidget* parent);

  void setOpener(Opener opener) { opener_ = std::move(opener); }
  void setLink(const QString& link);
  const QString& link() const { return link_; }
  void setVisited(bool visited);
  bool visited() const { return visited_; }
  // Opens the link, else the shown text; true when one was opened.
  bool navigate();

  static QColor unvisitedColor() { return QColor(0, 0, 255); }
  static QColor visitedColor() { return QColor(128, 0, 128); }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void colour();

  QString link_;
  Opener opener_;
  bool visited_ = false;
};

}  // namespace controls
