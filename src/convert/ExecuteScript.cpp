// The body of the Execute Script convert type (ConvertTypes.h).
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "convert/CScript.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "model/files/File.h"
#include "model/files/FileVariables.h"
#include "model/flow/FolderNode.h"
#include "platform/TimeFormat.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// The date codes of the whole text, whatever its length ("%%" is one "%").
QString expandDateCodes(const QString& text) {
  // One reading of the clock serves the week number and the other codes, so they cannot fall on
  // different days.
  const QDateTime now = QDateTime::currentDateTime();
  QString result = text;
  // Replaced before the general expansion, which therefore does not get to see %WW. Week 7 becomes
  // 07.
  result.replace(QLatin1String("%WW"), QString::asprintf("%02i", weekNumber(now.date())));
  if (result.isEmpty()) return result;
  // Leaves room for codes that grow: 10 characters give a limit of 1344.
  const std::size_t limit = std::size_t(result.size()) * 32 + 1024;
  return platform::formatLocalTime(result, now, limit);
}

// The file's values under the names of the file variables; the metadata
// fields ("$id" and a number) that the script names.
std::vector<CScript::Variable> fileVariables(const ConvertJob& job, const QString& script) {
  const File& file = job.file;
  std::vector<CScript::Variable> variables;
  for (const char* name : {"$projectcode", "$itemcode", "$filename", "$folder", "$fullpath", "$filetitle"}) {
    const QString variable = QString::fromLatin1(name);
    variables.push_back({variable, file.expandVariables(variable, false, false)});
  }
  // Passed as a number, so that adding 1 to it in a script adds instead of joining texts.
  variables.push_back({QStringLiteral("$filesize"), QString::number(file.size), true});
  variables.push_back({QStringLiteral("$tempfile"), file.tempName});
  const FolderNode* destination = job.action.destinationFolder;
  variables.push_back({QStringLiteral("$destfolder"), destination ? destination->path() : QString()});
  static const QRegularExpression metadataField(QStringLiteral("\\$id([0-9]+)"));
  // Only names written out in the script are found. The digits are taken greedily, so $id12 is not
  // read as $id1; a repeated name is simply set again.
  for (auto match = metadataField.globalMatch(script); match.hasNext();) {
    const QString variable = match.next().captured(0);
    variables.push_back({variable, file.expandVariables(variable, false, false)});
  }
  return variables;
}

}  // namespace

void executeScript(ConvertJob& job) {
  const auto& settings = job.action.typeSettings<actions::ScriptSettings>();
  const QString text = expandDateCodes(settings.text);
  CScript script(settings.type, text, job.limits.scriptMs);
  // Throws before the file's values are collected when the engine cannot be made.
  script.startEngine();
  if (script.runScript(fileVariables(job, text))) return;
  if (script.timedOut()) {
    writelog("Script for %s%s did not end within %u seconds and was interrupted", job.file.folder, job.file.name,
             job.limits.scriptMs / 1000);
  } else if (script.outOfMemory()) {
    writelog("Script for %s%s needed more than %u MB of memory and was ended", job.file.folder, job.file.name,
             unsigned(CScript::memoryLimit >> 20));
  }
  // Reached for every script failure, the limits logged above included. The text goes in as an
  // argument because script messages may contain percent signs.
  throwW("%s", script.errorText());
}
