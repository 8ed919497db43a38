// The one way a dialog shows a chosen folder or file: the path in a field's
// frame, read-only, losing its middle when it is longer than the field (the
// whole path is its tooltip), greyed text in the field while nothing is
// chosen. The Browse button that chooses it stands after it (PanelLayout).
#pragma once

#include <QLabel>
#include <QString>

namespace dialogs {

class PathField final : public QLabel {
 public:
  explicit PathField(QWidget* parent);

  // `path` empty: `placeholder` shows greyed.
  void setPath(const QString& path, const QString& placeholder);
  const QString& path() const { return path_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void showElided();

  QString path_;
  QString placeholder_;
};

}  // namespace dialogs
