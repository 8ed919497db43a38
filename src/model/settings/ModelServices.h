// The model of one engine: the flow model with its metadata fields, the
// settings file that reads and writes them, the waiting files and the
// receipts of the packages received from Quorvane. Owned
// together so that each is built with references to the others it needs;
// the engine owns one (EngineServices derives from it), and so do the flow
// commands and every test that needs a model.
#pragma once

#include "model/xml/CSave.h"
#include "model/files/OutputJournal.h"
#include "model/flow/FlowModel.h"
#include "model/settings/MetaFields.h"
#include "model/quorvane/PackageReceipts.h"
#include "model/quorvane/QuorvaneDocuments.h"
#include "model/settings/SettingsFile.h"
#include "model/quorvane/WaitFiles.h"

#include <functional>

struct ModelServices {
  ModelServices() { flowModel.metaFields = &metaFields; }

  // What the Quorvane documents of this model read and change.
  QuorvaneDocumentParts quorvaneDocumentParts() { return {flowModel, waitFiles, receipts, dataFileWriter, *this}; }

  // The data-file writer of this model: its buffer and its lock order every
  // save of the model's data files (settings save, waiting files, item-code
  // lists, statistics, queued packages, folder databases, Projects.XML).
  // Lock order: the active-files lock, then this writer's, then a list's own.
  CSave dataFileWriter;
  MetaFieldList metaFields;
  FlowModel flowModel;
  SettingsFile settingsFile{flowModel, metaFields, dataFileWriter, QString(), QString()};
  waitFilesType waitFiles{flowModel, dataFileWriter};
  packageReceiptsType receipts;
  // Logs one step of an action that finishes several deliveries for one file
  // (an order list logs each order): finished while the file has its
  // template, failed while it is detached. The engine sets it before any
  // worker starts, to write to its file logs; unset: nothing is logged.
  std::function<void(File&)> actionStepLogger;
  // Type 6 of the Import action: puts the file in work into the font
  // library and sets its message (throws CWException). The program fills it
  // when it makes the InDesign worker, which owns the library; unset: the
  // installation has no font library.
  std::function<void(File&)> importFont;
  // The jobs of actions that deliver several files for one file in work;
  // journaling starts when the engine names its file.
  OutputJournal outputJournal;
};
