// An XML file of any bytes loaded with the repairs of the hot-folder loader:
// it loads or fails with its message, and what loads saves to a document
// that parses again as it is.
#include "FuzzSupport.h"

#include "actions/XmlDocument.h"
#include "app/CWException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("in.xml"), fuzzsupport::bytes(data, size));
  try {
    const actions::XmlDocumentPtr document = actions::loadXMLDocument(path);
    actions::XmlParseError error;
    if (!actions::parseXmlBytes(actions::saveXmlToBytes(document.get()), error)) __builtin_trap();
  } catch (const CWException&) {
  }
  return 0;
}
