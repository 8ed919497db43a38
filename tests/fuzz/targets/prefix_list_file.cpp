// A prefix list file (`.lst`) of any bytes, read into a list of each entry
// type and written back: what is written reads back to as many entries.
#include "FuzzSupport.h"

#include "actions/distribute/PrefixList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzzsupport::bytes(data, size);
  for (int type = actions::prefixEntryFolder; type <= actions::prefixEntryKorvenda; ++type) {
    actions::prefixListType list(type);
    list.setEntries(list.parseList(bytes));
    if (list.parseList(list.listText()).size() != list.size()) __builtin_trap();
  }
  return 0;
}
