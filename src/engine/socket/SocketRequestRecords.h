// The request records of the socket link: in memory, newest last, bounded
// so that a busy link cannot grow it without end. "indesign" requests go to
// the InDesign worker's handler once one is set; without it they fail.
#pragma once

#include "engine/socket/SocketLinkServices.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

// A new preview path "<folder>/<prefix>MMdd_HH_mm<n>.jpg"; n is a 16-bit
// running number shared by every preview of the link.
QString makePreviewName(const QString& folder, const QString& prefix);

class SocketRequestRecords final : public SocketRequestQueue {
 public:
  static constexpr std::size_t maxRecords = 1000;

  void addChangeRequest(const SocketRequestRecord& record) override;
  std::optional<SocketRequestRecord> findRequest(const QUuid& guid) const override;
  void handleInDesign(SocketRequestRecord& record, const QByteArray& element, QString& replyText) override;

  // The handler of "indesign" elements (the InDesign worker's); empty: none.
  using InDesignHandler = std::function<void(SocketRequestRecord&, const QByteArray&, QString&)>;
  void setInDesignHandler(InDesignHandler handler);

 private:
  mutable std::mutex mutex_;  // guards records_ and inDesign_
  std::deque<SocketRequestRecord> records_;
  // Shared so that a request in progress keeps its handler while another is set.
  std::shared_ptr<const InDesignHandler> inDesign_;
};
