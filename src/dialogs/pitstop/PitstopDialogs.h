// The PitStop preflight settings: "Pitstop Preflight Settings" (524, the
// profile and the Action Lists of a record) and "Pitstop Action List" (531,
// one Action List), each choosing from the names the PitStop installation
// offers, shown in a tree grouped by their folder, or an external file.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

struct PitstopResources;
struct pitstopSettingsType;

namespace dialogs {

class SubDialogs;

// The tree of grouped names both dialogs show: a node per folder (the text
// before the first "/"), each name under its folder by its file title.
class PitstopNameTree {
 public:
  void fill(ControlFields& dialog, int treeId, const QStringList& names, const QString& selected);
  // The name of the chosen tree item; empty for none or a folder node.
  QString chosen(const ControlFields& dialog, int treeId) const;

 private:
  QStringList names_;
  std::vector<int> nameOfItem_;  // -1 for a folder node
};

class CPitstopActionListDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdActionList = 531;
  static constexpr int tree = 1163, listedRadio = 1371, externalRadio = 1372, pathName = 1414, browseButton = 1423;
  CPitstopActionListDlg(QString& name, const PitstopResources& resources, SubDialogs& dialogs);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  QString& name_;
  const PitstopResources& resources_;
  SubDialogs& dialogs_;
  PitstopNameTree tree_;
};

class CPitstopSettingsDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSettings = 524;
  static constexpr int tree = 1163, listedRadio = 1371, externalRadio = 1372, pathName = 1414, browseButton = 1423,
                       actionList = 1027, newButton = 32840, editButton = 32841, deleteButton = 32842,
                       upButton = 32843, downButton = 32844;
  CPitstopSettingsDlg(pitstopSettingsType& record, const PitstopResources& resources, SubDialogs& dialogs);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  void showActionLists();
  pitstopSettingsType& record_;
  const PitstopResources& resources_;
  SubDialogs& dialogs_;
  PitstopNameTree tree_;
  QStringList actionLists_;
};

}  // namespace dialogs
