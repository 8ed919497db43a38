// renamerules.xml: one action's rename rules exported to a file of their own
// and imported back (the import replaces the action's whole list).
//
// The file is declared UTF-8 and written as UTF-8, its lines ending in CR LF
// and no line end after the closing tag. Files written one byte
// per character (older exports) are read too: text that is not valid UTF-8
// is read as 8-bit text.
#pragma once

#include "actions/rename/RenameRule.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace actions {

QByteArray renameRulesFileText(const std::vector<renameRuleStruct>& rules);
// The rules of the file's text; rules that cannot be used are left out,
// counted in `dropped` and written to the user log. Nothing when the text is
// not a rule file at all.
std::optional<std::vector<renameRuleStruct>> parseRenameRulesFile(const QByteArray& bytes, int* dropped = nullptr);

bool exportRenameRules(const QString& path, const std::vector<renameRuleStruct>& rules);
// Replaces `rules` with the file's; false (rules unchanged) when it cannot
// be read.
bool importRenameRules(const QString& path, std::vector<renameRuleStruct>& rules);

}  // namespace actions
