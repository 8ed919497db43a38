// Vandrel.XML as the settings reader takes it, then written back: a broken or
// hostile document is refused or read in part, never a crash.
#include "ScratchConfiguration.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzsupport::ScratchConfiguration configuration;
  SettingsFile& file = configuration.file;
  if (file.loadXMLData(fuzzsupport::bytes(data, size)) == settingsReadSettings) file.documentBytes();
  return 0;
}
