// An empty configuration in the scratch folder, reading actions as the
// program does: the target of settings and flow-file inputs.
#pragma once

#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "model/xml/CSave.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"

namespace fuzzsupport {

struct ScratchConfiguration {
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file;

  ScratchConfiguration()
      : file(model, fields, writer, scratchFolder(), scratchFolder(), scratchFolder() + QStringLiteral("Vandrel.ini")) {
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
  }
};

}  // namespace fuzzsupport
