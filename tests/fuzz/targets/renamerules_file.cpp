// A renamerules.xml of any bytes, read and written back: what is written
// reads back to the same rules.
#include "FuzzSupport.h"

#include "actions/rename/RenameRulesFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto rules = actions::parseRenameRulesFile(fuzzsupport::bytes(data, size));
  if (!rules) return 0;
  const auto again = actions::parseRenameRulesFile(actions::renameRulesFileText(*rules));
  if (!again || *again != *rules) __builtin_trap();
  return 0;
}
