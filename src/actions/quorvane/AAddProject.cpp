/*
 * Sees to it that a file's project exists in Quorvane before the file moves on. A file without a
 * project goes to requestProject, which asks for the project or lets another file ask, and leaves
 * the file waiting. A file with a project has its group checked, then its metadata requested and
 * uploaded, with renaming in between, and is finally moved or copied. Files of the same project
 * code coordinate through addProjectFlag and the shared list of active files, read under its lock.
 */
#include "actions/quorvane/AAddProject.h"

#include "actions/ActionFactory.h"
#include "actions/import/QuorvaneImportDocument.h"
#include "actions/quorvane/QuorvanePoster.h"
#include "actions/rename/RenameRules.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "engine/MoveCopy.h"
#include "engine/processing/FilesInWork.h"
#include "engine/quorvane/QuorvaneClient.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/files/FileListLock.h"
#include "model/files/FileQueues.h"
#include "model/flow/ActionEnvironment.h"
#include "model/flow/FlowModel.h"
#include "model/flow/ModelLookups.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/xml/CSave.h"
#include "pdf/PageInfo.h"
#include "pdf/PdfError.h"

#include <algorithm>

namespace actions {

AAddProject::AAddProject() : ActionNode(kindInfo(actionAddProject), false) { setProjectGroup = 1; }

void AAddProject::readKindAttributes(ElementAttributes& a, const ActionElementContext&) {
  checkProjectGroup = a.notZero(QStringLiteral("checkprojectgroup"));
  pageRange = a.number(QStringLiteral("pagerange"));
  customViewId = a.number(QStringLiteral("customviewid"));
  areaId = a.number(QStringLiteral("areaid"));
  // Taken only when present, so an absent attribute leaves the member's default; the same goes for
  // the waiting time.
  if (const auto v = a.take(QStringLiteral("maxpage"))) maxPage = leadingNumber(*v);
  if (const auto v = a.take(QStringLiteral("waittime"))) waitTime = leadingNumber(*v);
  useCustomView = a.isOne(QStringLiteral("usecustomview"));
}

unsigned AAddProject::writeAttributes(CSave& out) const {
  addIntAttribute(out, "checkprojectgroup", checkProjectGroup ? 1 : 0);
  addIntAttribute(out, "pagerange", pageRange);
  addIntAttribute(out, "customviewid", customViewId);
  addIntAttribute(out, "areaid", areaId);
  addIntAttribute(out, "maxpage", maxPage);
  addIntAttribute(out, "waittime", waitTime);
  out.addBoolAttribute(QStringLiteral("usecustomview"), useCustomView);
  return 0;
}

namespace {

// The page count of the file in work, for a custom view over the whole PDF.
int pdfPageCount(const File& file) {
  // The PDF library's own error text goes to the debug log, and the failure is thrown on as the
  // action's error with just the file name.
  try {
    return pdf::openForInfo(file.tempName, [](const QString& warning) { debugLog("PDF warning: %s", warning); }).pageCount;
  } catch (const pdf::PdfError& e) {
    debugLog("Could not open PDF %s: %s", file.tempName, e.text());
    throwFail("Could not open PDF %s", file.name);
  }
}

}  // namespace

bool AAddProject::doAction(File& file, ActionEnvironment& environment) {
  debugLog("processAction %s file: %s%s action nr : %i %x", QStringLiteral("addproject"), file.folder, file.name,
           file.actionIndex(), traceAddress(&file));
  QString name = file.name;
  const QuorvanePoster poster(*this);
  const serverFolderType* group = poster.groupForFile(file);
  if (group == nullptr) {
    // A file the prefix list failed is on its way out; any other would run
    // into the same missing group for ever.
    if (file.fileTemplate() != nullptr) {
      file.logError(true, "No project group is set for the new project %s of file %s%s", file.projectCode, file.folder,
                    file.name);
    }
    return false;
  }
  // Two shared placeholder objects stand for "no project" and are recognised by address, not by
  // content.
  if (file.project == &FlowModel::nullProject || file.project == &FlowModel::noProject) {
    return requestProject(file, *group);
  }

  const ProjectType& project = *file.project;
  // A project with group id -1 passes, as no group is known for it. With the check on, a project
  // in group 4 fails when the action sets group 7.
  if (checkProjectGroup && project.project_group_id != -1 && project.project_group_id != group->id) {
    QString projectGroupName;
    {
      // The name is copied under the lock, which the inner block releases before the error is
      // thrown. It stays empty if the group isn't found.
      FlowModel& lists = environment.services.flowModel;
      std::lock_guard lock(lists.quorvaneListsLock);
      if (const serverFolderType* own = getServerFolder(lists, project)) projectGroupName = own->name;
    }
    throwFail("Error 120: Existing project (code %s name %s projectgroup %s) is in other project group than action is "
            "trying to set (%s)",
            project.filename_text, project.name, projectGroupName, group->name);
  }
  poster.requestMetaData(file);
  FolderNode* target = nullptr;
  // Without rename rules renameFile is skipped and the target stays null, which is what doMC then
  // receives.
  if (hasRenameRules() && !renameFile(*this, name, file, &target)) return false;
  if (!poster.uploadMetaData(file, 0)) return false;
  return doMC(*this, file, name, target);
}

// Returns false on every path, because the file cannot go on until the project exists; it is left
// waiting or ready for the package message.
bool AAddProject::requestProject(File& file, const serverFolderType& group) {
  const bool collects = useCustomView && pageRange == pageRangeFromWaitingFiles;
  // Start values for the minimum and maximum below, replaced by the first item: items 3, 7 and 5
  // give pages 3 to 7.
  int firstPage = 9999;
  int lastPage = 0;
  bool requests = true;
  {
    const ActiveFiles& active = ownModel().activeFiles();
    ActiveFilesLock lock = active.lock();
    // Counts files in any action of this kind with the same project code, ignoring case. The last
    // file without a flag asks: of A, B and C, A sees B and C unflagged, marks itself and waits, B
    // does so because of C, and C finds only flagged ones and sends the request.
    for (const auto& record : active.records()) {
      File& other = *record;
      const ActionNodeBase* action = other.getCurrentAction();
      if (action == nullptr || action->kind() != actionAddProject ||
          other.projectCode.compare(file.projectCode, Qt::CaseInsensitive) != 0) {
        continue;
      }
      // Stands before the flag test, so files that already wait still widen the page range.
      if (collects) {
        const int item = leadingNumber(other.itemCode);
        firstPage = std::min(firstPage, item);
        lastPage = std::max(lastPage, item);
      }
      if (&other == &file || other.extras().addProjectFlag) continue;
      // The other file asks for the project; this one only waits for it.
      requests = false;
      file.editExtras().addProjectFlag = true;
      if (collects) {
        // Starts the asking file's timer anew, giving more files time to gather. Minutes become
        // milliseconds in 64 bits, 2 giving 120000, and a negative time counts as 0. The tick is
        // read after the timer is set.
        other.setTimer(std::uint64_t(std::max(waitTime, 0)) * 60'000, true, waitCustomProject);
        noteTimedFile(other, other.activationTick());
      }
    }
  }
  if (requests) {
    if (!useCustomView) {
      // The next PACKAGE message asks Quorvane for the project.
      ActiveFilesLock lock = lockListOf(file);
      file.setState(filePackageReady);
      return false;
    }
    switch (pageRange) {
      case pageRangeFromPdf:
        firstPage = 1;
        lastPage = pdfPageCount(file);
        break;
      case pageRangeFromWaitingFiles:
        // The first pass only starts the timer and leaves. On the pass after it has fired, the
        // scan above has run again, so the range includes files that came in meanwhile.
        if (!file.timerActivated) {
          // Files of the same project gather meanwhile.
          ActiveFilesLock lock = lockListOf(file);
          file.setTimer(std::uint64_t(std::max(waitTime, 0)) * 60'000, true, waitCustomProject);
          file.setState(fileWaiting);
          noteTimedFile(file, file.activationTick());
          return false;
        }
        break;
      // Any other page range value means the fixed range from 1 to maxPage.
      default:
        firstPage = 1;
        lastPage = maxPage;
    }
    CustomViewProject project;
    project.groupId = group.id;
    project.groupName = group.name;
    project.projectCode = file.projectCode;
    project.customViewId = customViewId;
    project.areaId = areaId;
    project.firstPage = firstPage;
    project.lastPage = lastPage;
    const std::shared_ptr<QuorvaneClient> client = ownModel().quorvaneClient();
    if (!client) throwW("No Quorvane server is set, the project %s cannot be requested", file.projectCode);
    // A failed post is queued: the file waits for the project in any case.
    QuorvanePoster(*this).postDocument(customViewProjectDocument(client->settings().importNamespace, project), file,
                        postAddNewProjectDummy, true);
    // Marks the file as having asked, so scans for other files of this project don't step back for
    // it.
    file.editExtras().addProjectFlag = true;
  }
  // Reached both by the file that asked and by those that leave it to another. The wait type is
  // set before the state under one lock, so a reader holding that lock doesn't see the file
  // waiting with an old type.
  ActiveFilesLock lock = lockListOf(file);
  file.waitType = waitProjectCode;
  file.setState(fileWaiting);
  return false;
}

}  // namespace actions
