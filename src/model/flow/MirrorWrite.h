// A file the program writes into a hot folder that mirrors: it stands in the
// write list of the folder's root sub folder from before its first byte, so
// the folder's scan leaves the name alone while it is written. A write that
// went through is taken into the scan's list by the next listing (as handled
// in a normal mirror, offered in the other types) instead of arriving as a
// new file; a write that did not is taken off the list again when this
// record goes. Folders that do not mirror keep no write list.
#pragma once

#include <QString>

#include <cstdint>

class File;
class FolderNode;
class FoundFile;
class subFolderType;

class MirrorWrite {
 public:
  MirrorWrite(FolderNode& target, File& file, const QString& name);
  ~MirrorWrite();
  MirrorWrite(const MirrorWrite&) = delete;
  MirrorWrite& operator=(const MirrorWrite&) = delete;

  // The file stands whole in a local folder at `path`, named `finalName`.
  void finished(const QString& finalName, const QString& path);
  // The file stands whole on a server as `finalName`, listed with
  // `listedTime` (0: not listed).
  void finishedRemote(const QString& finalName, std::int64_t listedTime);
  bool registered() const { return entry_ != nullptr; }

 private:
  subFolderType* folder_ = nullptr;
  FoundFile* entry_ = nullptr;
  File& file_;
  bool finished_ = false;
};
