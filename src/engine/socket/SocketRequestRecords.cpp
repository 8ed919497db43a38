#include "engine/socket/SocketRequestRecords.h"

#include "app/CWException.h"

void SocketRequestRecords::addChangeRequest(const SocketRequestRecord& record) {
  const std::lock_guard lock(mutex_);
  records_.push_back(record);
  if (records_.size() > maxRecords) records_.pop_front();
}

std::optional<SocketRequestRecord> SocketRequestRecords::findRequest(const QUuid& guid) const {
  const std::lock_guard lock(mutex_);
  for (auto it = records_.rbegin(); it != records_.rend(); ++it) {
    if (it->guid == guid) return *it;
  }
  return std::nullopt;
}

void SocketRequestRecords::handleInDesign(SocketRequestRecord&, const QByteArray&, QString&) {
  throwW("InDesign is not available: the item has no stored InDesign document");
}
