// The body of the Correct CMYK equivalence convert type (ConvertTypes.h):
// two PDFs of one name, the file in work and its namesake in the action's
// second folder, are made to agree on the CMYK values of their spot colours
// and both delivered into the destination folder.
#include "actions/AConvert.h"
#include "app/CWException.h"
#include "app/Logs.h"
#include "app/PathFailures.h"
#include "convert/ConvertJob.h"
#include "convert/ConvertTypes.h"
#include "convert/types/CmykSeparations.h"
#include "engine/copy/CopyEngine.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "platform/Paths.h"

#include <QFile>

#include <algorithm>

namespace {

// Copies the values of every spot colour both lists define differently into
// the one whose text is longer (so the replacement fits); on equal lengths
// the file in work receives them.
void matchSeparations(const ConvertJob& job, convert::CSeparations& work, convert::CSeparations& other) {
  auto& ours = work.entries();
  auto& theirs = other.entries();
  for (auto a = ours.rbegin(); a != ours.rend(); ++a) {
    // Kinds are compared too: a DeviceN list without slashes could carry a
    // separation's name, and the two cannot take each other's values.
    const auto b = std::find_if(theirs.rbegin(), theirs.rend(), [&](const auto& entry) {
      return entry->kind == (*a)->kind && entry->name == (*a)->name;
    });
    if (b == theirs.rend() || (*a)->equals(**b)) continue;
    debugLog("correctCMYKEquivalance %s struct %hs", job.file.name, (*a)->name);
    if ((*a)->length < (*b)->length) {
      (*b)->copyFrom(**a);
    } else {
      (*a)->copyFrom(**b);
    }
  }
}

}  // namespace

void correctCMYKEquivalance(ConvertJob& job) {
  const actions::AConvert& action = job.action;
  const FolderNode* destination = action.destinationFolder;
  if (!destination) throwFail("The action has no destination folder");
  if (!action.altDestinationFolder) throwFail("The action has no folder of the files to compare with");
  const QString otherPath = platform::joinPath(action.altDestinationFolder->path(), job.file.name);
  convert::CSeparations work;
  convert::CSeparations other;
  work.load(job.file.tempName);
  other.load(otherPath);
  matchSeparations(job, work, other);

  const QString alternatePath = platform::joinPath(destination->path(), QStringLiteral("alternate_") + job.file.name);
  const QString targetPath = platform::joinPath(destination->path(), job.file.name);
  const copyengine::TargetRule rule{action.overwriteRule, action.versionSuffix};
  const bool writeThrough = destination->settings.writethrough;
  if (other.anyChanged()) other.save(alternatePath);
  if (work.anyChanged()) {
    work.save(targetPath);
  } else {
    copyengine::copyFile2(job.file.tempName, targetPath, rule, !action.copies(), writeThrough);
  }
  // The other file leaves its folder only once its copy is complete.
  if (other.anyChanged()) {
    if (!QFile::remove(otherPath)) throwAt(otherPath, "Could not delete %s", otherPath);
  } else {
    copyengine::copyFile2(otherPath, alternatePath, rule, true, writeThrough);
  }
}
