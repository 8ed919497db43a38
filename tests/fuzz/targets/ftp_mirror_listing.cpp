// An FTP mirror folder's listings merged into its folder database as the
// download worker merges them: the root listed (LIST reply, Unix or DOS
// lines), the root listed again later, and the first sub folder listed
// (three parts split at "%%"); then the database written as at closing and
// read back into a second model of the same folder.
#include "FuzzSupport.h"

#include "engine/download/FtpFolderListing.h"
#include "engine/ftp/FtpListing.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/scan/FolderAccess.h"
#include "model/flow/FolderDatabases.h"
#include "model/scan/SubFolder.h"
#include "model/xml/CSave.h"
#include "platform/Clock.h"

#include <QDateTime>

#include <cstddef>
#include <cstdint>

namespace {

// The server side: nothing is stored there and every change succeeds.
class ServerStandIn final : public FolderAccess {
 public:
  bool isRemote() const override { return true; }
  std::optional<CGuid> readFolderGUID(const subFolderType&) override { return std::nullopt; }
  bool writeFolderGUID(const CGuid&, const subFolderType&) override { return true; }
  QString directoryOf(const subFolderType& sub) const override { return sub.getPathText(); }
  AccessResult makeDirectory(const QString&) override { return AccessResult::success(); }
  AccessResult renamePath(const QString&, const QString&) override { return AccessResult::success(); }
  AccessResult removeDirectory(const QString&) override { return AccessResult::success(); }
  AccessResult deleteFile(const QString&) override { return AccessResult::success(); }
  void setFileTime(const QString&, std::int64_t) override {}
  void removeKeptItems(const QString&) override {}
  void moveKeptItemsAlong(const QString&, const QString&) override {}
};

FolderNode& mirrorFolder(FlowModel& model) {
  FolderNode& folder = model.newFolder(QStringLiteral("/fuzz/mirror/"));
  folder.settings.ftpServer = true;
  folder.settings.ftpfolder = QStringLiteral("/fuzz/mirror/");
  folder.settings.mirror = mirrorNormal;
  folder.settings.recursive = true;
  folder.inUse = 1;
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::clearScratch();
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 3);
  static const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC);
  const FolderDatabasePaths paths{fuzzsupport::scratchFolder() + QStringLiteral("DB files/"), QString()};

  FlowModel model;
  FolderNode& folder = mirrorFolder(model);
  ServerStandIn server;
  ScanHooks hooks;
  hooks.running = [] { return true; };
  hooks.offer = [](FoundFile&, subFolderType&) {};
  hooks.tempHasRoom = [] { return true; };
  const auto noChecksum = [](FoundFile&) {};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    subFolderType* sub = &folder.rootSubFolder;
    if (i == 2) {
      std::lock_guard guard(folder.rootSubFolder.lock());
      if (folder.rootSubFolder.children.empty()) break;
      sub = folder.rootSubFolder.children.front().get();
    }
    mergeFtpListing(*sub, ftp::parseListing(parts[i], now), platform::tickCount(), server, hooks, noChecksum);
  }
  CSave writer;
  saveFolderDatabases(model, writer, paths, true);

  FlowModel again;
  mirrorFolder(again);
  loadFolderDatabases(again, writer, paths);
  return 0;
}
