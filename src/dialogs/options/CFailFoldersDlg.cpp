#include "dialogs/options/CFailFoldersDlg.h"

#include "dialogs/CEditActionNameDlg.h"
#include "dialogs/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dialogs {

namespace {

QString failRowText(const FailFolderRow& row) {
  QStringList cells{row.path, QString::number(row.used)};
  if (row.found) {
    cells << QStringLiteral("Yes") << QString::number(row.files) << QString::number(row.bytes / 1000);
  } else {
    cells << QStringLiteral("No") << QString() << QString();
  }
  return cells.join(u'\t');
}

}  // namespace

std::vector<FailFolderRow> failFolderRows(const FlowModel& model) {
  std::vector<FailFolderRow> rows;
  const std::vector<templateType*> templates = model.templateNodes();
  for (const templateType* node : templates) {
    if (node->failfolder.isEmpty()) continue;
    const auto known = std::find_if(rows.begin(), rows.end(), [node](const FailFolderRow& row) {
      return row.path.compare(node->failfolder, Qt::CaseInsensitive) == 0;
    });
    if (known != rows.end()) {
      ++known->used;
      continue;
    }
    FailFolderRow row{node->failfolder, 1};
    const QDir folder(node->failfolder);
    row.found = folder.exists();
    if (row.found) {
      for (const QFileInfo& file : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        ++row.files;
        row.bytes += file.size();
      }
    }
    rows.push_back(row);
  }
  return rows;
}

CFailFoldersDlg::CFailFoldersDlg(FlowModel& model, Prompts& prompts, std::function<int(CToolTipDlg&)> runDialog)
    : CToolTipDlg(dialogIdFailFolders, false, QStringLiteral("Fail folders"),
                  {{folderList, ControlKind::table, QStringLiteral("Path\tUsed\tFound\tFiles\tSpace used (KB)")},
                   {change, ControlKind::button, QStringLiteral("Change")}}),
      model_(model), prompts_(prompts), runDialog_(std::move(runDialog)) {}

void CFailFoldersDlg::onInit() {
  ControlState& list = control(folderList);
  for (const FailFolderRow& row : failFolderRows(model_)) {
    paths_ << row.path;
    list.items << failRowText(row);
  }
}

void CFailFoldersDlg::onCommand(int id) {
  if (id != change) return;
  const int row = control(folderList).current;
  if (row < 0 || row >= paths_.size()) {
    prompts_.message(QStringLiteral("Please select a fail folder"));
    return;
  }
  changeFolder(row);
}

void CFailFoldersDlg::changeFolder(int row) {
  CEditActionNameDlg edit(0, nullptr, QStringLiteral("Fail Folder"), paths_[row]);
  if (runDialog_(edit) != IDOK) return;
  QString changed = edit.typed();
  if (!changed.endsWith(u'/')) changed += u'/';
  const QString old = paths_[row];
  for (templateType* node : model_.templateNodes()) {
    if (node->failfolder.compare(old, Qt::CaseInsensitive) == 0) node->failfolder = changed;
  }
  paths_[row] = changed;
  control(folderList).items[row] = changed;
  requestPush();
}

}  // namespace dialogs
