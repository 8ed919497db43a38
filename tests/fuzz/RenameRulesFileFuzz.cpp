// libFuzzer target: a renamerules.xml of any bytes, read and written back
// (corpus: corpus/renamerules).
#include "fuzz/PrefixRenameChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!fuzzchecks::renameRulesFileHolds(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)))) __builtin_trap();
  return 0;
}
