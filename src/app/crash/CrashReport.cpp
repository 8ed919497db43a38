/*
 * Gathers the dump server's settings and strips stored passwords from settings text. The server
 * comes from the settings file's root element first, and the profile is laid over it. The password
 * removal walks the bytes by hand instead of parsing and rewriting the XML, so that the rest keeps
 * its exact form and malformed text still gets through. isPasswordName() is the one rule for which
 * names count as passwords, and the crash report scrubber uses it too.
 */
#include "app/crash/CrashReport.h"

#include "app/Logs.h"
#include "app/cipher/PasswordCipher.h"
#include "platform/IniProfile.h"

#include <QFile>
#include <QXmlStreamReader>

#include <cstring>

DumpServerSettings DumpServerSettings::forFtpHostName(const QString& ftpHostName) {
  DumpServerSettings settings;
  settings.host = ftpHostName;
  return settings;
}

DumpServerSettings DumpServerSettings::fromSettings(const QString& settingsFile, const platform::IniProfile& profile) {
  DumpServerSettings settings;
  QFile file(settingsFile);
  if (file.open(QIODevice::ReadOnly)) {
    QXmlStreamReader xml(&file);
    while (!xml.atEnd() && !xml.isStartElement()) xml.readNext();
    // Only the root element's attributes are needed, so reading stops at the first start tag.
    if (xml.isStartElement()) {
      const QXmlStreamAttributes root = xml.attributes();
      settings = forFtpHostName(root.value(QLatin1String("ftphostname")).toString());
      // Once a root element is found, a missing `uploaddmp` turns the upload off; the default of
      // true holds only when no root could be read.
      settings.uploadDump = root.value(QLatin1String("uploaddmp")) == QLatin1String("1");
      settings.proxyHost = root.value(QLatin1String("ftpproxyhost")).toString();
      const int proxyPort = root.value(QLatin1String("ftpproxyport")).toInt();
      // toInt() gives 0 for a missing or non-numeric port, which leaves the default of 21.
      if (proxyPort > 0) settings.proxyPort = proxyPort;
    } else {
      debugLog("Crash recovery : %s not readable, dump upload with its defaults", settingsFile);
    }
  }
  const QString section = QStringLiteral("Crash");
  // The value so far is passed as the fallback, so a key absent from the profile leaves the
  // settings file's choice in place.
  settings.host = profile.getString(section, QStringLiteral("dumphost"), settings.host);
  settings.port = profile.getInt(section, QStringLiteral("dumpport"), settings.port);
  settings.user = profile.getString(section, QStringLiteral("dumpuser"), settings.user);
  const QString storedPassword = profile.getString(section, QStringLiteral("dumppasswordc2"));
  if (!storedPassword.isEmpty()) settings.password = passwordFromSettings(storedPassword, QString());
  settings.allowPlainFtp = profile.getInt(section, QStringLiteral("dumpplainftp"), 0) != 0;
  settings.caFile = profile.getString(section, QStringLiteral("dumpcafile"));
  return settings;
}

bool UnavailableCrashReportUploader::upload(const QString& path, const DumpServerSettings&, platform::Event&,
                                            const ListLine& list, const Progress&) {
  list(QStringLiteral("Dump upload is not available, %1 stays on disk").arg(path));
  return false;
}

// Compares endings, so a prefix does not matter: "ftpPasswordC2" and "PasswordKey" match, while
// "passwordkeyfile" does not, as it names a path.
bool isPasswordName(QByteArrayView name) {
  const QByteArray lower = name.toByteArray().toLower();
  return lower.endsWith("c2") || lower.endsWith("password") || lower.endsWith("passwordw") ||
         lower.endsWith("passwordkey");
}

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 name is not split in the middle.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
         c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Copies a start tag from `start` (at '<'), dropping password attributes;
// returns the position after the tag.
qsizetype copyTag(const QByteArray& xml, qsizetype start, QByteArray& out) {
  const qsizetype size = xml.size();
  qsizetype i = start + 1;
  while (i < size && isNameChar(xml[i])) ++i;
  out.append(xml.constData() + start, i - start);
  for (;;) {
    // The space before an attribute belongs to it and is kept or dropped with it: <a x="1"
    // passwordc2="y" z="2"> becomes <a x="1" z="2">.
    const qsizetype spaceStart = i;
    while (i < size && isSpace(xml[i])) ++i;
    if (i >= size || !isNameChar(xml[i])) {
      // '>', "/>", or something malformed: the rest is copied as it is.
      out.append(xml.constData() + spaceStart, i - spaceStart);
      // The position is that of the '>' itself, which the caller copies with the text before the
      // next '<'.
      return i;
    }
    const qsizetype nameStart = i;
    while (i < size && isNameChar(xml[i])) ++i;
    const QByteArrayView name(xml.constData() + nameStart, i - nameStart);
    while (i < size && isSpace(xml[i])) ++i;
    if (i < size && xml[i] == '=') {
      ++i;
      while (i < size && isSpace(xml[i])) ++i;
      if (i < size && (xml[i] == '"' || xml[i] == '\'')) {
        // Only the same kind of quote ends the value, so it may hold '>', '/' or the other quote.
        // Without a closing quote the value runs to the end of the text.
        const qsizetype close = xml.indexOf(xml[i], i + 1);
        i = close < 0 ? size : close + 1;
      } else {
        while (i < size && !isSpace(xml[i]) && xml[i] != '>' && xml[i] != '/') ++i;
      }
    }
    if (!isPasswordName(name)) out.append(xml.constData() + spaceStart, i - spaceStart);
  }
}

}  // namespace

QByteArray removePasswordAttributes(const QByteArray& xml) {
  QByteArray out;
  out.reserve(xml.size());
  const qsizetype size = xml.size();
  qsizetype i = 0;
  while (i < size) {
    const qsizetype open = xml.indexOf('<', i);
    if (open < 0) {
      out.append(xml.constData() + i, size - i);
      break;
    }
    out.append(xml.constData() + i, open - i);
    // Markup that holds no attributes is copied through to its end.
    const auto skipTo = [&](const char* opening, const char* closing) -> bool {
      if (!xml.mid(open, qsizetype(std::strlen(opening))).startsWith(opening)) return false;
      const qsizetype end = xml.indexOf(closing, open + qsizetype(std::strlen(opening)));
      const qsizetype stop = end < 0 ? size : end + qsizetype(std::strlen(closing));
      out.append(xml.constData() + open, stop - open);
      i = stop;
      return true;
    };
    // The order matters: "<!" also fits comments and CDATA, and would end them at their first '>',
    // so that a tag inside them would be taken for a real one.
    if (skipTo("<!--", "-->") || skipTo("<![CDATA[", "]]>") || skipTo("<?", "?>") || skipTo("<!", ">") ||
        skipTo("</", ">")) {
      continue;
    }
    i = copyTag(xml, open, out);
  }
  return out;
}
