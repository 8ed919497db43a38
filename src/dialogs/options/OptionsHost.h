// What the Options sheet and the Install dialog need of the program: the
// settings they edit (processing is stopped while they are open), the
// prompts, and the program's own work behind their buttons. An unset
// function greys its button or does nothing.
#pragma once

#include "dialogs/options/TempCleanup.h"
#include "engine/quorvane/QuorvaneConnectReport.h"
#include "model/quorvane/WaitFiles.h"
#include "model/xml/ProxyType.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

class FlowModel;
class FolderNode;
struct RootSettings;

namespace dialogs {

class Prompts;

struct OptionsHost {
  RootSettings* settings = nullptr;
  Prompts* prompts = nullptr;
  // The item-code lists' days to keep (not stored); null: the XML page keeps 365.
  FlowModel* model = nullptr;
  bool simpleMode = false;
  // Started with -uploadtodll: the External IIS page is shown.
  bool uploadToDll = false;
  // The size the monitor lists were built with at start.
  int logEntriesAtStart = 500;
  // The program file, for the autostart entry.
  QString programPath;

  // Sends CONNECT with the account the client follows (rebuildHttpSession
  // went first); runs under the wait window, whose Cancel stops it through
  // `cancel`, and shows nothing itself: the report says what to tell.
  std::function<QuorvaneConnectReport(const std::stop_token& cancel)> sendConnect;
  // The HTTP session follows the account, proxy and time-outs now in the settings.
  std::function<void()> rebuildHttpSession;
  // The remote folder test: of one folder as typed, or of every remote folder.
  std::function<void(FolderNode&)> testFolder;
  std::function<void()> testRemoteFolders;
  // Runs a modal dialog of the sheet (the fail folders, the clean-up result).
  std::function<int(class CToolTipDlg&)> runDialog;
  // The temporary paths the waiting files and the files in work use.
  std::function<TemporaryPathsInUse()> temporaryPathsInUse;
  // A new current temporary sub folder after the folder changed.
  std::function<void()> rotateTempFolder;
  // Writes or removes the log-on entry for `autostart` 0 or 1; false when it could not.
  std::function<bool(int mode)> setAutostart;
  // The backup settings changed: the lists are written at the next save and
  // the backup worker wakes.
  std::function<void()> backupChanged;
  // The Backup page's check of the waiting files' temporary files (with
  // `copies`, their backup copies too), run under the page's wait window,
  // whose Cancel stops it through `stop`; what it found.
  std::function<waitFilesType::BackupCheck(bool copies, const std::stop_token& stop)> checkBackup;
  // Deletes the stray copies the operator let go (under the wait window when
  // there are any) and wakes the backup worker.
  std::function<void(const std::vector<QString>& strays, const std::stop_token& stop)> finishBackupCheck;
  // Connects the socket link with the settings; its result text. Runs under
  // the page's wait window, whose Cancel stops it through `cancel`.
  std::function<QString(const std::stop_token& cancel)> testSocketLink;
  // The InDesign extraction test of a document into a log file; runs under
  // the Edit page's wait window, whose Cancel ends it through `cancel`.
  std::function<void(const QString& document, const QString& log, const std::stop_token& cancel)> testInDesign;
  // Rebuilds the InDesign font library from a folder: the number of fonts
  // found, none when `stop` ended it. Runs on a worker thread of the Edit page.
  std::function<std::optional<int>(const QString& folder, const std::atomic<bool>& stop,
                                   const std::function<void(const QString&)>& progress)>
      scanFonts;
  // Downloads a file through the FTP proxy as typed from the installation's
  // proxy test server: the result text (no passwords in it). Runs on a
  // worker thread of the FTP Proxy page; unset when no test server is named.
  std::function<QString(const proxyType& proxy, const std::function<void(const QString&)>& status)> testFtpProxy;
};

}  // namespace dialogs
