/*
 * Resolves a flow's picture name to a path in one folder and copies new pictures into that folder.
 * Both directions refuse symbolic links as stored pictures, because a link's name lies inside the
 * folder while its content may not. Copies are compared by their bytes, so taking in the same
 * picture twice gives the same name.
 */
#include "dialogs/tools/BackgroundPictureFolder.h"

#include "app/CWException.h"
#include "app/Logs.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <optional>

namespace dialogs {

namespace {

constexpr int maxNumberedPictures = 999;

// The bytes of a picture file, none when it cannot be read or is too large.
std::optional<QByteArray> backgroundPictureBytes(const QString& path) {
  QFile file(path);
  if (file.size() > BackgroundPictureFolder::maxPictureBytes || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Reads one byte past the limit, so a file that grew after the size check is still noticed.
  QByteArray bytes = file.read(BackgroundPictureFolder::maxPictureBytes + 1);
  if (bytes.size() > BackgroundPictureFolder::maxPictureBytes) return std::nullopt;
  return bytes;
}

// Number 1 is the plain name. With 2, "a.tar.gz" becomes "a.tar_2.gz", since only the last suffix
// is split off, and "photo" becomes "photo_2".
QString numberedPictureName(const QString& name, int number) {
  if (number == 1) return name;
  const QFileInfo info(name);
  const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
  return name.left(name.size() - suffix.size()) + u'_' + QString::number(number) + suffix;
}

}  // namespace

BackgroundPictureFolder::BackgroundPictureFolder(QString flowsFolder)
    : folder_(platform::withTrailingSeparator(std::move(flowsFolder))) {}

QString BackgroundPictureFolder::pathOf(const QString& background) const {
  if (background.isEmpty() || folder_.isEmpty()) return {};
  QString path;
  if (platform::isPlainFileName(background)) {
    path = folder_ + background;
  } else {
    // A whole path is read only when it leads into the folder itself.
    const QFileInfo picture(background);
    const QString canonicalFolder = QFileInfo(folder_).canonicalFilePath();
    // A missing folder has an empty canonical path, which would equal that of a picture whose own
    // folder is missing, hence the test for empty.
    if (!canonicalFolder.isEmpty() && picture.isAbsolute() &&
        QFileInfo(picture.canonicalPath()).canonicalFilePath() == canonicalFolder) {
      path = folder_ + picture.fileName();
    }
  }
  if (path.isEmpty() || QFileInfo(path).isSymLink()) {
    writelog("Background picture %s is not in the folder %s: not read", background, folder_);
    return {};
  }
  return path;
}

QString BackgroundPictureFolder::add(const QString& source) const {
  const QFileInfo chosen(source);
  const QString name = chosen.fileName();
  // A link inside the folder does not count as stored: for a link "a.png" the bytes are copied, to
  // "a_2.png" if that is free.
  if (chosen.canonicalPath() == QFileInfo(folder_).canonicalFilePath() && !chosen.isSymLink()) return name;
  const std::optional<QByteArray> bytes = backgroundPictureBytes(source);
  if (!bytes || !platform::isPlainFileName(name)) throwW("Error copying image %s to %s", source, folder_ + name);
  QDir().mkpath(folder_);
  for (int number = 1; number <= maxNumberedPictures; ++number) {
    const QString candidate = numberedPictureName(name, number);
    const QString target = folder_ + candidate;
    const QFileInfo existing(target);
    // exists() follows links and is false for a dangling one, so the link is tested separately.
    if (existing.exists() || existing.isSymLink()) {
      if (!existing.isSymLink() && backgroundPictureBytes(target) == bytes) return candidate;
      continue;
    }
    io::AsideFile out(target, 0644);
    if (out.valid() && out.write(*bytes) && out.finish(false)) return candidate;
    // Taken meanwhile: the next name.
    if (errno != EEXIST) throwW("Error copying image %s to %s", source, target);
  }
  // Reached when all 999 names are taken by other content.
  throwW("Error copying image %s to %s", source, folder_ + name);
}

}  // namespace dialogs
