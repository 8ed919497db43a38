// The step between a file in work and the copy engine: what doMC hands over
// when it delivers a file into a folder (the target folder, the fail folder,
// an action's target). The caller fills a DeliveryRequest from its File,
// FolderNode and action; the result gives back what goes into the File
// (target path for uploadName, md5 and CRC-32 when they were computed).
//
//   DeliveryRequest r;
//   r.source = file.tempName;            r.targetFolder = folder.path;
//   r.name = newName;                    r.move = action moves;
//   r.rule = {action.overwrite, action.overwriteversion};
//   r.modified = file.modified;          r.knownHash = file.hash;
//   r.writeThrough = folder.writethrough; r.noads = switches.noads;
//   const DeliveryResult done = deliverFile(r, {keepGoing, progress});
#pragma once

#include "engine/copy/CopyEngine.h"

#include <cstdint>
#include <optional>

namespace copyengine {

struct DeliveryRequest {
  QString source;        // the file's tempName
  QString targetFolder;  // path of the target (or fail) folder
  QString name;          // the target name; a plain name, never a path
  bool move = true;
  bool fromTempFolder = true;
  TargetRule rule;
  // Set for the fail folder (a file without template): an existing target
  // is never touched; a free name is made with this number instead.
  std::optional<std::uint16_t> uniqueNumber;
  qint64 modified = 0;
  QString knownHash;
  bool writeThrough = false;
  bool noads = false;
  // The target folder keeps Mac information as AppleDouble companions
  // (`macinfoconvert` 1): the delivered file gets one from its streams.
  bool macCompanion = false;
  // The source is known to have no AppleDouble companion (File::noCompanionInWork).
  bool noCompanion = false;
  // After overwrite mode 3 moved an existing target into ".VandrelBackup".
  BackupCleanUp backupCleanUp;
};

struct DeliveryResult {
  CopyResult copy;
  QString name;  // the name the file has in the target folder (option 5 and unique names change it)
};

// Throws CWException: hostile names, Errors 20-22 of the overwrite rule, the
// copy engine's failures.
DeliveryResult deliverFile(const DeliveryRequest& request, const CopyControl& control = {});

}  // namespace copyengine
