/*
 * Keeps recent request records in a bounded queue, names preview files and forwards indesign
 * elements to a replaceable handler. One mutex guards both queue and handler. Records are copied
 * in and out, so callers hold no reference into the queue.
 */
#include "engine/socket/SocketRequestRecords.h"

#include "app/CWException.h"
#include "platform/Paths.h"

#include <QDateTime>

#include <atomic>

QString makePreviewName(const QString& folder, const QString& prefix) {
  // Shared by all threads; the stamp ends at the minute, so the number separates names within it.
  // After 65,535 it returns to 0.
  static std::atomic<std::uint16_t> counter{0};
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("MMdd_HH_mm"));
  return platform::joinPath(folder, prefix + stamp + QString::number(counter++) + QStringLiteral(".jpg"));
}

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

void SocketRequestRecords::setInDesignHandler(InDesignHandler handler) {
  const std::lock_guard lock(mutex_);
  inDesign_ = handler ? std::make_shared<const InDesignHandler>(std::move(handler)) : nullptr;
}

void SocketRequestRecords::handleInDesign(SocketRequestRecord& record, const QByteArray& element, QString& replyText) {
  std::shared_ptr<const InDesignHandler> handler;
  {
    // Only the pointer is copied under the lock. The handler then runs unlocked, so it may use the
    // records, and the copy keeps it alive if setInDesignHandler replaces it meanwhile.
    const std::lock_guard lock(mutex_);
    handler = inDesign_;
  }
  if (!handler) throwW("InDesign is not available: the item has no stored InDesign document");
  (*handler)(record, element, replyText);
}
