// A Medienet header of any bytes: its fields read, narrowed with a names
// list, its orders built and their documents and output names made.
#include "FuzzSupport.h"

#include "actions/import/MedienetHeader.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<actions::medienetFieldType> fields = actions::readMedienetFields(fuzzsupport::bytes(data, size));
  std::vector<actions::medienetOrderType> orders;
  actions::narrowFields(fields, actions::medienetNames(QStringLiteral("A;x")), orders);
  for (actions::medienetOrderType& order : orders) {
    actions::buildOrderFields(order, fields);
    (void)actions::expandFieldIds(QStringLiteral("ad_$id1103_$id1124$id"), order.fields);
    (void)actions::medienetDocument(QStringLiteral("urn:test"), order.fields);
  }
  return 0;
}
