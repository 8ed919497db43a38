// The item-code list and the status-code list read from the same bytes, then
// validated against an empty configuration.
#include "FuzzSupport.h"

#include "model/flow/FlowItemCodeOwner.h"
#include "model/flow/FlowModel.h"
#include "model/files/StoredItemCodes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = fuzzsupport::bytes(data, size);
  fuzzsupport::writeScratchFile(QStringLiteral("itemCodes.dat"), input);
  fuzzsupport::writeScratchFile(QStringLiteral("storedStatusCodes.dat"), input);
  FlowModel model;
  FlowItemCodeOwner owner{model};
  for (const auto kind : {storedItemCodesType::itemCodes, storedItemCodesType::statusCodes}) {
    storedItemCodesType list(kind, owner);
    list.load(fuzzsupport::scratchFolder());
    list.validate();
  }
  return 0;
}
