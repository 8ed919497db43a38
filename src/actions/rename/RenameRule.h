// One rename rule of an action: it deletes, inserts, replaces or rewrites a
// part of the file name on its way to the action's target, or checks the name
// against the stored item codes. A plain record copied by value; the action
// owns its rules in order (RenameRules.h runs them).
#pragma once

#include "actions/ActionXml.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class CSave;

namespace actions {

enum RenameRuleType : int {
  renameDelete = 0,
  renameInsert = 1,
  renameReplaceAll = 2,
  renameAppendOwnName = 3,
  renameReplaceOne = 4,
  renameInsertProjectCode = 5,
  renameInsertTime = 6,
  renameInsertMetadata = 7,
  renameInsertCounter = 8,
  renameCreo = 9,
  renameCompleteItemCode = 10,
  renameCheckProjectCode = 11,
  renameInsertFromXml = 12,
  renameInsertSubFolder = 13,
  renamePageNumberWidth = 14,
  renameMovePart = 15,
};
constexpr int renameRuleTypeCount = 16;

// Field limits of the record.
constexpr qsizetype maxRuleMarker = 10;
constexpr qsizetype maxRuleText = 500;
// The widest counter or page number a rule writes.
constexpr int maxRuleFieldWidth = 64;

struct renameRuleStruct {
  int type = renameDelete;
  QString xpath;
  QString xmlDocument;
  bool direction = true;
  bool atDirection = true;
  bool deleteAll = false;
  bool deleteExtracted = false;
  bool left = false;
  bool numberForwards = false;
  bool relativeTo = false;
  bool mustMatch = true;
  int fromPosition = -1, toPosition = -1, atPosition = -1;
  QString fromText, toText, atText;
  QString insert;
  QString search;
  int counterOperation = 0;  // 0 none, 1 modulo, 2 divided by
  int counterOperationNumber = 100;
  int counterLength = 0;
  int counterIncrement = 1;
  std::optional<int> subfolderDepth;  // type 13
  int pageNumberLength = 4;           // type 14
  int counterType = 0;                // 0 number, 1 letters

  // Reads a `renamerule` element's attributes; the reason when the rule
  // cannot be used (it is then left out).
  static std::optional<renameRuleStruct> readXML(ElementAttributes& attributes, QString* why = nullptr);
  void writeXML(CSave& out) const;
  // The one-line description; `fieldNames` are the names of the metadata
  // fields of the rule's id (type 7).
  QString describe(int index, const QStringList& fieldNames = {}) const;

  bool operator==(const renameRuleStruct&) const = default;
};

// The `renamerule` children of a `renamerules` element in order; a rule that
// cannot be used is left out with the user-log line "<where>rename rule %i
// dropped: %s" and counted in `dropped`.
std::vector<renameRuleStruct> readRuleElements(const _xmlNode* list, const QString& where, int* dropped = nullptr);

// True for the marker mode (-1) and positions a name can have; the locators
// are not asked about others (their arithmetic would overflow).
bool usablePosition(int position);

// The integer value of a position attribute minus one: "0", an empty text
// or a non-number give -1 (the marker mode).
int rulePosition(const QString& text);

}  // namespace actions
