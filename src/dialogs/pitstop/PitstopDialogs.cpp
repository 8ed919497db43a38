/*
 * Runs two dialogs that pick a PitStop name either from a tree of installed names or as an
 * external file. Both use the same tree helper, the same five picker controls and the same
 * enabling rule. The settings dialog opens the Action List dialog for New and Edit and collects
 * the names in its own list. Nothing reaches the caller's string or record before OK has passed
 * its checks.
 */
#include "dialogs/pitstop/PitstopDialogs.h"

#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"
#include "model/settings/PitstopSettings.h"

namespace dialogs {

// Builds the tree items, their parents and `nameOfItem_` in step, one entry each per item. The
// names "A/x", "A/y", "z" give the items A, x, y, z with parents -1, 0, 0, -1 and name indexes -1,
// 0, 1, 2. `names_` keeps the full names, because the tree shows only titles.
void PitstopNameTree::fill(ControlFields& dialog, int treeId, const QStringList& names, const QString& selected) {
  names_ = names;
  nameOfItem_.clear();
  ControlState& tree = dialog.control(treeId);
  tree.items.clear();
  tree.itemParents.clear();
  // Stays -1 when the selected name is not in the list, as with an external file.
  tree.current = -1;
  QString group;
  int groupItem = -1;
  for (int i = 0; i < names.size(); ++i) {
    const qsizetype slash = names[i].indexOf(QLatin1Char('/'));
    const QString nameGroup = slash < 0 ? QString() : names[i].left(slash);
    // Only a change from the previous name opens a node, so names of one folder must stand next to
    // each other; a folder that comes up again later gets a second node.
    if (nameGroup != group) {
      group = nameGroup;
      groupItem = -1;
      if (!group.isEmpty()) {
        groupItem = int(tree.items.size());
        tree.items << group;
        tree.itemParents.push_back(-1);
        nameOfItem_.push_back(-1);
      }
    }
    // The item is appended on the next line, so the present size is its index.
    if (names[i].compare(selected, Qt::CaseInsensitive) == 0) tree.current = int(tree.items.size());
    tree.items << pitstopFileTitle(names[i]);
    tree.itemParents.push_back(groupItem);
    nameOfItem_.push_back(i);
  }
}

QString PitstopNameTree::chosen(const ControlFields& dialog, int treeId) const {
  const int item = dialog.control(treeId).current;
  // Covers no selection, an item beyond the table and a folder node, which all count as nothing
  // chosen.
  if (item < 0 || std::size_t(item) >= nameOfItem_.size() || nameOfItem_[std::size_t(item)] < 0) return {};
  return names_.value(nameOfItem_[std::size_t(item)]);
}

namespace {

// The ids are passed in because each dialog class declares its own constants.
std::vector<ControlSpec> pickerControls(int tree, int listedRadio, int externalRadio, int pathName, int browseButton) {
  return {{listedRadio, ControlKind::radio, QStringLiteral("Installed")},
          {tree, ControlKind::tree, {}},
          {externalRadio, ControlKind::radio, QStringLiteral("External file")},
          {pathName, ControlKind::label, {}},
          {browseButton, ControlKind::button, QStringLiteral("Browse")}};
}

void applyPickerRule(ControlFields& dialog, int tree, int externalRadio, int pathName, int browseButton) {
  const bool external = dialog.checked(externalRadio);
  dialog.setEnabled(tree, !external);
  dialog.setEnabled(pathName, external);
  dialog.setEnabled(browseButton, external);
}

}  // namespace

// `name`, `resources` and `dialogs` are held by reference and must outlive the dialog.
CPitstopActionListDlg::CPitstopActionListDlg(QString& name, const PitstopResources& resources, SubDialogs& dialogs)
    : CToolTipDlg(dialogIdActionList, false, QStringLiteral("Pitstop Action List"),
                  pickerControls(tree, listedRadio, externalRadio, pathName, browseButton)),
      name_(name), resources_(resources), dialogs_(dialogs) {}

// The form of the stored name decides the source: an absolute path selects the external file and
// fills its label, anything else selects the tree.
void CPitstopActionListDlg::onInit() {
  tree_.fill(*this, tree, resources_.actionListNames, name_);
  const bool external = isAbsolutePitstopPath(name_);
  setChecked(externalRadio, external);
  setChecked(listedRadio, !external);
  setText(pathName, external ? name_ : QString());
}

void CPitstopActionListDlg::updateRules() { applyPickerRule(*this, tree, externalRadio, pathName, browseButton); }

void CPitstopActionListDlg::onCommand(int id) {
  if (id != browseButton) return;
  const auto path = dialogs_.prompts().chooseFile(QStringLiteral("Pitstop Action List"),
                                                  QStringLiteral("Pitstop Action List (*.eal);;All (*)"), false);
  // A cancelled chooser leaves the path shown before.
  if (!path) return;
  setText(pathName, *path);
  requestPush();
}

// Each check stands before its assignment, so a refused OK leaves the caller's string as it was.
// Only the source picked by the radio buttons is read; a choice left in the other one is ignored.
void CPitstopActionListDlg::onOK() {
  if (checked(listedRadio)) {
    const QString chosen = tree_.chosen(*this, tree);
    if (chosen.isEmpty()) throwCode(tree, "Please select an Action List");
    name_ = chosen;
  } else {
    if (text(pathName).isEmpty()) throwCode(pathName, "Please browse for an Action List");
    name_ = text(pathName);
  }
}

CPitstopSettingsDlg::CPitstopSettingsDlg(pitstopSettingsType& record, const PitstopResources& resources,
                                         SubDialogs& dialogs)
    : CToolTipDlg(dialogIdSettings, false, QStringLiteral("Pitstop Preflight Settings"), [] {
        // The base class needs the whole control list before any member exists, so a lambda builds
        // it. The shared picker comes first, its group caption is put in front of it, and the
        // Action List controls follow.
        std::vector<ControlSpec> controls = pickerControls(tree, listedRadio, externalRadio, pathName, browseButton);
        controls.insert(controls.begin(), {0, ControlKind::group, QStringLiteral("PDF Profile")});
        for (ControlSpec spec : std::initializer_list<ControlSpec>{
                 {0, ControlKind::group, QStringLiteral("Action Lists")},
                 {actionList, ControlKind::list, {}},
                 {newButton, ControlKind::button, QStringLiteral("New")},
                 {editButton, ControlKind::button, QStringLiteral("Edit")},
                 {deleteButton, ControlKind::button, QStringLiteral("Delete")},
                 {upButton, ControlKind::button, QStringLiteral("Move Up")},
                 {downButton, ControlKind::button, QStringLiteral("Move Down")}}) {
          controls.push_back(spec);
        }
        return controls;
      }()),
      record_(record), resources_(resources), dialogs_(dialogs) {}

void CPitstopSettingsDlg::onInit() {
  tree_.fill(*this, tree, resources_.profileNames, record_.profile);
  const bool external = isAbsolutePitstopPath(record_.profile);
  setChecked(externalRadio, external);
  setChecked(listedRadio, !external);
  setText(pathName, external ? record_.profile : QString());
  // A working copy: New, Edit, Delete and the moves change only this list until OK.
  actionLists_ = record_.actionListNames();
  showActionLists();
}

void CPitstopSettingsDlg::showActionLists() {
  control(actionList).items = actionLists_;
  // Each refill drops the selection, so after a move or an edit a row must be chosen again before
  // the next one.
  control(actionList).current = -1;
}

void CPitstopSettingsDlg::updateRules() {
  applyPickerRule(*this, tree, externalRadio, pathName, browseButton);
  const int selected = control(actionList).current;
  const bool any = selected >= 0 && selected < actionLists_.size();
  setEnabled(editButton, any);
  setEnabled(deleteButton, any);
  // With three lists, row 0 can only go down, row 2 only up and row 1 both ways.
  setEnabled(upButton, any && selected > 0);
  setEnabled(downButton, any && selected + 1 < actionLists_.size());
}

void CPitstopSettingsDlg::onCommand(int id) {
  const int selected = control(actionList).current;
  // Tested again here, so a command that arrives without a valid row never indexes the list.
  const bool any = selected >= 0 && selected < actionLists_.size();
  if (id == browseButton) {
    const auto path = dialogs_.prompts().chooseFile(QStringLiteral("PDF Profile"),
                                                    QStringLiteral("PDF Profile (*.ppp);;All (*)"), false);
    if (path) setText(pathName, *path);
  } else if (id == newButton || (id == editButton && any)) {
    // The nested dialog writes into this local string; the list takes it over only after IDOK, so
    // cancelling changes nothing.
    QString name = id == editButton ? actionLists_[selected] : QString();
    CPitstopActionListDlg dialog(name, resources_, dialogs_);
    if (dialogs_.run(dialog) != IDOK) return;
    if (id == editButton) actionLists_[selected] = name;
    else actionLists_.append(name);
    showActionLists();
  } else if (id == deleteButton && any) {
    actionLists_.removeAt(selected);
    showActionLists();
  } else if (id == upButton && any && selected > 0) {
    actionLists_.swapItemsAt(selected, selected - 1);
    showActionLists();
  } else if (id == downButton && any && selected + 1 < actionLists_.size()) {
    actionLists_.swapItemsAt(selected, selected + 1);
    showActionLists();
  } else {
    return;
  }
  // Needed after the change because the refill cleared the selection the buttons depend on.
  updateRules();
  requestPush();
}

void CPitstopSettingsDlg::onOK() {
  // Held locally until the check has passed, so the record gets the profile and the Action Lists
  // together or not at all.
  QString profile;
  if (checked(listedRadio)) {
    profile = tree_.chosen(*this, tree);
    if (profile.isEmpty()) throwCode(tree, "Please select a PDF profile");
  } else {
    profile = text(pathName).left(pitstopSettingsType::profileLength + 1);
  }
  record_.profile = profile;
  // "?" separates the names in the record: "a" and "b" become "a?b", and no names give an empty
  // string.
  record_.actionLists = actionLists_.join(QLatin1Char('?'));
}

}  // namespace dialogs
