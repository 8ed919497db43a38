// The sub folders a distribution adds below its base target, computed from a
// file's name, and the gate every sub folder passes before it becomes part of
// a path: it stays below the base target whatever the name holds.
//
// Sub folders are relative paths with "/" between levels and a final "/".
#pragma once

#include <QString>

namespace actions {

// `distributetype` of the distribution action.
enum DistributeType : int {
  distributeByPrefix = 0,
  distributeMPress = 1,
  distributeByProjectCode = 2,
  distributeByProjectGroup = 3,
  distributeByNameText = 4,
  distributeRoundRobin = 5,
  distributeAdBase = 6,
  distributeSourceStructure = 7,
  distributeByPrefixText = 8,
  distributeByRegexGroups = 9,
  distributeAtexEnterprise = 10,
  distributeByTimestamp = 11,
};

// The sub folder of the order-number systems (MPress, AdBase, Atex
// Enterprise) for `name`: "7/6/" of 1234567.pdf, "78/" and "78/12345678/" of
// 12345678.pdf ("8/12345608/" when the seventh digit is 0). Throws the
// systems' texts (failing the file) for names of another form.
QString orderNumberSubFolder(int type, const QString& name);

// Every match group of `expression` (the settings' dialect, case ignored) in
// `name`, in group order, joined. Throws when the expression does not parse
// or the name does not match.
QString regexGroupsSubFolder(const QString& expression, const QString& name);

// The file's folder below its hot folder ("a/b/"); empty when it lies in
// the hot folder itself or elsewhere.
QString sourceStructureSubFolder(const QString& fileFolder, const QString& hotFolder);

// How a sub folder text may be formed.
enum class SubFolderForm {
  plainName,  // one level: a separator in it is refused
  levels,     // "/" or "\" separate levels
};

// The sub folder `text` as a relative path with a final "/" (empty stays
// empty). "\" counts as a separator where levels are allowed. Throws (failing
// the file) when the text is absolute, holds a ".." or "." level, an empty
// level, NUL, or a separator where a plain name is meant.
QString checkedSubFolder(const QString& text, SubFolderForm form, const QString& fileName);

}  // namespace actions
