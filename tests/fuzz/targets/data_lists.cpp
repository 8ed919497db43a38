// The lists kept in data files, read from the same bytes: the package
// receipts (Quorvanereceipts.dat) and the waiting files (waitFiles.dat).
#include "FuzzSupport.h"

#include "model/settings/ModelServices.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/quorvane/WaitFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = fuzzsupport::bytes(data, size);
  const QString folder = fuzzsupport::scratchFolder();
  fuzzsupport::writeScratchFile(QStringLiteral("Quorvanereceipts.dat"), input);
  fuzzsupport::writeScratchFile(QStringLiteral("waitFiles.dat"), input);
  ModelServices services;
  services.receipts.load(folder);

  waitFilesType& waiting = services.waitFiles;
  WaitFilesSettings settings;
  settings.dbFilesFolder = folder;
  settings.defaultFailFolder = folder + QStringLiteral("fail/");
  settings.tempFolder = folder + QStringLiteral("temp/");
  waiting.setSettings(settings);
  if (waiting.load()) waiting.validateFolders();
  return 0;
}
