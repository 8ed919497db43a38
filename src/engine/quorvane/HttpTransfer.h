// What one request of the Quorvane session gathers of the reply while curl
// hands it over: the header lines (each response starts afresh: a
// 100-continue or a proxy's answer may come first) and the body, decoded
// while it arrives when the response says gzip, never more than the limit.
// The session's curl callbacks only pass their bytes on, so the reading of
// what the server sends has no connection of its own to need.
#pragma once

#include "engine/quorvane/CVandrelInternetSession.h"
#include "engine/quorvane/GzipReader.h"

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class HttpTransfer {
 public:
  // At most `limit` bytes of (decoded) body are kept.
  explicit HttpTransfer(qint64 limit) : limit_(limit) {}

  // One header line as curl gives it (its line end included).
  void header(QByteArrayView line);
  // A piece of the body; false when it would take the body beyond the
  // limit: the transfer is then cut off (overLimit).
  bool body(QByteArrayView bytes);
  bool overLimit() const { return overLimit_; }
  // The reply once the transfer has ended, with the status curl read.
  HttpReply finish(long status);

 private:
  HttpReply reply_;
  std::unique_ptr<GzipReader> gzip_;
  QByteArray raw_;
  const qint64 limit_;
  bool overLimit_ = false;
};
