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

// One folder, one template of two actions (a copy, then a move) into a
// second folder: the flow the data-file targets read their files against.
inline constexpr const char* copyThenMoveFlow = R"(<?xml version="1.0" encoding="UTF-8"?>
<vandrel type="vandrel_setup">
<templatelist><template name="PDF" id="1" extension="*.PDF" pnall="1" nopccheck="1"/></templatelist>
<folders><folder id="1" name="/fuzz/in/"/><folder id="2" name="/fuzz/out/"/></folders>
<groups><group id="1" name="Flow"><folders><folder orgid="1"><templates>
<template orgid="1"><actions>
<action type="MoveCopyFolder" displaynam="Copy" destinationfolderid="2" copy="1"/>
<action type="MoveCopyFolder" displaynam="Move" destinationfolderid="2"/>
</actions></template>
</templates></folder></folders></group></groups>
</vandrel>
)";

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
