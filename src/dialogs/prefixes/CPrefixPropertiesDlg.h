// "Prefix Properties" (252): one entry of a prefix list, edited on a working
// entry: where the compared text comes from (a part of the name, the file's
// content, a metadata value looked up by id), the prefix text and the
// entry's target. OK writes the entry back, or makes the new entry the
// caller appends.
#pragma once

#include "actions/distribute/PrefixEntry.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/MetaFieldCombo.h"

#include <optional>

namespace actions {
class ActionNode;
class prefixListType;
}  // namespace actions

namespace dialogs {

class SubDialogs;

class CPrefixPropertiesDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdPrefixProperties = 252;
  static constexpr int fromName = 1371, fromContent = 1372, fromLookup = 1373, lookupIdEdit = 1363,
                       metaFieldCombo = 1083, removePrefixCheck = 1079, removeFromToCheck = 1183,
                       defaultPositionCheck = 1229, targetButton = 1031, targetText = 1034, allowedCombo = 1190,
                       prefixEdit = 1185, regexpCheck = 1319;

  // `list`: the dialog's working list (its default entry may change);
  // `edited`: the entry, none for a new one; `allowed`: the target texts
  // to choose from, none for the kind's chooser.
  CPrefixPropertiesDlg(const actions::ActionNode& action, actions::prefixListType& list, actions::prefixStruct* edited,
                       const QStringList* allowed, bool onlyList, SubDialogs& dialogs);

  void onInit() override;
  void onOK() override;
  void updateRules() override;
  void onCommand(int id) override;

  // After OK for a new entry: the entry to append.
  const std::optional<actions::prefixStruct>& created() const { return created_; }

 private:
  const actions::ActionNode& action_;
  actions::prefixListType& list_;
  actions::prefixStruct* edited_;
  const QStringList* allowed_;
  bool onlyList_;
  SubDialogs& dialogs_;
  actions::prefixStruct work_;
  MetaFieldCombo metaFields_;
  std::optional<actions::prefixStruct> created_;
};

}  // namespace dialogs
