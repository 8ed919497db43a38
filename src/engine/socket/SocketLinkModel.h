// The program's files and hot folders as the socket link sees them: waiting
// files and files in work found by md5, hot folders by path and the wait
// action of a status. Every call takes the lock of the list it reads, so
// request threads may call at any time.
#pragma once

#include "engine/socket/SocketLinkServices.h"

struct ModelServices;

class SocketLinkModel final : public SocketFileSource, public SocketHotFolders {
 public:
  explicit SocketLinkModel(ModelServices& services) : services_(services) {}

  std::optional<SocketFileEntry> findByMd5(const QString& md5) const override;
  bool hasFolder(const QString& path) const override;
  std::optional<SocketWaitAction> findWaitAction(const QString& folderPath, int status) const override;

 private:
  ModelServices& services_;
};
