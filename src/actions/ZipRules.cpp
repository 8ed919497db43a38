/*
 * Checks the settings of a zip conversion and returns message texts instead of throwing. An empty
 * string or an empty list means that no fault was found.
 */
#include "actions/ZipRules.h"

#include "model/flow/FolderNode.h"
#include "model/flow/NameRules.h"
#include "platform/Format.h"

namespace actions {

QString zipNameFault(const QString& zipName) {
  // Without a name every file would fail with "Could not create zipfile ".
  if (zipName.trimmed().isEmpty()) return QStringLiteral("Convert - zip needs the name of the zip file");
  // Only the test for emptiness trims: the name is judged here with its outer blanks, as it was
  // entered.
  const QString fault = fileNameFault(zipName);
  if (fault.isEmpty()) return {};
  return platform::formatText("Convert - zip name %s cannot name a file in the destination folder: %s", zipName, fault);
}

// The three conditions are tested independently, so one call reports all that apply: a source that
// is mirrored and not recursive, but reads hidden files, gives two texts. With zipFolders off the
// source settings do not matter.
QStringList zipFolderFaults(bool zipFolders, const FolderSettings& source) {
  QStringList faults;
  if (!zipFolders) return faults;
  if (source.mirror != mirrorLeaveFile) {
    faults << QStringLiteral("Convert - zip when zip folders is enabled mirror type (mirror tab in folder options) on "
                             "source folder must be Leave File");
  }
  if (!source.recursive) {
    faults << QStringLiteral("Convert - zip when zip folders is enabled folder must read files recursively (advanced "
                             "tab in folder options)");
  }
  if (!source.readhiddensystem) {
    faults << QStringLiteral("Convert - zip when zip folders is enabled folder must read hidden and system files "
                             "(advanced tab in folder options)");
  }
  return faults;
}

}  // namespace actions
