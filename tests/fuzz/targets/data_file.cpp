// A data file as CSave reads it: the entry-count line, the lines, their
// fields and the numbers in them.
#include "FuzzSupport.h"

#include "model/xml/CSave.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("data.dat"), fuzzsupport::bytes(data, size));
  CSave in;
  if (!in.loadFile(path)) return 0;
  while (in.readLine()) {
    for (int i = 0; i <= in.fieldCount(); ++i) {
      in.field(i);
      in.fieldInt(i);
      in.fieldUInt64(i);
    }
  }
  return 0;
}
