// A flow file imported into an empty configuration: read, checked, validated
// and adopted (folders are not created on disk).
#include "ScratchConfiguration.h"

#include "app/CWException.h"
#include "model/settings/FlowImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::ScratchConfiguration target;
  FlowImportOptions options;
  options.importFolder = fuzzsupport::scratchFolder() + QStringLiteral("import");
  options.createFolders = false;
  try {
    FlowImport import(target.file, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    if (import.validate()) import.finish();
  } catch (const CWException&) {
    // A refused flow file.
  }
  return 0;
}
