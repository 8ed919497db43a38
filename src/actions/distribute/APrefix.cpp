/*
 * Reads and writes the settings of the distribution action as XML attributes. The distribution
 * type is read before the common attributes, because it decides which of them apply, and the
 * remaining settings follow in readKindAttributes. writeAttributes uses the same attribute names,
 * so a new setting needs a line in both.
 */
#include "actions/distribute/APrefix.h"

#include "actions/ActionFactory.h"
#include "actions/distribute/DistributeSubFolder.h"
#include "model/xml/CSave.h"

namespace actions {
namespace {

constexpr int textPrefixListKind = 4;

// Positions count from 1 in the XML and from 0 in memory: "3" is stored as 2. A text that is not a
// number gives -1 and is kept in `text`, which the field search receives along with the position.
// A missing attribute leaves both values untouched.
void readDuplicatePosition(ElementAttributes& a, const QString& name, int& position, QString& text) {
  const auto value = a.take(name);
  if (!value) return;
  text = *value;
  const auto n = exactNumber(*value);
  position = n ? *n - 1 : -1;
}

}  // namespace

APrefix::APrefix() : ActionNode(kindInfo(actionPrefix), false) {}

// The distribution type decides which common attributes the action has.
void APrefix::readBeforeCommon(ElementAttributes& a) {
  distributeType = a.number(QStringLiteral("distributetype"));
  if (distributeType == distributeByPrefixText) {
    createDestinationPrefixes(textPrefixListKind);
    flags |= capDestinationFolder;
  } else if (distributeType == distributeByNameText) {
    flags |= capPageNumberPosition | capPageNumberFrom;
  }
}

void APrefix::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  duplicateType = a.number(QStringLiteral("duplicatetype"));
  createFolder = a.isOne(QStringLiteral("createfolder"));
  noPrefixFail = a.isOne(QStringLiteral("noprefixfail"));
  allPrefix = a.isOne(QStringLiteral("allprefix"));
  duplicateNumberForwards = a.isOne(QStringLiteral("duplicatenumberforwards"));
  readDuplicatePosition(a, QStringLiteral("duplicatefrom"), duplicateFrom, duplicateFromText);
  readDuplicatePosition(a, QStringLiteral("duplicateto"), duplicateTo, duplicateToText);
  duplicateForward = a.notZero(QStringLiteral("duplicateforward"));
  duplicateSeparator = a.text(QStringLiteral("duplicateseparator"));
  insertLeft = a.isOne(QStringLiteral("insertleft"));
  // A regular expression for type 9 and a text with variables for type 11.
  distributeText = a.text(QStringLiteral("distributetext"));
  unzip = a.isOne(QStringLiteral("unzip"));
  renameFirst = a.isOne(QStringLiteral("renamefirst"));
}

unsigned APrefix::writeAttributes(CSave& out) const {
  addIntAttribute(out, "distributetype", distributeType);
  addIntAttribute(out, "duplicatetype", duplicateType);
  addIntAttribute(out, "createfolder", createFolder ? 1 : 0);
  addIntAttribute(out, "noprefixfail", noPrefixFail ? 1 : 0);
  addIntAttribute(out, "allprefix", allPrefix ? 1 : 0);
  addIntAttribute(out, "duplicatenumberforwards", duplicateNumberForwards ? 1 : 0);
  // The text is saved, not the number, so a position given as text survives a round trip. Code
  // that changes duplicateFrom or duplicateTo must change the matching text too, or the change is
  // lost on saving.
  out.addAttribute(QStringLiteral("duplicatefrom"), duplicateFromText);
  out.addAttribute(QStringLiteral("duplicateto"), duplicateToText);
  addIntAttribute(out, "duplicateforward", duplicateForward ? 1 : 0);
  out.addAttribute(QStringLiteral("duplicateseparator"), duplicateSeparator);
  addIntAttribute(out, "insertleft", insertLeft ? 1 : 0);
  out.addAttribute(QStringLiteral("distributetext"), distributeText);
  out.addBoolAttribute(QStringLiteral("unzip"), unzip);
  out.addBoolAttribute(QStringLiteral("renamefirst"), renameFirst);
  return 0;
}

}  // namespace actions
