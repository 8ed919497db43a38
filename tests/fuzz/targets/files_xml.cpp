// files.xml, the files in work read back at start-up, against a
// configuration with one template of two actions.
#include "FuzzSupport.h"
#include "ScratchConfiguration.h"

#include "model/settings/FilesXml.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto configuration = [] {
    auto read = std::make_unique<fuzzsupport::ScratchConfiguration>();
    read->file.loadXMLData(fuzzsupport::copyThenMoveFlow);
    return read;
  }();
  readFilesXml(fuzzsupport::bytes(data, size), QStringLiteral("files.xml"), configuration->file.templatesRead());
  return 0;
}
