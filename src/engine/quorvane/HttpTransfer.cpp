/*
 * Fills reply_ from header lines and body pieces: the content-encoding must have been seen before
 * the first body() call, because it decides whether bytes go to gzip_ or raw_, and finish() then
 * moves the result out, once per object.
 */
#include "engine/quorvane/HttpTransfer.h"

void HttpTransfer::header(QByteArrayView data) {
  const QByteArray line = data.toByteArray().trimmed();
  const qsizetype colon = line.indexOf(':');
  if (line.startsWith("HTTP/")) {
    // A new response (after a redirect or 100-continue) starts afresh.
    reply_.contentLength = 0;
    reply_.gzip = false;
  } else if (colon > 0) {
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") reply_.contentLength = value.toLongLong();
    if (name == "content-encoding" && value.toLower() == "gzip") reply_.gzip = true;
  }
}

bool HttpTransfer::body(QByteArrayView bytes) {
  reply_.received += bytes.size();
  if (reply_.gzip) {
    if (!gzip_) gzip_ = std::make_unique<GzipReader>(limit_);
    gzip_->write(bytes);
    if (gzip_->limitExceeded()) {
      overLimit_ = true;
      return false;
    }
    return true;
  }
  // The limit is compared by subtraction, which cannot overflow; with a limit of 100 and 90 bytes
  // kept, a piece of 11 is refused whole.
  if (bytes.size() > limit_ - raw_.size()) {
    overLimit_ = true;
    return false;
  }
  raw_.append(bytes);
  return true;
}

HttpReply HttpTransfer::finish(long status) {
  reply_.status = status;
  if (gzip_) {
    reply_.gzipIntact = gzip_->finish();
    reply_.body = gzip_->output();
  } else {
    reply_.body = std::move(raw_);
  }
  return std::move(reply_);
}
