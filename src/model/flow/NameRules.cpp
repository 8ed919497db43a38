/*
 * Checks texts that must work as one file name and words the reason when they cannot; the first
 * fault found is the one reported.
 */
#include "model/flow/NameRules.h"

#include "model/flow/FilenameTemplate.h"
#include "platform/Format.h"

QString fileNameFault(const QString& name) {
  if (name.contains(QLatin1Char('/'))) return QStringLiteral("it holds \"/\"");
  if (name.contains(QLatin1Char('\\'))) return QStringLiteral("it holds \"\\\"");
  if (name.contains(QChar(0))) return QStringLiteral("it holds a NUL character");
  // Only the whole name counts here, so ".pdf" and "a..b" pass.
  if (name == QLatin1String(".") || name == QLatin1String("..")) return QStringLiteral("it is \"%1\"").arg(name);
  return {};
}

QString templatePatternFault(const FilenameTemplateSettings& settings) {
  if (settings.regularexpression) return {};
  const QString fault = fileNameFault(settings.extension);
  if (fault.isEmpty()) return {};
  return platform::formatText("Search pattern %s can match no file name: %s", settings.extension, fault);
}
