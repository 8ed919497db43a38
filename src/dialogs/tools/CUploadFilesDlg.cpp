/*
 * Queues files for a background upload and mirrors its progress in a status list and a file table.
 * onInit() creates the upload only when an account is set; the other methods treat a null upload_
 * as "nothing can be queued". Reports from the upload go into pending_ under reportsLock_, and
 * delivery_ then calls takeReports() on the dialog's thread, which moves the lines to the list and
 * rebuilds the table. Closing by either way stops the upload.
 */
#include "dialogs/tools/CUploadFilesDlg.h"

#include "dialogs/presenters/Prompts.h"
#include "platform/Format.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace dialogs {

namespace {

// The lowest byte is red, as in a Windows COLORREF, so 0x0000FF is red and not blue.
constexpr int uploadRowGreen = 0x008000;
constexpr int uploadRowRed = 0x0000FF;
constexpr int uploadRowWhite = 0xFFFFFF;

QString uploadStateText(const SupportUpload::Entry& entry) {
  switch (entry.state) {
    case SupportUpload::EntryState::waiting: return QStringLiteral("Waiting");
    // A percent of 40 reads "40 %"; the second percent sign has no digit after it, so arg() leaves
    // it alone.
    case SupportUpload::EntryState::uploading: return QStringLiteral("%1 %").arg(entry.percent);
    case SupportUpload::EntryState::ok: return QStringLiteral("OK");
    case SupportUpload::EntryState::error: return QStringLiteral("Error");
  }
  return {};
}

}  // namespace

// delivery_ only stores the callback here; takeReports() cannot run before something posts, which
// needs the upload made in onInit().
CUploadFilesDlg::CUploadFilesDlg(Setup setup, Prompts& prompts)
    : CToolTipDlg(dialogIdUploadFiles, true, QStringLiteral("Upload files to Quorvane FTP"),
                  {{0, ControlKind::group, QStringLiteral("FTP Status")},
                   {statusList, ControlKind::list, {}},
                   {0, ControlKind::group, QStringLiteral("Files (You can Drag && Drop files or folders into this window)")},
                   {fileTable, ControlKind::table, QStringLiteral("Filename\tStatus\tSize (KB)\tFolder")},
                   {addFiles, ControlKind::button, QStringLiteral("Add Files")},
                   {addStandardFiles, ControlKind::button, QStringLiteral("Add standard Vandrel files")}}),
      setup_(std::move(setup)), prompts_(prompts), delivery_([this] { takeReports(); }) {}

// The thread goes before the delivery it posts to.
CUploadFilesDlg::~CUploadFilesDlg() { upload_.reset(); }

void CUploadFilesDlg::onInit() {
  if (!setup_.account.isSet()) {
    // upload_ stays null from here on, which disables both buttons and refuses drops.
    control(statusList).items << QStringLiteral(
        "No upload account is set (Vandrel.ini, section Support: uploadhost, uploaduser, uploadpasswordc2)");
    return;
  }
  // Runs on the reporting thread, so it touches only pending_ and delivery_, never the controls.
  // The lock is released before the delivery is posted. An empty line adds no status text and just
  // asks for a fresh table.
  const auto post = [this](const QString& line) {
    {
      std::lock_guard hold(reportsLock_);
      if (!line.isEmpty()) pending_ << line;
    }
    delivery_.post();
  };
  // The target folder is worked out once from the current time, so all files queued in this dialog
  // share it.
  upload_ = std::make_unique<SupportUpload>(
      setup_.account, SupportUpload::uploadFolder(setup_.serverFolder, QDateTime::currentDateTime()), setup_.programFolder,
      SupportUpload::Reports{post, [post] { post({}); }, {}}, setup_.delays);
}

void CUploadFilesDlg::updateRules() {
  setEnabled(addFiles, upload_ != nullptr);
  setEnabled(addStandardFiles, upload_ != nullptr);
  setText(IDOK, upload_ && upload_->running() ? QStringLiteral("Abort") : QStringLiteral("Close"));
}

void CUploadFilesDlg::onCommand(int id) {
  if (!upload_) return;
  if (id == addFiles) {
    // An empty choice queues nothing, since the loop then has no file to add.
    const QStringList files = prompts_.chooseFiles(QStringLiteral("Add Files"), QStringLiteral("All (*)"), setup_.programFolder);
    for (const QString& file : files) upload_->addFile(file);
  }
  if (id == addStandardFiles) addStandard();
}

void CUploadFilesDlg::onDropFiles(const QStringList& paths) {
  if (upload_) upload_->drop(paths);
}

void CUploadFilesDlg::onOK() {
  if (upload_) upload_->stop();
}

bool CUploadFilesDlg::onCancel() {
  onOK();
  return true;
}

// Queues a fixed set of names from two folders. filePath() only joins folder and name and does not
// look whether the file exists.
void CUploadFilesDlg::addStandard() {
  const QDir program(setup_.programFolder);
  for (const char* name : {"debugLog.txt", "Projects.xml", "Vandrel.XML", "Vandrel.ini", "Vandrel.log", "finished.log",
                           "failed.log", "xml.log", "debugLogOld.txt", "Mail.log"}) {
    upload_->addFile(program.filePath(QString::fromLatin1(name)));
  }
  const QDir data(setup_.dbFilesFolder);
  for (const char* name : {"storedStatusCodes.dat", "itemCodes.dat", "subfolders.dat", "files.xml", "waitFiles.dat",
                           "fontlist.dat"}) {
    upload_->addFile(data.filePath(QString::fromLatin1(name)), QStringLiteral("DB Files"));
  }
}

// Several posts may arrive as one call, so it takes all pending lines and reads the state of every
// entry anew.
void CUploadFilesDlg::takeReports() {
  {
    std::lock_guard hold(reportsLock_);
    // Copied and cleared under one lock, so a line reported meanwhile is neither lost nor shown
    // twice.
    control(statusList).items << pending_;
    pending_.clear();
  }
  ControlState& table = control(fileTable);
  table.items.clear();
  table.itemColors.clear();
  if (upload_) {
    for (const SupportUpload::Entry& entry : upload_->entries()) {
      // The cells follow the column order of the table's heading. Size is divided by 1000, not
      // 1024: 25000 shows as 25.
      table.items << QStringList{QFileInfo(entry.path).fileName(), uploadStateText(entry),
                                 QString::number(entry.size / 1000), entry.subFolder}
                         .join(u'\t');
      const int text = entry.state == SupportUpload::EntryState::ok      ? uploadRowGreen
                       : entry.state == SupportUpload::EntryState::error ? uploadRowRed
                                                                        : 0;
      // One colour pair per row, in row order; waiting and uploading rows keep the text colour 0,
      // black.
      table.itemColors.emplace_back(uploadRowWhite, text);
    }
  }
  requestPush();
  refreshForm();
}

}  // namespace dialogs
