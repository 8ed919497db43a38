// A Mac resource fork read into memory for its resources: from the file's
// AFP_Resource stream, its AppleDouble companion, or the companion in a
// "__MACOSX" folder above it; its "POST" resources can be written out as a
// PFB font. Holds at most one fork (the last read); not shared between threads.
#pragma once

#include "platform/streams/AfpInfo.h"
#include "platform/streams/ResourceFork.h"

#include <QByteArray>
#include <QString>

#include <optional>

class CResourceFork {
 public:
  CResourceFork() = default;
  CResourceFork(const CResourceFork&) = delete;
  CResourceFork& operator=(const CResourceFork&) = delete;

  // True when a fork (or a companion, see ReadOSX) was read.
  bool readFork(const QString& path);
  // Reads the AppleDouble companion of `path` (or `path` itself when its
  // name starts with "._"); failures are traced and give false.
  bool ReadOSX(const QString& path);
  // Writes the fork's Type 1 font as a PFB file; failures are traced and give false.
  bool extractPostScriptFont(const QString& outPath);

  bool hasFinderInfo() const { return finderInfoFound_; }
  const platform::streams::AfpInfo& afpInfo() const { return afpInfo_; }

 private:
  void clear();

  QByteArray bytes_;  // the stream or the whole companion; the view points into it
  std::optional<platform::streams::ResourceForkView> fork_;
  platform::streams::AfpInfo afpInfo_;
  bool finderInfoFound_ = false;
};
