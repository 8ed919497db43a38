// A list that shows status codes in their own colours: each item has a
// background and a text colour (the model's Windows colour values,
// 0x00BBGGRR). The selected item is framed in the inverse of its
// background, so white text on a dark ground gets a light frame.
#pragma once

#include <QListWidget>

namespace controls {

// 0x00BBGGRR as the settings store colours.
QColor colorOfRef(int colorRef);
// Each of red, green and blue replaced by 255 minus its value.
QColor inverseColor(const QColor& color);

class CColorListBox final : public QListWidget {
 public:
  explicit CColorListBox(QWidget* parent);
  // The item's index.
  int addItem(const QString& name, int background, int textColor);
};

}  // namespace controls
