// A PDF's cross-reference chain indexed by the object reader, every indexed
// object looked up again.
#include "FuzzSupport.h"

#include "pdf/CPdfReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const pdf::CPdfReader reader = pdf::CPdfReader::fromBytes(fuzzsupport::bytes(data, size));
  for (const auto& [number, entry] : reader.entries()) {
    if (reader.entry(number) != &entry || entry.offset < 0 || qsizetype(entry.offset) >= qsizetype(size)) std::abort();
  }
  return 0;
}
