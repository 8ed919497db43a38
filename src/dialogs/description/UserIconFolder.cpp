#include "dialogs/description/UserIconFolder.h"

#include "app/CWException.h"
#include "io/AsideFile.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace dialogs {

namespace {

// A picture larger than this is no icon.
constexpr qint64 maxIconBytes = 16 * 1024 * 1024;

QString reason() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

UserIconFolder::UserIconFolder(QString folder) : folder_(std::move(folder)) {
  if (!folder_.isEmpty() && !folder_.endsWith(u'/')) folder_ += u'/';
}

QStringList UserIconFolder::icons(bool flags) const {
  const QString prefix = flags ? QString::fromLatin1(flagsFolder) : QString();
  const QDir dir(folder_ + prefix);
  QStringList names;
  for (const char* extension : {"ico", "bmp", "gif", "jpg", "jpeg", "png", "tiff", "tif"}) {
    const QFileInfoList found = dir.entryInfoList({QStringLiteral("*.") + QLatin1String(extension)},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo& file : found) {
      // The filter ignores case; each extension lists its own files once.
      if (file.suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) == 0 &&
          file.suffix().size() == qsizetype(std::strlen(extension))) {
        names << prefix + file.fileName();
      }
    }
  }
  return names;
}

QString UserIconFolder::pathOf(const QString& name) const {
  if (folder_.isEmpty() || name.isEmpty() || QDir::isAbsolutePath(name)) return {};
  const QStringList parts = name.split(u'/');
  if (parts.size() > 2 || (parts.size() == 2 && parts[0] + u'/' != QLatin1String(flagsFolder))) return {};
  if (!platform::isPlainFileName(parts.last())) return {};
  const QString path = folder_ + name;
  if (QFileInfo(path).isSymLink() || (parts.size() == 2 && QFileInfo(folder_ + parts[0]).isSymLink())) return {};
  return path;
}

QString UserIconFolder::add(const QString& source) const {
  const QString name = QFileInfo(source).fileName();
  const QString target = pathOf(name);
  QFile in(source);
  if (target.isEmpty() || QFileInfo(target).exists() || QFileInfo(target).isSymLink() || in.size() > maxIconBytes ||
      !in.open(QIODevice::ReadOnly)) {
    throwW("Could not copy file to Vandrels icon colleciton");
  }
  const QByteArray bytes = in.read(maxIconBytes);
  // A normal, writable file, so that it can be deleted later.
  io::AsideFile out(target, 0644);
  if (!out.valid() || !out.write(bytes) || !out.finish(false)) throwW("Could not copy file to Vandrels icon colleciton");
  return name;
}

void UserIconFolder::remove(const QString& name) const {
  const QString path = pathOf(name);
  if (path.isEmpty()) throwW("Can't delete file %s because %s", name, QStringLiteral("it is not in the icon folder"));
  // The icons that come with the program are read-only (the owner may not write them).
  if (!(QFileInfo(path).permissions() & QFileDevice::WriteOwner)) throwW("You can't delete default icons");
  if (!QFile::remove(path)) throwW("Can't delete file %s because %s", path, reason());
}

QString UserIconFolder::rename(const QString& name, const QString& title) const {
  const QFileInfo old(name);
  const QString folderPart = name.left(name.size() - old.fileName().size());
  const QString renamed = folderPart + title + (old.suffix().isEmpty() ? QString() : u'.' + old.suffix());
  const QString from = pathOf(name);
  const QString to = pathOf(renamed);
  if (from.isEmpty() || to.isEmpty()) {
    throwW("Could not rename file %s to %s because %s", name, renamed, QStringLiteral("the name is not allowed"));
  }
  if (!io::renameNoReplace(from, to)) throwW("Could not rename file %s to %s because %s", name, renamed, reason());
  return renamed;
}

}  // namespace dialogs
