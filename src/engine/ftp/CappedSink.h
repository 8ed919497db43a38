// A download sink that passes on at most `limit` bytes to the next one: a
// server that sends more (whatever its SIZE said) ends the transfer while
// it is received, with "%s is larger than %llu bytes and was refused" as the
// error, and nothing past the limit reaches the next sink.
#pragma once

#include "engine/ftp/TransferStream.h"

#include <QString>

#include <cstdint>

namespace ftp {

class CappedSink final : public DownloadSink {
 public:
  // `name`: the remote file, for the error.
  CappedSink(DownloadSink& next, std::uint64_t limit, QString name);
  void seek(std::uint64_t offset) override;
  void write(const char* data, std::size_t size) override;

 private:
  DownloadSink& next_;
  std::uint64_t limit_;
  std::uint64_t received_ = 0;
  QString name_;
};

// The bytes to accept of a file whose announced size is `announced` (0:
// none): the announcement when there is one, never more than `limit`.
std::uint64_t downloadCap(std::uint64_t announced, std::uint64_t limit);

}  // namespace ftp
