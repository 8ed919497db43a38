// The body of the move-or-copy-to-folder action (kind 3): delivers a file in
// work to the action's destination folder with the overwrite rule of the
// action (doMC). The action class calls it from its doAction.
//
// The status-code wait and the activation by Quorvane hold the file before
// delivery (QuorvaneStatus.h); the rename rules give the name it is delivered
// under (RenameRules.h); the item's metadata is fetched from or posted to
// Quorvane around the rename. With mail first, the file is held for like
// files (collecting) and then queued for the send-mail worker, which returns
// it mailed. A file that carries PDF text changes is delivered as the
// changed copy of its PDF (engine/pdftext/PdfTextJobs.h).
#pragma once

#include "pdf/FontSettings.h"

#include <QString>

#include <functional>

class ActionNodeBase;
class ActiveFiles;
class File;
class FolderNode;
struct emailSendStruct;

namespace actions {

// The kind-3 settings this body reads besides the common ones of the action,
// and the action's own steps it calls (each but postPending may be null:
// nothing to do).
struct MoveCopyFolderSettings {
  const emailSendStruct* email = nullptr;  // the action's mail settings; null: none
  // Posts the file's pending activation document; false when processing
  // stopped while it waited for its turn.
  std::function<bool(File& file)> postPending;
  // The item's metadata from Quorvane before delivery (`uploadmetadata` 2)
  // and to Quorvane after the rename (1); false: the file went on its retry path.
  std::function<void(File& file)> requestMetaData;
  std::function<bool(File& file)> uploadMetaData;
  // The action's rename step (null without rules): true when the file may be
  // delivered under `name`; may set another target folder.
  std::function<bool(QString& name, File& file, FolderNode** target)> rename;
  int statusWaitId = -1;       // `statuswaitid`, with `enablestatuswait`
  pdf::FontSettings pdfFonts;  // for the PDF text changes (FlowModel::pdfFonts)
};

// The mail-first step: false while the file is held for collecting (state 7,
// timed) or queued for the send-mail worker (state 19); true once mailed or
// when the action sends no mail.
bool passMailFirst(ActiveFiles& active, const emailSendStruct& email, File& file);

// True when the action is finished for the file.
bool moveCopyFolderAction(ActionNodeBase& action, const MoveCopyFolderSettings& settings, File& file);

}  // namespace actions
