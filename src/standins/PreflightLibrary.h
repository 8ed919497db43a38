// The preflight library of a PitStop Server installation, as a stand-in with
// exactly the calls the preflight worker makes. Each call returns its result
// code: 0 success, 1 to 2000 a warning, above 2000 an error. Records start
// with their own size in bytes, as the library expects.
//
// The work is real, on the PDF layer: a document handle is an opened PDF,
// processing runs the rules of the current configuration's profile and
// Action Lists (PreflightRules.h) against its pages, fonts and images, the
// report is a small PDF listing what was found, and saving writes the
// document again. Texts are 8-bit: UTF-8, the file system's encoding.
//
// Fault switch (StandinFaults.h): "pitstop.initialize" makes EPL_Initialize
// fail.
//
// One object per worker; only the worker's thread calls it.
#pragma once

#include "standins/PreflightRules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace platform::standin {

using EPL_Handle = std::uint32_t;
using EPL_Result = std::uint32_t;

// The codes this library answers with.
enum EPL_Code : EPL_Result {
  eplOk = 0,
  eplRepaired = 1001,         // warning: the document was damaged and repaired on opening
  eplNotInitialized = 2001,
  eplInitializeFailed = 2002,
  eplUnknownHandle = 2003,
  eplUnknownSetting = 2004,
  eplFileNotFound = 2005,
  eplUnreadableRules = 2006,
  eplStopped = 2007,
  eplNotPdf = 2008,
  eplWriteFailed = 2009,
  eplNoErrorText = 2010,
};

// The setting that takes a profile or Action List file.
constexpr std::uint32_t eplProfileSetting = 6001;

struct EPL_Text {
  std::uint32_t size = 20;
  QByteArray text;
  std::uint32_t kind = 100002;

  static EPL_Text of(const QString& text) { return {20, text.toUtf8(), 100002}; }
};

struct EPL_AppIdentity {
  std::uint32_t size = 28;
  std::uint32_t version = 100002;
  QByteArray name, code, versionText, shortCode, description;
};

struct EPL_InitRecord {
  std::uint32_t size = 36;
  const EPL_AppIdentity* identity = nullptr;
  // The server's folder, where the library loads its resources from (the
  // Windows library used the process's current folder).
  QString serverFolder;
};

// Called with the fraction done; a non-zero answer asks the library to stop.
using EPL_ProgressFunction = std::function<int(double fraction)>;

struct EPL_ProgressRecord {
  std::uint32_t size = 40;
  EPL_ProgressFunction callback;
  double start = 1.0;
  double scale = 1.0;
  std::uint32_t interval = 1000;
};

struct EPL_ProcessOptions {
  std::uint32_t size = 12;
  std::uint32_t value = 20000000;
  std::uint32_t flags = 0;
};

struct EPL_ProcessRecord {
  std::uint32_t size = 16;
  const EPL_Handle* document = nullptr;
  EPL_Handle* report = nullptr;
  EPL_ProcessOptions options;
};

struct EPL_ReportStats {
  std::uint32_t size = 28;
  const EPL_Handle* report = nullptr;
  std::uint32_t errors = 0;    // filled by the library
  std::uint32_t warnings = 0;  // filled by the library
};

class PreflightLibrary {
 public:
  PreflightLibrary();
  ~PreflightLibrary();
  PreflightLibrary(const PreflightLibrary&) = delete;
  PreflightLibrary& operator=(const PreflightLibrary&) = delete;

  EPL_Result EPL_Initialize(const EPL_InitRecord& init);
  EPL_Result EPL_Finalize();
  EPL_Result EPL_RegisterProgressCallback(const EPL_ProgressRecord& progress);
  EPL_Result EPL_CreateConfiguration(EPL_Handle* configuration);
  EPL_Result EPL_SetFilePathToSetting(EPL_Handle configuration, std::uint32_t setting, const EPL_Text& path);
  // Reads the file last set for the configuration and adds its rules; the
  // configuration becomes the one documents are processed with.
  EPL_Result EPL_SetAsCurrentConfiguration(EPL_Handle configuration);
  EPL_Result EPL_CloseConfiguration(EPL_Handle configuration);
  EPL_Result EPL_CreatePdfHandle(const EPL_Text& path, EPL_Handle* document);
  EPL_Result EPL_Process(EPL_ProcessRecord& process);
  EPL_Result EPL_GetReportStatsForReport(EPL_ReportStats& stats);
  EPL_Result EPL_SaveReport(EPL_Handle report, const EPL_Text& path);
  EPL_Result EPL_SavePdf(EPL_Handle document, const EPL_Text& path);
  EPL_Result EPL_DeleteReportHandle(EPL_Handle report);
  EPL_Result EPL_DeletePdfHandle(EPL_Handle document);
  // The text of a code; eplNoErrorText for a code it has no text for.
  EPL_Result EPL_GetErrorString(EPL_Result code, EPL_Text* text);

 private:
  struct Configuration;
  struct Document;
  struct Report;

  EPL_Result forcedFailure(PreflightStep step) const;
  EPL_Handle newHandle() { return ++lastHandle_; }

  bool initialized_ = false;
  EPL_ProgressRecord progress_;
  EPL_Handle lastHandle_ = 0;
  EPL_Handle current_ = 0;  // the current configuration
  std::map<EPL_Handle, std::unique_ptr<Configuration>> configurations_;
  std::map<EPL_Handle, std::unique_ptr<Document>> documents_;
  std::map<EPL_Handle, std::unique_ptr<Report>> reports_;
};

}  // namespace platform::standin
