// libFuzzer target: a prefix list file (`.lst`) of any bytes, read into a
// list of each entry type and written back (corpus: corpus/prefix-list).
#include "fuzz/PrefixRenameChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzzchecks::prefixListFileHolds(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) __builtin_trap();
  return 0;
}
