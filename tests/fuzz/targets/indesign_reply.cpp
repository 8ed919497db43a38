// A frame body of any bytes as the InDesign proxy reads a reply and the
// stand-in a request: decoded, or refused with a format error.
#include "FuzzSupport.h"

#include "standins/InDesignWire.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace wire = platform::standin::wire;
  const QByteArray body = fuzzsupport::bytes(data, size);
  try {
    const wire::Reply reply = wire::decodeReply(body);
    (void)wire::decodeReply(wire::encodeReply(reply));
  } catch (const wire::FormatError&) {
  }
  try {
    const wire::Request request = wire::decodeRequest(body);
    (void)wire::decodeRequest(wire::encodeRequest(request));
  } catch (const wire::FormatError&) {
  }
  return 0;
}
