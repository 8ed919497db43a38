// A flow file imported into an empty configuration: read, checked, validated
// and adopted (folders are not created on disk).
#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "app/CWException.h"
#include "model/FlowImport.h"
#include "model/FlowModel.h"
#include "model/MetaFields.h"
#include "model/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString folder = fuzzsupport::scratchFolder();
  FlowModel model;
  MetaFieldList fields;
  fields.makeBuiltIns();
  SettingsFile target(model, fields, folder, folder, folder + QStringLiteral("Vandrel.ini"));
  actions::installActionReader(target.hooks());
  FlowImportOptions options;
  options.importFolder = folder + QStringLiteral("import");
  options.createFolders = false;
  try {
    FlowImport import(target, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), options);
    if (import.validate()) import.finish();
  } catch (const CWException&) {
    // A refused flow file.
  }
  return 0;
}
