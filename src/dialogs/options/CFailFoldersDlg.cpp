/*
 * Lists the distinct fail folders of the model's templates, has a worker count what each one
 * holds, and gives a chosen folder a new path in the templates. onInit builds rows_, changed_ and
 * the list's items in one order, and the worker's contents come back in that order too, so the row
 * index ties the four together. The worker is handed copies of the paths; takeCounts merges its
 * results and leaves out the rows that changeFolder has marked in the meantime.
 */
#include "dialogs/options/CFailFoldersDlg.h"

#include "dialogs/flows/CEditActionNameDlg.h"
#include "dialogs/presenters/Prompts.h"
#include "model/flow/FlowModel.h"
#include "model/flow/TemplateNode.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

namespace dialogs {

namespace {

// The row's cells; a folder not yet counted shows only its path and use.
QString failRowText(const FailFolderRow& row) {
  QStringList cells{row.path, QString::number(row.used)};
  if (!row.content) {
    cells << QString() << QString() << QString();
  } else if (row.content->found) {
    // Whole thousands of bytes, rounded down: 1,999 bytes show as 1 and 999 as 0.
    cells << QStringLiteral("Yes") << QString::number(row.content->files) << QString::number(row.content->bytes / 1000);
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
    // The first spelling met stays as the row's path: templates naming C:/Fail/ and then c:/fail/
    // give one row, C:/Fail/, with a use of 2.
    const auto known = std::find_if(rows.begin(), rows.end(), [node](const FailFolderRow& row) {
      return row.path.compare(node->failfolder, Qt::CaseInsensitive) == 0;
    });
    if (known != rows.end()) {
      ++known->used;
      continue;
    }
    rows.push_back({node->failfolder, 1, std::nullopt});
  }
  return rows;
}

FailFolderContent countFailFolder(const QString& path, const std::stop_token& stop) {
  FailFolderContent content;
  content.found = QDir(path).exists();
  if (!content.found) return content;
  // Subfolders are not entered, so only files lying directly in the folder count, hidden and
  // system ones included.
  for (QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System); it.hasNext() && !stop.stop_requested();) {
    it.next();
    ++content.files;
    content.bytes += it.fileInfo().size();
  }
  return content;
}

CFailFoldersDlg::CFailFoldersDlg(FlowModel& model, Prompts& prompts, std::function<int(CToolTipDlg&)> runDialog,
                                 CountFolder count)
    : CToolTipDlg(dialogIdFailFolders, false, QStringLiteral("Fail folders"),
                  {{folderList, ControlKind::table, QStringLiteral("Path\tUsed\tFound\tFiles\tSpace used (KB)")},
                   {change, ControlKind::button, QStringLiteral("Change")}}),
      model_(model), prompts_(prompts), runDialog_(std::move(runDialog)), count_(std::move(count)),
      counter_({{}, [this](std::vector<FailFolderContent> contents) { takeCounts(std::move(contents)); }}) {}

void CFailFoldersDlg::onInit() {
  rows_ = failFolderRows(model_);
  changed_.assign(rows_.size(), false);
  ControlState& list = control(folderList);
  QStringList paths;
  for (const FailFolderRow& row : rows_) {
    paths << row.path;
    list.items << failRowText(row);
  }
  counter_.start([paths, count = count_](const DialogWork& work) {
    std::vector<FailFolderContent> contents;
    for (const QString& path : paths) {
      // A stop leaves fewer contents than rows, which takeCounts allows for by going only as far
      // as the shorter of the two.
      if (work.stopRequested()) break;
      contents.push_back(count(path, work.stopToken()));
    }
    return contents;
  });
}

void CFailFoldersDlg::takeCounts(std::vector<FailFolderContent> contents) {
  ControlState& list = control(folderList);
  for (std::size_t row = 0; row < std::min(contents.size(), rows_.size()); ++row) {
    if (changed_[row]) continue;
    rows_[row].content = contents[row];
    list.items[qsizetype(row)] = failRowText(rows_[row]);
  }
  requestPush();
  refreshForm();
}

void CFailFoldersDlg::onCommand(int id) {
  if (id != change) return;
  const int row = control(folderList).current;
  if (row < 0 || std::size_t(row) >= rows_.size()) {
    prompts_.message(QStringLiteral("Please select a fail folder"));
    return;
  }
  changeFolder(row);
}

void CFailFoldersDlg::changeFolder(int row) {
  FailFolderRow& shown = rows_[std::size_t(row)];
  CEditActionNameDlg edit(0, nullptr, QStringLiteral("Fail Folder"), shown.path);
  if (runDialog_(edit) != IDOK) return;
  QString changed = edit.typed();
  if (!changed.endsWith(u'/')) changed += u'/';
  // The match ignores case as failFolderRows does, so the templates counted in this row are the
  // ones reached. shown.path must keep the old path until the loop is done.
  for (templateType* node : model_.templateNodes()) {
    if (node->failfolder.compare(shown.path, Qt::CaseInsensitive) == 0) node->failfolder = changed;
  }
  shown.path = changed;
  shown.content.reset();
  // The worker may still report a count of the old path; without this mark takeCounts would put
  // those figures beside the new one.
  changed_[std::size_t(row)] = true;
  control(folderList).items[row] = changed;
  requestPush();
}

}  // namespace dialogs
