#include "model/files/FilePath.h"

FilePath& FilePath::operator=(const QString& path) {
  const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
  // Parts cut from the path are buffers of their own, sized to fit; a path
  // without separator stays the text it is.
  if (cut == 0) {
    folder_ = QString();
    name_ = path;
  } else {
    const QString name = path.mid(cut);
    folder_ = path.left(cut);
    name_ = name;
  }
  return *this;
}

void FilePath::clear() {
  folder_ = QString();
  name_ = QString();
}

void FilePath::shareParts(QString& recentFolder, const QString& ownName) {
  if (!folder_.isEmpty()) {
    if (folder_ == recentFolder) {
      folder_ = recentFolder;
    } else {
      recentFolder = folder_;
    }
  }
  if (!name_.isEmpty() && name_ == ownName) name_ = ownName;
}
