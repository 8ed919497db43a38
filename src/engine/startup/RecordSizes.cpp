#include "engine/startup/RecordSizes.h"

#include "app/Logs.h"
#include "engine/download/DownloadProgress.h"
#include "engine/ftp/FtpClient.h"
#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/HttpTransfer.h"
#include "engine/upload/UploadProgress.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/VirtualAction.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"
#include "platform/GuiChannel.h"

#include <QDirIterator>

void traceRecordSizes() {
  // The trace keeps the names its readers know; where a name has no record
  // of its own here, the record that does its job is measured.
  logSizeof("CFtpConnection", sizeof(ftp::FtpClient));
  logSizeof("CFileFind", sizeof(QDirIterator));
  logSizeof("CHttpFile", sizeof(HttpTransfer));
  logSizeof("FolderNode", sizeof(FolderNode));
  logSizeof("File", sizeof(File));
  logSizeof("CInternetSession", sizeof(CVandrelInternetSession));
  logSizeof("downloadProgress", sizeof(downloadProgress));
  logSizeof("uploadProgress", sizeof(uploadProgress));
  logSizeof("subFolderType", sizeof(subFolderType));
  logSizeof("monitorFile", sizeof(monitorFile));
  logSizeof("virtualAction", sizeof(virtualAction));
  logSizeof("GUIMessageDelType", sizeof(platform::GuiObject));
  logSizeof("FoundFile", sizeof(FoundFile));
}
