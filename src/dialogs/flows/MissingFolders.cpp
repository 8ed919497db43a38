/*
 * Creates a folder path step by step, and asks the operator before doing so for a local folder
 * that is not there.
 */
#include "dialogs/flows/MissingFolders.h"

#include "dialogs/presenters/Prompts.h"
#include "platform/Format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>

namespace dialogs {

int makeFolders(const QString& path) {
  QString made;
  // For /a/b the parts are an empty one, a and b, and made grows from / to /a/ to /a/b/. The empty
  // part is the root and is not created.
  for (const QString& part : QDir::cleanPath(path).split(QLatin1Char('/'))) {
    made += part + QLatin1Char('/');
    if (part.isEmpty()) continue;
    if (::mkdir(QFile::encodeName(made).constData(), 0777) != 0 && errno != EEXIST) return errno;
  }
  // EEXIST is also given when a file has the name, so the end result is checked as a folder.
  return QDir(path).exists() ? 0 : ENOTDIR;
}

bool offerToCreateFolder(const QString& path, Prompts& prompts) {
  if (path.isEmpty() || path.startsWith(QStringLiteral("//")) || QFileInfo(path).isDir()) return true;
  // A No counts as success: the caller may go on without the folder.
  if (!prompts.askYesNo(QStringLiteral("Folder %1 does not exist. Create it?").arg(path))) return true;
  if (const int error = makeFolders(path); error != 0) {
    prompts.message(platform::formatText("Could not create %s (error %lu)", path, static_cast<unsigned long>(error)));
    return false;
  }
  return true;
}

}  // namespace dialogs
