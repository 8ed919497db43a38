/*
 * Splits, numbers and cleans names by plain text rules; the extension begins at the last dot and
 * includes it. Only freeName() looks at the disk.
 */
#include "mail/FetchNames.h"

#include "model/xml/XmlText.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <algorithm>

namespace fetchnames {

QString extensionOf(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot < 0 ? QString() : name.mid(dot);
}

QString counter(const QString& separator, int number) {
  return separator + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

// "report.pdf" with "_" and 7 gives "report_007.pdf"; a number above 999 keeps all its digits.
QString numberedBeforeExtension(const QString& name, const QString& separator, int number) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  const QString count = counter(separator, number);
  return dot < 0 ? name + count : name.left(dot) + count + name.mid(dot);
}

QString withExtension(const QString& value, const QString& extension) {
  // The comparison is case-sensitive: "a.XML" with ".xml" becomes "a.XML.xml".
  return extensionOf(value) == extension ? value : value + extension;
}

QString cutAtLastDot(const QString& name) {
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  return dot >= 0 && name.size() - dot <= 100 ? name.left(dot) : name;
}

QString freeName(const QString& folder, const QString& wanted, const QStringList& taken) {
  QString name = wanted;
  // If "a.txt" and "a_.txt" exist, the result is "a__.txt". The name is not reserved, so names
  // chosen but not yet written belong in `taken`.
  while (taken.contains(name) || QFileInfo::exists(platform::joinPath(folder, name))) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    name.insert(dot < 0 ? name.size() : dot, QLatin1Char('_'));
  }
  return name;
}

bool isSafeName(const QString& name) {
  if (!platform::isPlainFileName(name) || name.contains(QLatin1Char('\\'))) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString cleanName(const QString& text) {
  QString name = makeValidFileName(text);
  for (QChar& c : name) {
    // Replaced before the trimming, so control characters at either end disappear too.
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QLatin1Char(' ');
  }
  return name.trimmed();
}

}  // namespace fetchnames
