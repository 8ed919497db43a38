#include "engine/copy/TempTarget.h"

#include "engine/copy/TargetPreparation.h"
#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace copyengine {

TempTarget::TempTarget(const QString& target, mode_t mode, bool writeThrough) : target_(target) {
  const QFileInfo info(target);
  const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | (writeThrough ? O_DSYNC : 0);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const QString name = QStringLiteral(".%1.%2.vdtmp")
                             .arg(info.fileName())
                             .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    const QString path = platform::joinPath(info.path(), name);
    fd_ = platform::UniqueFd(::open(QFile::encodeName(path).constData(), flags, mode));
    if (fd_.valid()) {
      // A copy keeps the permission bits as a move would; the program's own
      // owner-only umask is for the files it makes, not the ones it delivers.
      ::fchmod(fd_.get(), mode);
      path_ = path;
      return;
    }
    if (errno != EEXIST) return;
  }
}

TempTarget::~TempTarget() {
  fd_.close();
  if (!committed_ && !path_.isEmpty()) {
    const int saved = errno;
    ::unlink(QFile::encodeName(path_).constData());
    errno = saved;
  }
}

bool TempTarget::commit(bool replace) {
  const bool ok = replace ? ::rename(QFile::encodeName(path_).constData(), QFile::encodeName(target_).constData()) == 0
                          : renameNoReplace(path_, target_);
  committed_ = ok;
  return ok;
}

}  // namespace copyengine
