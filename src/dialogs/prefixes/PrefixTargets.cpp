/*
 * Decides by the kind of a prefix entry how its target is named, checked and chosen. An entry
 * holds its target in different fields: a folder pointer, an id with an index, a text, or kept
 * settings. chooseTarget runs the picker for the kind, stores the result in the matching fields
 * and returns the label to show, while prefixHasTarget later reads those same fields.
 */
#include "dialogs/prefixes/PrefixTargets.h"

#include "actions/ActionNode.h"
#include "dialogs/flows/CEditActionNameDlg.h"
#include "dialogs/flows/CSelectProjectGroupDlg.h"
#include "dialogs/flows/CSelectStatusDlg.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/pitstop/PitstopDialogs.h"
#include "dialogs/xmlpages/KorvendaPages.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/ModelLookups.h"
#include "model/settings/PitstopSettings.h"
#include "model/xml/KeptXml.h"

namespace dialogs {

using actions::prefixStruct;

QString prefixKindCaption(int kind) {
  // The position in this table is the kind number: 0 gives "Folder" and 4 gives "Text", while -1
  // or 7 gives an empty caption. Reordering it would mislabel lists.
  static const char* const captions[] = {"Folder", "Projectgroup", "Status", "Path", "Text",
                                         "PDF profile with action list", "Publish to Korvenda"};
  return kind >= 0 && kind < int(std::size(captions)) ? QString::fromUtf8(captions[kind]) : QString();
}

namespace {

// A PitStop entry keeps its profile and Action Lists as attributes.
pitstopSettingsType pitstopProfilesOf(const prefixStruct& entry) {
  pitstopSettingsType profiles;
  // Reads into a separate object, so changes to it reach the entry only when written back, as
  // chooseTarget does.
  profiles.readProfileAttrs(entry.targetSettings);
  return profiles;
}

}  // namespace

QString prefixTargetText(const actions::ActionNode& action, const prefixStruct& entry) {
  if (entry.type == actions::prefixEntryPitStop) return pitstopProfilesOf(entry).describe();
  return action.targetText({entry.prefix, entry.text, entry.folder, entry.prefixFolder, false}, entry.type);
}

bool prefixHasTarget(FlowModel* model, const prefixStruct& entry) {
  switch (entry.type) {
    case actions::prefixEntryFolder: return entry.folder != nullptr;
    // An id the model no longer knows counts as no target, and so does a missing model.
    case actions::prefixEntryProjectGroup: return model && findServerFolderIndex(*model, entry.prefixFolder) >= 0;
    case actions::prefixEntryStatus: return model && findStatusCodeIndex(*model, entry.prefixFolder) >= 0;
    case actions::prefixEntryText2: return !entry.text.isEmpty();
    case actions::prefixEntryKorvenda: return !entry.targetSettings.empty();
    // Action lists without a profile are not enough.
    case actions::prefixEntryPitStop: return !pitstopProfilesOf(entry).profile.isEmpty();
    // The remaining kinds, such as Path, need no target and pass.
    default: return true;
  }
}

std::optional<QString> chooseTarget(const actions::ActionNode& action, prefixStruct& entry, SubDialogs& dialogs) {
  FlowModel* model = action.flowModel();
  switch (entry.type) {
    case actions::prefixEntryFolder: {
      FolderNode* folder = dialogs.chooseFolder(entry.folder, 0);
      if (!folder) return std::nullopt;
      entry.folder = folder;
      // Pointer and id are set together so both name the same folder.
      entry.prefixFolder = folder->id;
      return prefixTargetText(action, entry);
    }
    case actions::prefixEntryProjectGroup: {
      if (!model) return std::nullopt;
      CSelectProjectGroupDlg picker(*model, entry.prefixFolder);
      if (dialogs.run(picker) != IDOK) return std::nullopt;
      entry.prefixFolder = picker.selectedId();
      entry.targetIndex = picker.selectedIndex();
      return prefixTargetText(action, entry);
    }
    case actions::prefixEntryStatus: {
      if (!model) return std::nullopt;
      // The entry stores the status id but the picker works with an index, so the id is converted
      // here and back again after OK.
      CSelectStatusDlg picker(*model, findStatusCodeIndex(*model, entry.prefixFolder));
      if (dialogs.run(picker) != IDOK || picker.statusIndex() < 0) return std::nullopt;
      entry.prefixFolder = picker.statusId(picker.statusIndex());
      entry.targetIndex = picker.statusIndex();
      return picker.statusName(picker.statusIndex());
    }
    case actions::prefixEntryText2: {
      CEditActionNameDlg text(0, nullptr, QStringLiteral("Text"), entry.text);
      if (dialogs.run(text) != IDOK) return std::nullopt;
      // The same limit of 99 characters that the properties dialog applies on OK; the label
      // returned is the shortened text.
      entry.text = text.typed().left(99);
      return entry.text;
    }
    case actions::prefixEntryKorvenda:
      if (editKorvendaSettings(entry.targetSettings, dialogs) != IDOK) return std::nullopt;
      return prefixTargetText(action, entry);
    case actions::prefixEntryPitStop: {
      const PitstopResources* resources = dialogs.pitstopResources();
      // Used when there are no resources; declared before the dialog so that it outlives it.
      const PitstopResources none;
      pitstopSettingsType profiles = pitstopProfilesOf(entry);
      CPitstopSettingsDlg settings(profiles, resources ? *resources : none, dialogs);
      if (dialogs.run(settings) != IDOK) return std::nullopt;
      // The dialog edited a copy, so both values are put back into the entry here, and only after
      // OK.
      setKeptValue(entry.targetSettings, QStringLiteral("pitstoppdf"), profiles.profile);
      setKeptValue(entry.targetSettings, QStringLiteral("pitstopactions"), profiles.actionLists);
      return profiles.describe();
    }
    default:
      // Plain texts have no target to choose.
      return std::nullopt;
  }
}

}  // namespace dialogs
