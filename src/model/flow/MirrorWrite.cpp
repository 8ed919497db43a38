/*
 * Ties an entry in a mirror folder's write list to the lifetime of an object: unless one of the
 * finished calls came first, the destructor removes it.
 */
#include "model/flow/MirrorWrite.h"

#include "model/flow/FolderNode.h"
#include "model/scan/SubFolder.h"

MirrorWrite::MirrorWrite(FolderNode& target, File& file, const QString& name) : file_(file) {
  // Without an entry the other methods do nothing, so callers need not ask whether the folder
  // mirrors.
  if (target.settings.mirror == mirrorOff) return;
  folder_ = &target.rootSubFolder;
  entry_ = folder_->addWriteFile(file, name);
}

MirrorWrite::~MirrorWrite() {
  if (entry_ != nullptr && !finished_) folder_->deleteWriteFile(file_, entry_);
}

void MirrorWrite::finished(const QString& finalName, const QString& path) {
  if (entry_ == nullptr) return;
  folder_->finishWriteFile(*entry_, finalName, &path, 0);
  finished_ = true;
}

void MirrorWrite::finishedRemote(const QString& finalName, std::int64_t listedTime) {
  if (entry_ == nullptr) return;
  folder_->finishWriteFile(*entry_, finalName, nullptr, listedTime);
  finished_ = true;
}
