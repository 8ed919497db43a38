// The pictures drawn behind flow diagrams, kept in the program's "Flows"
// folder. A flow names its picture by file name (an older or imported flow
// may hold a whole path); only pictures inside the folder are read, so a
// flow file from elsewhere cannot make the program read another file. A
// picture taken in never replaces another flow's picture of the same name.
#pragma once

#include <QString>

namespace dialogs {

class BackgroundPictureFolder {
 public:
  // Larger pictures are refused, so a chosen file cannot fill the memory.
  static constexpr qint64 maxPictureBytes = 64 * 1024 * 1024;

  explicit BackgroundPictureFolder(QString flowsFolder);

  // The picture file of a flow's `background`; empty when it names none or
  // lies outside the folder (logged: it is not read).
  QString pathOf(const QString& background) const;
  // Takes a chosen picture in; its file name in the folder. One lying in
  // the folder keeps its name; another is copied under its own name, or,
  // when a different picture has that name, under the first free
  // "name_2.ext", "name_3.ext" ...; a file with the same bytes is reused.
  // Throws "Error copying image %s to %s".
  QString add(const QString& source) const;

 private:
  QString folder_;
};

}  // namespace dialogs
