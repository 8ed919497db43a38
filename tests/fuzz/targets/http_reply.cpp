// A reply of the Quorvane server as the session's curl callbacks hand it
// over: header lines (the first part, one per line), then the body (the
// second part, split at "%%") in pieces whose size the body's first byte
// sets, gzip-decoded when a header says so. The body kept never exceeds the
// limit, and a transfer over it is cut off.
#include "FuzzSupport.h"

#include "engine/quorvane/HttpTransfer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

constexpr qint64 limit = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<QByteArray> parts = fuzzsupport::splitParts(fuzzsupport::bytes(data, size), 2);
  HttpTransfer transfer(limit);
  for (const QByteArray& line : parts.front().split('\n')) transfer.header(line + '\n');
  const QByteArray body = parts.size() > 1 ? parts.back() : QByteArray();
  const qsizetype piece = body.isEmpty() ? 1 : 1 + static_cast<unsigned char>(body.front()) * 7;
  bool cutOff = false;
  for (qsizetype at = 0; at < body.size() && !cutOff; at += piece) {
    cutOff = !transfer.body(body.mid(at, std::min(piece, body.size() - at)));
  }
  if (cutOff != transfer.overLimit()) std::abort();
  const HttpReply reply = transfer.finish(200);
  if (reply.body.size() > limit || reply.received > body.size()) std::abort();
  return 0;
}
