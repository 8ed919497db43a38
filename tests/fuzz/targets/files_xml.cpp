// files.xml, the files in work read back at start-up, against a
// configuration with one template of two actions.
#include "FuzzSupport.h"

#include "actions/ActionFactory.h"
#include "model/xml/CSave.h"
#include "model/settings/FilesXml.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/settings/SettingsFile.h"

namespace {

const char* configuration = R"(<?xml version="1.0" encoding="UTF-8"?>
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

struct Configuration {
  FlowModel model;
  MetaFieldList fields;
  CSave writer;
  SettingsFile file{model, fields, writer, fuzzsupport::scratchFolder(), fuzzsupport::scratchFolder()};
  Configuration() {
    fields.makeBuiltIns();
    actions::installActionReader(file.hooks());
    file.loadXMLData(configuration);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Configuration configuration;
  readFilesXml(fuzzsupport::bytes(data, size), QStringLiteral("files.xml"), configuration.file.templatesRead());
  return 0;
}
