// What the Options sheet and the Install dialog reach of the program,
// without widgets: the settings and the model once loaded, the engine's
// CONNECT, the FTP settings the remote folder test connects with (of one
// folder as typed; of every remote folder once the model is loaded), the
// InDesign extraction test and font scan, the socket link's test on a
// connection of its own, the FTP proxy test when the installation names its
// test server, the log-on autostart entry, and the backup check while the
// waiting files are loaded. The window runs the dialogs. GUI thread only.
#pragma once

#include "dialogs/options/OptionsHost.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class FolderNode;
struct FtpRootSettings;
struct RootSettings;

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;
class OptionsCommands;

// The FTP settings the window's remote folder tests and pickers connect
// with: the loaded settings' (none before loading), for the program folder.
FtpRootSettings frameFtpRoot(const RootSettings* settings, const QString& programFolder);

class OptionsHostBuilder {
 public:
  struct Setup {
    QString programFolder;
    // The program file (the autostart entry starts it).
    QString programPath;
    // -uploadtodll: the External IIS page is shown.
    bool uploadToDll = false;
    // The InDesign stand-in the extraction test runs (empty: the one beside the program).
    QString inDesignStandin;
    // The log-on autostart entry written (empty: the user's own).
    QString autostartEntry;
  };
  struct View {
    std::function<int(dialogs::CToolTipDlg&)> runDialog;
    // The remote folder test of these folders, connecting with `root`.
    std::function<void(std::vector<std::unique_ptr<FolderNode>> folders, const FtpRootSettings& root)> testFolders;
  };

  OptionsHostBuilder(FrameBackend& backend, platform::IniProfile& profile, OptionsCommands& commands, Setup setup,
                     View view);

  // The host asking through `prompts`.
  dialogs::OptionsHost host(dialogs::Prompts& prompts);

 private:
  FrameBackend& backend_;
  platform::IniProfile& profile_;
  OptionsCommands& commands_;
  Setup setup_;
  View view_;
};

}  // namespace gui
