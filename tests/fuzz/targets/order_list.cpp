// An order list of any bytes cut into lines, each line's order number read
// or refused with its format error.
#include "FuzzSupport.h"

#include "actions/import/ImportOrderList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray input = fuzzsupport::bytes(data, size);
  for (const actions::orderLineType& line : actions::splitOrderLines(input)) {
    if (line.start < 0 || line.length < 0 || line.start + line.length > input.size()) __builtin_trap();
    QString error;
    const QString number = actions::orderNumberOf(QByteArrayView(input).sliced(line.start, line.length), error);
    if (number.isEmpty() == error.isEmpty()) __builtin_trap();
    if (!number.isEmpty()) (void)actions::archivePathOf(QStringLiteral("/archive/"), number);
  }
  return 0;
}
