#include "actions/ContentSearch.h"

#include <QFile>

namespace actions {

std::optional<bool> fileContains(const QString& path, const QByteArray& needle, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = file.errorString();
    return std::nullopt;
  }
  if (needle.isEmpty()) return false;
  // The tail of the previous chunk (one byte short of the needle) is kept in
  // front of the next, so a match across the boundary is seen whole.
  const qsizetype keep = needle.size() - 1;
  QByteArray window;
  window.reserve(keep + contentSearchChunk);
  QByteArray chunk(contentSearchChunk, Qt::Uninitialized);
  for (;;) {
    const qint64 got = file.read(chunk.data(), contentSearchChunk);
    if (got < 0) {
      if (error) *error = file.errorString();
      return std::nullopt;
    }
    if (got == 0) return false;
    window.append(chunk.constData(), qsizetype(got));
    if (window.indexOf(needle) >= 0) return true;
    if (window.size() > keep) window.remove(0, window.size() - keep);
  }
}

}  // namespace actions
