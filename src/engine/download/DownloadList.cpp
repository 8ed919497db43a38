#include "engine/download/DownloadList.h"

#include "engine/intake/Intake.h"
#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "model/scan/FoundFile.h"
#include "model/scan/SubFolder.h"

#include <utility>
#include <vector>

namespace {

bool onTheList(const FoundFile& entry) {
  return entry.scanState == scanReady || entry.scanState == scanOfferedAgain || entry.scanState == scanDownloading;
}

// The names (with their sub folders' paths) on the list, taken under the locks.
void collect(const subFolderType& sub, std::vector<std::pair<QString, QString>>& names) {
  std::lock_guard guard(sub.lock());
  for (const auto& entry : sub.scan.files) {
    if (onTheList(*entry)) names.emplace_back(sub.pathText(), entry->name);
  }
  for (const auto& child : sub.children) collect(*child, names);
}

}  // namespace

bool downloadListHolds(FolderNode& folder, const File& file, const std::function<bool(const File&)>& like) {
  templateType* node = file.fileTemplate();
  if (!folder.isFtp() || !node || !node->filenameTemplate) return false;
  std::vector<std::pair<QString, QString>> names;
  {
    std::lock_guard tree(folder.treeLock());
    collect(folder.rootSubFolder, names);
  }
  for (const auto& [path, name] : names) {
    if (!node->filenameTemplate->matchFileName(name)) continue;
    // What intake will make of it: the template's codes of the name.
    File coming;
    coming.setFileTemplate(node);
    coming.folder = path;
    coming.hotFolder = &folder;
    if (intake::checkfile(coming, name, nullptr) && like(coming)) return true;
  }
  return false;
}
