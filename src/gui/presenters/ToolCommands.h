// The Tools popup's commands without widgets: the process watchdog, the
// dialog monitor and the activation of files open only while processing is
// stopped (the scheduler's passes read what they change), the dialog
// monitor's settings change only on OK, and the support upload and the
// upgrade get their FTP account from the profile with the program's proxy
// and time-outs. The window runs the dialogs. GUI thread only.
#pragma once

#include "dialogs/tools/CUploadFilesDlg.h"
#include "engine/support/UpgradeDownload.h"
#include "model/settings/SettingsFile.h"

#include <functional>
#include <optional>

class FlowModel;
struct RootSettings;

namespace platform {
class IniProfile;
}

namespace gui {

class FrameBackend;

class ToolCommands {
 public:
  struct View {
    // The process watchdog's dialog on the settings.
    std::function<void(RootSettings&)> monitorProcesses;
    // The dialog monitor's dialog; what it holds on OK, none when cancelled.
    std::function<std::optional<monitorDialogsType>(const monitorDialogsType&)> monitorDialogs;
    // The activation of files in the model's folders.
    std::function<void(FlowModel&)> activateFiles;
    // The settings are saved (on the window's saver).
    std::function<void()> save;
  };

  ToolCommands(FrameBackend& backend, const platform::IniProfile& profile, QString programFolder, View view);

  void monitorProcesses();
  void monitorDialogs();
  void activateFiles();
  // Help > support upload and upgrade: what their dialogs start from.
  dialogs::CUploadFilesDlg::Setup uploadSetup() const;
  UpgradeDownload::Setup upgradeSetup() const;

 private:
  SupportFtpAccount account(const QString& prefix) const;

  FrameBackend& backend_;
  const platform::IniProfile& profile_;
  QString programFolder_;
  View view_;
};

}  // namespace gui
