// Vandrel.XML as the settings reader takes it, then written back: a broken or
// hostile document is refused or read in part, never a crash.
#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "model/FlowModel.h"
#include "model/MetaFields.h"
#include "model/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString folder = fuzzsupport::scratchFolder();
  FlowModel model;
  MetaFieldList fields;
  fields.makeBuiltIns();
  SettingsFile file(model, fields, folder, folder, folder + QStringLiteral("Vandrel.ini"));
  actions::installActionReader(file.hooks());
  if (file.loadXMLData(fuzzsupport::bytes(data, size)) == settingsReadSettings) file.documentBytes();
  return 0;
}
