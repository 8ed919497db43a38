// The rename rules of an action run on a name from a hot folder, as a move
// or copy runs them before delivering the file. Parts split at "%%": a
// renamerules.xml, the name (its first line), the XML document that XPath
// rules read (every rule reads it from the scratch folder, wherever the
// rules file says). The file belongs to no flow: rules that need one fail
// as they do for such a file.
#include "FuzzSupport.h"

#include "actions/rename/RenameRules.h"
#include "actions/rename/RenameRulesFile.h"
#include "app/CWException.h"
#include "model/files/File.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  auto rules = actions::parseRenameRulesFile(parts[0]);
  if (!rules) return 0;
  const QString document =
      fuzzsupport::writeScratchFile(QStringLiteral("list.xml"), parts.size() > 2 ? parts[2] : QByteArray("<a/>"));
  for (actions::renameRuleStruct& rule : *rules) rule.xmlDocument = document;
  File file;
  file.name = parts.size() > 1 ? QString::fromUtf8(parts[1]).section(QLatin1Char('\n'), 0, 0) : QStringLiteral("a.pdf");
  file.folder = fuzzsupport::scratchFolder() + QStringLiteral("in/sub/");
  file.projectCode = QStringLiteral("P1");
  file.itemCode = QStringLiteral("0007");
  QString name = file.name;
  actions::RenameSettings settings;
  settings.counter = 41;
  int increment = 0, ruleNumber = 0;
  try {
    actions::applyRenameRules(name, *rules, file, settings, increment, ruleNumber);
  } catch (const CWException&) {
  }
  return 0;
}
