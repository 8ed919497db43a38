#include "engine/startup/FilesInWorkLoader.h"

#include "app/Logs.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/settings/FilesXml.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The next step of these only reports to Quorvane: the copy is not needed.
bool waitsOnlyForQuorvane(const File& record) {
  return (record.state() == fileAwaitingReceipt || record.state() == filePackageReady) &&
         record.waitType != waitUploadConfirmation;
}

}  // namespace

int loadFilesXml(ActiveFiles& list, const QString& path, const std::vector<templateType*>& templates, const FilesInWorkOptions& options) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return 0;
  std::vector<std::unique_ptr<File>> records = readFilesXml(file.readAll(), path, templates);
  int taken = 0;
  // Deleted after the lock is left, like every record.
  std::vector<std::unique_ptr<File>> dropped;
  ActiveFilesLock lock = list.lock();
  for (std::unique_ptr<File>& record : records) {
    if (!record->fileTemplate() && !record->failFile.path().contains(QLatin1Char('/'))) {
      // The copy is the only one left of the file: it goes to the default
      // fail folder instead of being deleted.
      writelog("File : %s %s failfile (%s) not valid , the file goes to the default fail folder %s", record->folder,
               record->name, record->failFile, options.defaultFailFolder);
      record->failFile = options.defaultFailFolder + record->name;
    } else if (!options.superdebug && !record->tempName.isEmpty()) {
      const QFileInfo copy(record->tempName);
      if (copy.exists()) {
        record->size = static_cast<std::uint64_t>(copy.size());
      } else if (record->movedToFail) {
        // Its copy went to the fail folder, where the file is safe: nothing
        // is lost, so the user log (read at every start) is not told.
        debugLog("File : %s %s is in its fail folder %s, record removed", record->folder, record->name,
                 record->failFile);
        dropped.push_back(std::move(record));
        continue;
      } else if (!waitsOnlyForQuorvane(*record)) {
        writelog("File : %s %s Unable to find tempfile %s, file removed", record->folder, record->name,
                 record->tempName);
        dropped.push_back(std::move(record));
        continue;
      }
    }
    list.append(std::move(record));
    ++taken;
  }
  unlockActiveFiles(lock);
  debugLog("files.xml: %i files in work", taken);
  return taken;
}
