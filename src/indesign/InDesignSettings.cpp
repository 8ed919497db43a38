/*
 * Reads the worker's limits, language ids and Mac path mappings from the attributes of a root
 * element, and turns mappings back into text. Limits go through a lenient number reader, so a
 * value that cannot be read leaves the member as it was. Mappings pass through a parser and a
 * writer that share one format, pairs joined by "|" with "?" between the two sides.
 */
#include "indesign/InDesignSettings.h"

#include "app/Logs.h"
#include "model/xml/XmlAttributes.h"
#include "platform/Format.h"

#include <optional>

namespace {

// The leading decimal digits as an unsigned 64-bit number; nothing when the
// text does not start with one (or it does not fit).
std::optional<std::uint64_t> leadingSettingNumber(const QString& text) {
  // The test below 128 is needed because isDigit also accepts digits of other scripts. "1200ms"
  // gives 1200; "ms1200" gives nothing.
  qsizetype digits = 0;
  while (digits < text.size() && text[digits].isDigit() && text[digits].unicode() < 128) ++digits;
  if (digits == 0) return std::nullopt;
  bool ok = false;
  const std::uint64_t value = text.left(digits).toULongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

}  // namespace

std::vector<textBufferStruct> parseMacPaths(const QString& text) {
  std::vector<textBufferStruct> mappings;
  for (const QString& piece : text.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
    // Only the first "?" splits a piece. A piece without one becomes a mapping with an empty Mac
    // path and the whole piece as the Windows path.
    const qsizetype mark = piece.indexOf(QLatin1Char('?'));
    textBufferStruct mapping;
    mapping.macPath = mark < 0 ? QString() : piece.left(mark);
    mapping.windowsPath = mark < 0 ? piece : piece.mid(mark + 1);
    if (mapping.macPath.size() > textBufferStruct::maxLength || mapping.windowsPath.size() > textBufferStruct::maxLength) {
      debugLog("InDesign settings: mac path mapping longer than %i characters ignored: %s",
               int(textBufferStruct::maxLength), piece);
      continue;
    }
    mappings.push_back(std::move(mapping));
  }
  return mappings;
}

QString macPathsText(const std::vector<textBufferStruct>& mappings) {
  QString text;
  for (const textBufferStruct& mapping : mappings) text += platform::formatText("|%s?%s", mapping.macPath, mapping.windowsPath);
  // Each mapping was written with a leading "|", so the first character is dropped; for no
  // mappings the text stays empty.
  return text.mid(1);
}

void InDesignSettings::readSettings(const XmlAttributes& root) {
  if (const auto value = root.attribute(QStringLiteral("indesignmaxmem"))) {
    if (const auto number = leadingSettingNumber(*value)) maxMem = *number;
  }
  if (const auto value = root.attribute(QStringLiteral("indesignmaxpage"))) {
    if (const auto number = leadingSettingNumber(*value)) maxPage = *number;
  }
  if (const auto value = root.attribute(QStringLiteral("indesignidle"))) {
    if (const auto number = leadingSettingNumber(*value)) idleLimit = std::uint32_t(*number);
  }
  if (const auto value = root.attribute(QStringLiteral("languageids"))) languageIds = *value;
  macPaths.clear();
  if (const auto value = root.attribute(QStringLiteral("macpaths"))) macPaths = parseMacPaths(*value);
}

bool InDesignSettings::isLanguageId(const QString& text) const {
  // The separators make this a whole-id match: with ";en;de;" the text "EN" is found as ";en;",
  // while "e" is not. Only the text is lowered, so the stored list has to be in lower case and
  // start and end with a semicolon.
  return languageIds.contains((QLatin1Char(';') + text + QLatin1Char(';')).toLower());
}
