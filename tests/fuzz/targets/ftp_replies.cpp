// The control connection of an FTP server: the bytes cut into replies as the
// client reads them (the first byte of the input chooses the size of the
// pieces they arrive in), and each reply's text read for the values the
// client takes from it: passive ports, folder, size, time, checksums,
// features.
#include "FuzzSupport.h"

#include "engine/ftp/FtpReplies.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::size_t(data[0]) + 1;
  const QByteArray stream = fuzzsupport::bytes(data + 1, size - 1);
  std::size_t at = 0;
  const auto readSome = [&](char* buffer, std::size_t room) {
    const std::size_t count = std::min({piece, room, std::size_t(stream.size()) - at});
    std::memcpy(buffer, stream.constData() + at, count);
    at += count;
    return count;
  };
  ftp::FtpReplyReader reader;
  try {
    for (;;) {
      qsizetype lines = 0;
      const ftp::FtpReply reply = reader.read(readSome, [&](const QString&) { ++lines; });
      if (reply.code < 0 || reply.code > 999 || lines < 1) std::abort();
      (void)ftp::passivePort(reply.text, false);
      (void)ftp::passivePort(reply.text, true);
      (void)ftp::quotedFolder(reply.text);
      (void)ftp::replySize(reply.text);
      (void)ftp::replyTime(reply.text);
      for (const auto& [minDigits, maxDigits] : {std::pair{1, 8}, std::pair{32, 32}}) {
        if (const auto checksum = ftp::replyChecksum(reply.text, minDigits, maxDigits)) {
          if (checksum->size() != maxDigits) std::abort();
        }
      }
      (void)ftp::replyFeatures(reply.text);
    }
  } catch (const platform::net::NetError&) {
    // The end of the stream, or a reply refused.
  }
  return 0;
}
