/*
 * Builds XML and file-name text by appending to QStrings. Both xmlEscapeCopy and xmlAttributeValue
 * pass each kept character through appendEscaped, the one place where the entities are chosen, and
 * the attribute writers add the blanks and quotes around the result. Attribute names are written
 * as given, so callers must pass valid ones.
 */
#include "model/xml/XmlText.h"

namespace {

void appendEscaped(QString& out, QChar c, bool controls) {
  switch (c.unicode()) {
    case '&': out += QLatin1String("&amp;"); return;
    case '"': out += QLatin1String("&quot;"); return;
    case '\'': out += QLatin1String("&apos;"); return;
    case '<': out += QLatin1String("&lt;"); return;
    case '>': out += QLatin1String("&gt;"); return;
    default: break;
  }
  const char16_t code = c.unicode();
  // Must come before the switch below, which would otherwise give TAB, LF and CR their character
  // references; code 1 becomes _57345_.
  if (controls && code >= 1 && code <= 31) {
    // Keeps control characters through XML parsers that drop or reject them.
    out += QLatin1Char('_') + QString::number(code + 0xE000) + QLatin1Char('_');
    return;
  }
  switch (code) {
    case '\t': out += QLatin1String("&#x9;"); return;
    case '\n': out += QLatin1String("&#xA;"); return;
    case '\r': out += QLatin1String("&#xD;"); return;
    default: out += c;
  }
}

}  // namespace

// The copy is complete before the assignment, so reading text while replacing it is no conflict.
void xmlEscape(QString& text) { text = xmlEscapeCopy(text, false); }

QString xmlEscapeCopy(QStringView value, bool controls) {
  QString out;
  out.reserve(value.size() + 16);
  for (QChar c : value) appendEscaped(out, c, controls);
  return out;
}

QString xmlAttributeValue(QStringView value) {
  QString out;
  out.reserve(value.size() + 8);
  for (QChar c : value) {
    const char16_t code = c.unicode();
    // appendEscaped would pass these through unchanged, so they are dropped first.
    if (code < 32 && code != '\t' && code != '\n' && code != '\r') continue;
    appendEscaped(out, c, false);
  }
  return out;
}

void writeAttribute(QString& text, QStringView name, QStringView value) {
  text += QLatin1Char(' ');
  text += name;
  text += QLatin1String("=\"");
  text += xmlAttributeValue(value);
  text += QLatin1String("\" ");
}

QString exportedPath(const QString& path, const QStringList& exportBases) {
  // The last listed base that matches wins, even when an earlier one is longer.
  for (auto it = exportBases.crbegin(); it != exportBases.crend(); ++it) {
    if (it->isEmpty()) continue;
    // The closing slash keeps base /jobs from matching /jobs2/a; /jobs/a becomes ?basepath?a,
    // without a slash between.
    const QString base = it->endsWith(QLatin1Char('/')) ? *it : *it + QLatin1Char('/');
    // Paths are case-sensitive here: /Jobs and /jobs are different folders.
    if (path.startsWith(base)) return QStringLiteral("?basepath?") + path.mid(base.size());
    // The base folder itself, written without its slash, has no rest to append.
    if (path == QStringView(base).chopped(1)) return QStringLiteral("?basepath?");
  }
  return path;
}

void writePathAttribute(QString& text, QStringView name, const QString& path, const QStringList& exportBases) {
  writeAttribute(text, name, exportedPath(path, exportBases));
}

void writeIntListAttribute(QString& text, QStringView name, std::span<const int> values) {
  if (values.empty()) return;
  text += QLatin1Char(' ');
  text += name;
  text += QLatin1String("=\"");
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) text += QLatin1Char(',');
    text += QString::number(values[i]);
  }
  text += QLatin1String("\" ");
}

void writeIntAttribute(QString& text, QStringView name, qint64 value) {
  text += QLatin1Char(' ');
  text += name;
  text += QLatin1String("=\"") + QString::number(value) + QLatin1String("\" ");
}

void writeBoolAttribute(QString& text, QStringView name, bool flag) {
  if (!flag) return;
  text += QLatin1Char(' ');
  text += name;
  text += QLatin1String("=\"1\" ");
}

QByteArray xmlText(QStringView value, bool escape) {
  return escape ? xmlEscapeCopy(value, false).toUtf8() : value.toUtf8();
}

QString makeValidFileName(QStringView name, bool keepDrive, bool remove) {
  const QLatin1String forbidden = keepDrive ? QLatin1String("/:*?<>|\"") : QLatin1String("\\/:*?<>|\"");
  // Only the colon at index 1 is spared: with keepDrive "C:\a:b" gives "C:\a b".
  const bool driveColon = keepDrive && name.size() > 1 && name.at(1) == QLatin1Char(':');
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QChar c = name.at(i);
    if (driveColon && i == 1) {
      out += c;
    } else if (forbidden.contains(c)) {
      // A blank keeps the length; removal can leave an empty name.
      if (!remove) out += QLatin1Char(' ');
    } else {
      out += c;
    }
  }
  return out;
}
