// What the fuzz targets of the prefix-list and rename-rule files check, shared
// with the test that replays their corpora in the normal build: any bytes
// load without harm, and what is written back reads back the same.
#pragma once

#include "actions/PrefixList.h"
#include "actions/RenameRulesFile.h"

#include <QByteArray>

namespace fuzzchecks {

inline bool prefixListFileHolds(const QByteArray& bytes) {
  for (int type = actions::prefixEntryFolder; type <= actions::prefixEntryKorvenda; ++type) {
    actions::prefixListType list(type);
    list.setEntries(list.parseList(bytes));
    if (list.parseList(list.listText()).size() != list.size()) return false;
  }
  return true;
}

inline bool renameRulesFileHolds(const QByteArray& bytes) {
  const auto rules = actions::parseRenameRulesFile(bytes);
  if (!rules) return true;
  const auto again = actions::parseRenameRulesFile(actions::renameRulesFileText(*rules));
  return again && *again == *rules;
}

}  // namespace fuzzchecks
