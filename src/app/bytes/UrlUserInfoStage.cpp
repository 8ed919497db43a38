/*
 * Looks for "://" after a scheme character and then holds the bytes that follow in userInfo_ until
 * one ends them or they grow too long. Other bytes go on as slices of the caller's buffer, with
 * passFrom marking the first one not yet dealt with. The held bytes and the last three bytes of
 * earlier writes outlive a write, so a URL may be cut anywhere.
 */
#include "app/bytes/UrlUserInfoStage.h"

#include <cstring>

namespace {

bool isSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' || c == '-';
}

bool endsUserInfo(char c) {
  return c == '@' || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'' || c == '<' || c == '>' ||
         static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

UrlUserInfoStage::UrlUserInfoStage(ByteStage& next, Found found) : next_(next), found_(std::move(found)) {}

bool UrlUserInfoStage::write(QByteArrayView bytes) {
  if (failed_) return false;
  const qsizetype size = bytes.size();
  qsizetype passFrom = 0;  // what of this write is still to be passed on
  qsizetype i = 0;
  while (i < size) {
    if (!inUserInfo_) {
      // "://" after a scheme character: its second '/' is found first.
      const void* slash = std::memchr(bytes.data() + i, '/', static_cast<std::size_t>(size - i));
      if (!slash) break;
      const qsizetype k = static_cast<const char*>(slash) - bytes.data();
      i = k + 1;
      // If the last write ended in "http:/" and this one starts with '/', k is 0 and at() takes
      // '/', ':' and 'p' from before_.
      if (at(bytes, k - 1) == '/' && at(bytes, k - 2) == ':' && isSchemeChar(at(bytes, k - 3))) {
        if (!send(bytes.sliced(passFrom, i - passFrom))) return false;
        passFrom = i;
        inUserInfo_ = true;
      }
      continue;
    }
    qsizetype end = i;
    while (end < size && !endsUserInfo(bytes[end])) ++end;
    userInfo_.append(bytes.sliced(i, end - i));
    i = end;
    passFrom = end;
    if (userInfo_.size() > longestUserInfo) {
      inUserInfo_ = false;
      if (!send(userInfo_)) return false;
      userInfo_.clear();
      continue;
    }
    if (end == size) break;
    inUserInfo_ = false;
    // An '@' right after "://" has nothing before it to take out, so it stays in the output.
    if (bytes[end] == '@' && !userInfo_.isEmpty()) {
      if (found_) found_(userInfo_);
      passFrom = ++i;
    } else if (!send(userInfo_)) {
      return false;
    }
    userInfo_.clear();
  }
  if (!inUserInfo_ && passFrom < size && !send(bytes.sliced(passFrom))) return false;
  remember(bytes);
  return true;
}

bool UrlUserInfoStage::finish() {
  if (failed_) return false;
  // Without its '@' it was no user information.
  if (inUserInfo_ && !send(userInfo_)) return false;
  inUserInfo_ = false;
  userInfo_.clear();
  return next_.finish();
}

void UrlUserInfoStage::remember(QByteArrayView bytes) {
  // A write shorter than three bytes keeps some older ones: "abc" followed by a write of "d"
  // becomes "bcd".
  const qsizetype kept = std::min<qsizetype>(bytes.size(), 3);
  std::memmove(before_, before_ + kept, static_cast<std::size_t>(3 - kept));
  std::memcpy(before_ + 3 - kept, bytes.data() + bytes.size() - kept, static_cast<std::size_t>(kept));
}

bool UrlUserInfoStage::send(QByteArrayView bytes) {
  if (bytes.isEmpty()) return true;
  failed_ = !next_.write(bytes);
  return !failed_;
}
