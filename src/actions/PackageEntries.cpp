/*
 * Turns one file and the action it has reached into a `<package>` element. writePackageAction
 * first chooses the `<action>` attributes by the action's kind, then wraps them with the file's
 * name, guid, hash, time and project. Building an entry is not a pure read: it may restart the
 * file's wait clock, mark its status package or give it a wait guid, and a later entry for the
 * same file builds on those marks.
 */
#include "actions/PackageEntries.h"

#include "actions/AMoveCopyFolder.h"
#include "actions/quorvane/AMoveCopyQuorvane.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "app/Guid.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/quorvane/WaitFiles.h"
#include "model/settings/ModelServices.h"
#include "model/xml/XmlText.h"
#include "platform/Clock.h"

namespace actions {
namespace {

// Zero-padded fields in the time's own zone, without conversion: 14:07:09 and 45 ms ends the text
// with "_14-07-09-045".
QString timeText(const QDateTime& time) {
  const QDate d = time.date();
  const QTime t = time.time();
  return QString::asprintf("%4d-%02d-%02d_%02d-%02d-%02d-%03d", d.year(), d.month(), d.day(), t.hour(), t.minute(),
                           t.second(), t.msec());
}

// -1 stands both for another type of action and for a folder action that does not wait.
int waitStatusOf(const ActionNode& action) {
  const auto* node = dynamic_cast<const AMoveCopyFolder*>(&action);
  return node && node->waitsForStatusBeforeMove() ? node->waitStatusId : -1;
}

// Another waiting or active file of the same item already waits for Quorvane.
bool waitsMoreThanOnce(const File& file, ModelServices& services) {
  // The waiting list is asked first; the files in work are searched only when it has no match.
  if (services.waitFiles.findByItemCode(file.itemCode, &file.projectCode, nullptr) != nullptr) return true;
  for (const auto& record : services.flowModel.activeFiles().records()) {
    const File& other = *record;
    // The file is itself in work at a waiting action, so without the first test it would count as
    // its own duplicate.
    if (&other == &file || other.tempName != file.tempName || other.folder != file.folder) continue;
    const ActionNodeBase* action = other.getCurrentAction();
    if (action && action->waitsForStatusBeforeMove()) return true;
  }
  return false;
}

// The status an upload carries: the matching status entry's with
// `setstatus` 2 (-1 when none matches), else the action's own.
int uploadStatus(const ActionNode& action, const File& file) {
  if (action.setStatus != 2) return action.statusId;
  const auto entry = action.statusPrefixes.findMatch(file, nullptr, false, nullptr);
  // In a status list the entry's prefixFolder carries the status id, not a folder.
  return entry ? entry->prefixFolder : -1;
}

// Compares addresses: both placeholder projects count as unknown here, though only nullProject
// suppresses the `<info>` element below.
bool projectUnknown(const File& file) {
  return file.project == &FlowModel::nullProject || file.project == &FlowModel::noProject;
}

}  // namespace

// Both empty returns come before packageKind or the file is changed, so an action that reports
// nothing leaves no trace in the message.
QString writePackageAction(const ActionNode& action, File& file, ModelServices& services, QString& packageKind,
                           const QDateTime& time) {
  QString attributes;
  QString kind;
  switch (action.kind()) {
    case actionUploadQuorvane:
      // The arguments go in with one arg call, so a "%1" inside an upload name is not taken for a
      // placeholder.
      attributes = QStringLiteral("name=\"FILE\" size=\"%1\" uploadname=\"%2\" move=\"%3\"")
                       .arg(QString::number(file.size), xmlEscapeCopy(file.extras().uploadName),
                            action.copies() ? QStringLiteral("0") : QStringLiteral("1"));
      // The wait for the upload's confirmation counts from this report.
      file.waitStart = platform::tickCount();
      kind = QStringLiteral("FILE");
      break;
    case actionAddProject: {
      if (!projectUnknown(file)) return {};
      const serverFolderType* group = QuorvanePoster(action).groupForFile(file);
      attributes = QStringLiteral("name=\"NEWPROJECT\" projectgroup_id=\"%1\" project_code=\"%2\"")
                       .arg(QString::number(group ? group->id : -1), xmlEscapeCopy(file.projectCode));
      kind = QStringLiteral("ADDPROJECT");
      break;
    }
    // A waiting action reports twice: WAIT while statusCodeChange is still empty, STATUS_RECEIPT
    // once it holds something. An action that does not wait reports a plain STATUS.
    case actionMoveCopyFolder:
      if (!action.waitsForStatusBeforeMove()) {
        attributes = QStringLiteral("name=\"STATUS\"");
        kind = QStringLiteral("STATUS");
        file.editExtras().statusPackage = true;
      } else if (!file.extras().statusCodeChange.isEmpty()) {
        attributes = QStringLiteral("name=\"STATUS_RECEIPT\" waitstatus=\"%1\"").arg(waitStatusOf(action));
        kind = QStringLiteral("STATUSRECEIPT");
      } else {
        // Created only once, so a repeated WAIT and the later receipt carry the same guid.
        if (file.extras().waitGuid.isNull()) file.editExtras().waitGuid = CGuid::create();
        attributes = QStringLiteral("name=\"WAIT\" waitstatus=\"%1\" move=\"%2\"")
                         .arg(QString::number(waitStatusOf(action)),
                              action.copies() ? QStringLiteral("0") : QStringLiteral("1"));
        if (waitsMoreThanOnce(file, services)) attributes += QStringLiteral(" multiple=\"1\"");
        kind = QStringLiteral("WAIT");
      }
      break;
    default:
      return {};
  }
  if (packageKind.isEmpty()) packageKind = kind;

  QString packageName = file.extras().packageName.isEmpty() ? file.name : file.extras().packageName;
  // For a waiting action the name stays as chosen above, even with `setstatus` 2.
  if (action.setStatus == 2 && !action.waitsForStatusBeforeMove()) {
    // Quorvane knows the file by the name its status entry gives it.
    packageName = file.name;
    action.statusPrefixes.findMatch(file, &packageName, false, nullptr);
  }
  QString entry = QStringLiteral("<package filename=\"%1\" name=\"%2\"").arg(xmlEscapeCopy(packageName), xmlEscapeCopy(file.folder));
  if (!file.extras().waitGuid.isNull()) entry += QStringLiteral(" guid=\"%1\"").arg(file.extras().waitGuid.toString());
  entry += QStringLiteral(">\n<action %1 />\n").arg(attributes);
  entry += QStringLiteral("<file hash=\"%1\" modified=\"%2\"/>\n").arg(file.hash, timeText(time));
  if (file.project != &FlowModel::nullProject) {
    entry += QStringLiteral("<info project_id=\"%1\" itemcode=\"%2\" ")
                 .arg(QString::number(file.project->id), xmlEscapeCopy(file.itemCode));
    if (action.kind() == actionUploadQuorvane) {
      const int status = uploadStatus(action, file);
      // -1 means no status, and the attribute is then left out instead of being sent as -1.
      if (status != -1) entry += QStringLiteral(" statuscode=\"%1\"").arg(status);
      // The cast is unchecked and relies on the kind test above. Upload type 0 gives note 1 and
      // type 1 gives note 2, both with layer -1; type 2 gives layer 1 and note -1.
      const int uploadType = static_cast<const AMoveCopyQuorvane&>(action).uploadType;
      entry += uploadType == 2 ? QStringLiteral(" layer=\"1\" note=\"-1\"")
                               : QStringLiteral(" layer=\"-1\" note=\"%1\"").arg(uploadType + 1);
    }
    entry += QStringLiteral("/>\n");
  }
  entry += QStringLiteral("</package>\n");
  return entry;
}

}  // namespace actions
