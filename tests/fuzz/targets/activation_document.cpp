// An activation document of any bytes loaded as the hot-folder loader loads
// it and read for the file it names, or refused with its message.
#include "FuzzSupport.h"

#include "actions/import/ActivationDocument.h"
#include "actions/XmlDocument.h"
#include "app/CWException.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = fuzzsupport::writeScratchFile(QStringLiteral("activate.xml"), fuzzsupport::bytes(data, size));
  try {
    const actions::XmlDocumentPtr document = actions::loadXMLDocument(path);
    const actions::ActivationRequest request = actions::readActivationDocument(document.get());
    (void)actions::isActivationPath(request.path);
  } catch (const CWException&) {
  }
  return 0;
}
