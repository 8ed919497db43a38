#include "model/files/FileNameText.h"

QString changeExtension(const QString& name, const QString& extension, bool addWhenMissing) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot == -1) return addWhenMissing ? name + QLatin1Char('.') + extension : name;
  // Only a short tail counts as an extension: a longer one keeps what lies beyond 10 characters.
  return name.left(dot + 1) + extension + name.mid(dot + 1 + 10);
}

QString getExtension(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot == -1 ? QString() : name.mid(dot + 1);
}
