// The lists and tables that the engine's parts share, in one object that the
// VandrelEngine owns (tests make their own): the model (ModelServices) and
// the engine's own tables. A part gets the services it uses
// through its constructor, or through the environment of its kind of worker;
// none of them is reachable through a global.
//
// Held by std::shared_ptr, and workers keep a reference of their own, so an
// abandoned worker (one that missed its stop time-out) never finds them gone.
#pragma once

#include "engine/MailFetchList.h"
#include "engine/intake/IntakeServices.h"
#include "engine/processing/FileLogs.h"
#include "engine/upload/ServerBusy.h"
#include "engine/upload/TransferJournal.h"
#include "model/settings/ModelServices.h"
#include "model/settings/PitstopSettings.h"

#include <atomic>
#include <memory>

struct EngineServices : ModelServices {
  // finished.log and failed.log with the rings the monitor lists show.
  FileLogs fileLogs;
  // When each FTP server was last used and by which worker: uploads and
  // downloads to one server share it.
  std::shared_ptr<ServerBusyTable> serverBusy = std::make_shared<ServerBusyTable>();
  // The temporary folder and the intake journal; shared with the download workers.
  std::shared_ptr<intake::IntakeServices> intake = std::make_shared<intake::IntakeServices>();
  // FTP transfers under way, kept for a start after a hard kill: uploads
  // (docs/uploads.md) and the partial files of downloads (docs/ftp-hot-folders.md).
  std::shared_ptr<TransferJournal> uploadJournal = std::make_shared<TransferJournal>();
  std::shared_ptr<TransferJournal> downloadJournal = std::make_shared<TransferJournal>();
  // The mail-fetch workers of the hot folders.
  mailFetchList mailFetch;
  // The PitStop installation, found once before processing first starts.
  std::shared_ptr<const PitstopResources> pitstop = std::make_shared<PitstopResources>();
  // The InDesign worker's own fonts folder, made with the worker; the
  // configuration check warns when a flow needs InDesign and it is missing.
  QString inDesignProgramFonts;
  // The Photoshop worker's enabled flag (CheckSettings::photoshopEnabled).
  std::shared_ptr<std::atomic<bool>> photoshopEnabled = std::make_shared<std::atomic<bool>>(false);
};
