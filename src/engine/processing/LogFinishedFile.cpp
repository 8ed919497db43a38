/*
 * Turns the outcome of a file into one log line and, when the flow animation is on, an icon
 * message to the window. A file with a template takes its texts and target from its current
 * action, which is also notified and counted; one without takes the failure message and fail node.
 * Both branches meet at the animation and the final append.
 */
#include "engine/processing/LogFinishedFile.h"

#include "engine/processing/FileLogs.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "platform/GuiChannel.h"
#include "platform/LocalClock.h"

#include <QDateTime>

#include <QStringList>

#include <memory>

namespace {

// The icon of a file without template in the diagram animation.
constexpr int failedFileIcon = 51;

}  // namespace

void logFinishedFile(FileLogs& logs, File& file, bool failed, const QString& listText) {
  const QDateTime now = platform::currentLocalDateTime();
  FlowNode* target = nullptr;
  // With the leading time these are fields one to four, so a failed line's mark lands in the
  // fifth, where the loader looks for it. A finished line ends with six fields, a failed one with
  // seven.
  QStringList fields{file.projectCode, file.name, file.folder};
  bool active = false;
  FileLogs::Kind kind = FileLogs::finished;

  if (file.fileTemplate()) {
    ActionNodeBase* action = file.getCurrentAction();
    // Without a current action there is no line, notification or count.
    if (!action) return;
    const int index = file.actionIndex();
    if (index >= 0 && index < file.failure().actionsDone.size()) file.editFailure().actionsDone[index] = 1;
    action->notify(file);
    const QString status = action->postStatus(file);
    action->updateDbCounter(file);
    QString actionText = listText.isEmpty() ? action->getListText(file) : listText;
    if (action->kind() != actionUploadQuorvane) actionText += action->getLogName(file);
    target = action->getTargetNode(file);
    if (FlowModel* model = action->flowModel()) action->stats.add(file.size, statsType::actionKind, model->statistics);
    fields << actionText << status;
  } else {
    file.sanitizeMessage();
    kind = FileLogs::failed;
    if (failed) {
      // A repeated rejection with the same name and folder stops here until the earlier line loses
      // its active mark.
      if (logs.hasActiveFailure(file.name, file.folder)) return;
      active = true;
    }
    // The mark or fail path and the message, then the (empty) status text.
    fields << (active ? QString::fromLatin1(activeMark) : file.failFile) << file.failure().message << QString();
    target = file.extras().failNode;
  }

  if (target && !failed && target->flowModel() && target->flowModel()->processingSettings().flowAnimation) {
    auto entry = std::make_unique<logEntryType>();
    entry->node = target;
    entry->value = file.fileTemplate() ? file.icon : failedFileIcon;
    entry->data = static_cast<std::int64_t>(file.id());
    platform::guiChannel().postRecord(platform::GuiRecord::animateIcon, std::move(entry));
  }
  logs.addLine(kind, FileLogs::formatLine(now, fields), active);
}
