// Takes the user information out of every "scheme://user:password@" URL in
// the bytes written through it (a report or a flow file leaves the
// installation; the URL still works for looking at, not for logging in).
// The user information is what follows "://" up to an '@', when no byte
// that ends it comes first: '/', '?', '#', a quote, '<', '>', a space or a
// control character.
//
// Only what may still be user information is held. What runs on for more
// than `longestUserInfo` bytes is passed on as it is: no URL has such user
// information, and the memory stays bounded.
#pragma once

#include "app/bytes/ByteStage.h"

#include <QByteArray>

#include <functional>

class UrlUserInfoStage final : public ByteStage {
 public:
  static constexpr qsizetype longestUserInfo = 1 << 20;
  // Called with each user information taken out (without its '@').
  using Found = std::function<void(QByteArrayView userInfo)>;

  explicit UrlUserInfoStage(ByteStage& next, Found found = {});
  bool write(QByteArrayView bytes) override;
  bool finish() override;

 private:
  // The byte `index` places from the start of this write; before it, one of
  // the last three bytes of the earlier writes.
  char at(QByteArrayView bytes, qsizetype index) const { return index >= 0 ? bytes[index] : before_[3 + index]; }
  void remember(QByteArrayView bytes);
  bool send(QByteArrayView bytes);

  ByteStage& next_;
  Found found_;
  char before_[3] = {};
  bool inUserInfo_ = false;
  QByteArray userInfo_;
  bool failed_ = false;
};
