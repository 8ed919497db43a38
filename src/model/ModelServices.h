// The model of one engine: the flow model with its metadata fields, the
// settings file that reads and writes them, the waiting files and the
// receipts of the packages received from Quorvane. Owned
// together so that each is built with references to the others it needs;
// the engine owns one (EngineServices derives from it), and so do the flow
// commands and every test that needs a model.
#pragma once

#include "model/FlowModel.h"
#include "model/MetaFields.h"
#include "model/PackageReceipts.h"
#include "model/SettingsFile.h"
#include "model/WaitFiles.h"

struct ModelServices {
  MetaFieldList metaFields;
  FlowModel flowModel;
  SettingsFile settingsFile{flowModel, metaFields, QString(), QString()};
  waitFilesType waitFiles{flowModel};
  packageReceiptsType receipts;
};
