#include "engine/startup/FilesInWorkLoader.h"

#include "app/Logs.h"
#include "model/ActiveFiles.h"
#include "model/File.h"
#include "model/FilesXml.h"

#include <QFile>
#include <QFileInfo>

namespace {

// States whose next step reads the temporary copy.
bool needsTemporaryCopy(int state) {
  switch (state) {
    case fileReady:
    case fileProcessing:
    case fileCalculatingHash:
    case fileUploadQueue:
    case fileUploading:
    case fileRetryWait:
      return true;
    default:
      return false;
  }
}

}  // namespace

int loadFilesXml(const QString& path, const std::vector<templateType*>& templates) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  std::vector<std::unique_ptr<File>> records = readFilesXml(file.readAll(), path, templates);
  int taken = 0;
  // Deleted after the lock is left, like every record.
  std::vector<std::unique_ptr<File>> dropped;
  ActiveFilesLock lock = lockActiveFiles();
  ActiveFiles& list = ActiveFiles::instance();
  list.reserve(list.size() + records.size());
  for (std::unique_ptr<File>& record : records) {
    if (needsTemporaryCopy(record->state()) && !record->tempName.isEmpty() && !QFileInfo::exists(record->tempName)) {
      if (record->movedToFail || record->fileTemplate() == nullptr) {
        writelog("File %s%s is no longer in the temporary folder (%s): it failed before Vandrel stopped (fail "
                 "folder copy: %s)",
                 record->folder, record->name, record->tempName, record->failFile);
      } else {
        writelog("File %s%s is no longer in the temporary folder (%s): it was finished before Vandrel stopped",
                 record->folder, record->name, record->tempName);
      }
      dropped.push_back(std::move(record));
      continue;
    }
    list.append(std::move(record));
    ++taken;
  }
  unlockActiveFiles(lock);
  debugLog("files.xml: %i files in work", taken);
  return taken;
}
