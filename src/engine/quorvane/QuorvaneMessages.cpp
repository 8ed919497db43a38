/*
 * Builds and posts the PACKAGE message, and reports files that wait too long for an upload
 * confirmation. processmessages collects the files under the active-files lock, marks them
 * fileAwaitingReceipt and lets that lock go before postText, so it is not held during the
 * transfer. A failed post puts the marked files back to filePackageReady. checkUploadConfirmations
 * likewise gathers its text under the lock and reports it afterwards.
 */
#include "engine/quorvane/QuorvaneClient.h"

#include "app/cipher/Base64.h"
#include "app/Guid.h"
#include "app/Logs.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/xml/XmlText.h"
#include "platform/Clock.h"

#include <QDateTime>

#include <set>

namespace {

constexpr std::uint64_t confirmationLimitMs = 480'000;

// The package entries of one file: its actions from the current one on, as
// long as the file waits at an action for a status code.
void writeFileActions(File& file, ModelServices& services, QString& message, QString& packageKind,
                      const QDateTime& now) {
  const auto waits = [](const ActionNodeBase* action) { return action && action->waitsForQuorvaneStatus(); };
  const std::vector<ActionNodeBase*> actions = file.fileTemplate()->actions();
  int index = file.actionIndex();
  // A file that stands at a waiting action with no statusPackage and no status change starts one
  // action earlier, so that the action before the wait is reported too: at index 3 the loop begins
  // with 2.
  if (index > 0 && index < int(actions.size()) && waits(actions[std::size_t(index)]) && !file.extras().statusPackage &&
      file.extras().statusCodeChange.isEmpty()) {
    --index;
  }
  std::set<const FolderNode*> reported;
  for (; index < int(actions.size()); ++index) {
    const ActionNodeBase* action = actions[std::size_t(index)];
    const FolderNode* folder = action->folderLinks().destination;
    bool include = true;
    if (action->kind() == actionMoveCopyFolder) {
      // A waiting folder action is left out when an earlier waiting action of this loop had the
      // same destination, unless it sets a status itself.
      include = action->setsQuorvaneStatus() || (waits(action) && !reported.contains(folder));
    }
    if (include) {
      message += action->packageEntry(file, services, packageKind, now);
    }
    if (waits(action)) reported.insert(folder);
    // This tests the file's current action, not the one of this pass: a file that does not wait,
    // or has a status change, gets a single pass, while a waiting one runs on to the last action.
    if (!(waits(file.getCurrentAction()) && file.extras().statusCodeChange.isEmpty())) break;
  }
}

}  // namespace

void QuorvaneClient::processmessages() {
  std::lock_guard request(requestLock_);
  savedReplyName_.clear();
  const QDateTime now = QDateTime::currentDateTime();
  const QString stamp = PackagesFolder::stamp(now);
  QString message;
  QString packageKind;
  int count = 0;
  {
    auto files = documents_.model().activeFiles().lock();
    const CGuid::Bytes guid = CGuid::create().bytes();
    // 16 bytes make 24 Base64 characters, the last two of them padding, so the first 22 carry the
    // whole id.
    const QString packageId =
        QString::fromLatin1(base64::encode(QByteArrayView(reinterpret_cast<const char*>(guid.data()), 16))).left(22);
    message = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<vandrel type=\"PACKAGE\" packageid=\"") +
              packageId + QStringLiteral("\" stamp=\"") + stamp + QStringLiteral("\">\n");
    documents_.setAwaitedPackageId(packageId);
    documents_.services().receipts.writeXML(message, packageId);
    message += QStringLiteral("<packages>\n");
    for (const auto& record : documents_.model().activeFiles().records()) {
      File* file = record.get();
      // Files beyond the limit keep their state for a later message: of 130 ready files with a
      // limit of 100, 30 stay filePackageReady.
      if (count >= settings_.maxPackageSize) break;
      if (file->state() != filePackageReady && file->state() != fileAwaitingReceipt) continue;
      // A file still awaiting a receipt is sent again and takes the id of this message in place of
      // the earlier one.
      file->guid = packageId;
      if (file->fileTemplate() == nullptr) {
        message += QStringLiteral("<package filename=\"%1\" name=\"%2\">\n").arg(xmlEscapeCopy(file->name), xmlEscapeCopy(file->folder));
        message += QStringLiteral("<action name=\"FAIL\" failreason=\"%1\" failfile=\"%2\"/></package>\n")
                       .arg(xmlEscapeCopy(file->failure().message), xmlEscapeCopy(file->failFile.path()));
      } else {
        writeFileActions(*file, documents_.services(), message, packageKind, now);
      }
      file->setState(fileAwaitingReceipt);
      ++count;
    }
  }
  debugLog("processmessages, %i files", count);
  if (count == 0) return;
  message += QStringLiteral("</packages>\n</vandrel>\n");
  if (!postText(message, false, stamp + QStringLiteral("Update_") + packageKind)) {
    // Reported again by the next message.
    auto files = documents_.model().activeFiles().lock();
    for (File* file : documents_.model().activeFiles().filesInState(fileAwaitingReceipt)) file->setState(filePackageReady);
  }
}

void QuorvaneClient::checkUploadConfirmations() {
  const std::uint64_t now = platform::tickCount();
  const std::uint64_t lastConfirmation = documents_.lastConfirmationTick();
  bool noneConfirmed = true;
  int counted = 0;
  QString lines;
  {
    auto files = documents_.model().activeFiles().lock();
    const auto& list = documents_.model().activeFiles().records();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      const File& file = **it;
      if (file.waitType != waitUploadConfirmation) continue;
      // A confirmation that came after this file began to wait shows that others get through, so
      // the report becomes illegalFilesUploaded instead of noUploadConfirmation. Files still
      // within the limit count for this too.
      if (file.waitStart < lastConfirmation) noneConfirmed = false;
      // A wait of exactly 480000 ms is not yet late. Late files are all counted, but only ten get
      // a line.
      if (now - file.waitStart <= confirmationLimitMs) continue;
      ++counted;
      if (counted <= 10) {
        lines += platform::formatText("file %i waited %lu minutes, %s%s project : %s projectcode %s itemcode %s \n",
                                      counted, static_cast<unsigned long>((now - file.waitStart) / 60'000), file.folder,
                                      file.name, file.project ? file.project->name : QString(), file.projectCode,
                                      file.itemCode);
      }
    }
  }
  if (counted == 0) return;
  QString text = platform::formatText("%i files have waited more than 8 minutes for upload confirmation\n", counted);
  if (noneConfirmed) {
    text += platform::formatText("No Files have received uploadconfirmation in %lu minutes\n",
                                 static_cast<unsigned long>((now - lastConfirmation) / 60'000));
  }
  text += QStringLiteral("Oldest files with errors :\n") + lines;
  postQuorvaneError(noneConfirmed ? noUploadConfirmation : illegalFilesUploaded, text);
}
