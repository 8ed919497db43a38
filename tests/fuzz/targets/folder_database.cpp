// The folder databases of a mirror folder: the input holds subfolders.dat,
// the archive file "a" of the "Mirror files" folder and "1.files.dat",
// separated by "%%" lines. The tree they build is torn down again.
#include "FuzzSupport.h"

#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderDatabases.h"
#include "model/flow/FolderNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  const QString db = fuzzsupport::scratchFolder() + QStringLiteral("DB files/");
  fuzzsupport::writeScratchFile(QStringLiteral("DB files/subfolders.dat"), parts[0]);
  if (parts.size() > 1) fuzzsupport::writeScratchFile(QStringLiteral("DB files/Mirror files/a"), parts[1]);
  if (parts.size() > 2) fuzzsupport::writeScratchFile(QStringLiteral("DB files/1.files.dat"), parts[2]);

  FlowModel model;
  FolderNode& folder = model.newFolder(fuzzsupport::scratchFolder() + QStringLiteral("hot"));
  folder.settings.mirror = mirrorNormal;
  folder.settings.recursive = true;
  folder.inUse = 1;
  CSave reader;
  loadFolderDatabases(model, reader, {db, QString()});
  return 0;
}
