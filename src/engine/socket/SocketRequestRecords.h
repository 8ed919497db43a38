// The request records of the socket link until the InDesign worker's queue
// takes them over: in memory, newest last, bounded so that a busy link cannot
// grow it without end. "indesign" requests fail: there is no InDesign worker.
#pragma once

#include "engine/socket/SocketLinkServices.h"

#include <deque>
#include <mutex>

class SocketRequestRecords final : public SocketRequestQueue {
 public:
  static constexpr std::size_t maxRecords = 1000;

  void addChangeRequest(const SocketRequestRecord& record) override;
  std::optional<SocketRequestRecord> findRequest(const QUuid& guid) const override;
  void handleInDesign(SocketRequestRecord& record, const QByteArray& element, QString& replyText) override;

 private:
  mutable std::mutex mutex_;
  std::deque<SocketRequestRecord> records_;
};
