// The Tools popup's commands without a window: what opens only while
// processing is stopped, the dialog monitor's settings kept only on OK, and
// the accounts the support upload and the upgrade start from.
#include "FakeBackend.h"

#include "gui/presenters/ToolCommands.h"
#include "model/SampleFlow.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "model/xml/CSave.h"
#include "platform/IniProfile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::ToolCommands;

// The flag `loaded` switches the three accessors between the real objects and null, so a test can
// play the time before loading without tearing the sample down.
class ToolBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }
  RootSettings* rootSettings() override { return loaded ? &settings.draft() : nullptr; }
  SettingsFile* settingsFile() override { return loaded ? &settings : nullptr; }

  bool loaded = true;
  SampleFlow sample;
  QTemporaryDir program;
  MetaFieldList fields;
  CSave writer;
  // Its initializer uses the four members above it, and members are built in declaration order, so
  // it has to stay below them.
  SettingsFile settings{sample.model, fields, writer, program.path(), program.path()};
};

class ToolCommandsTest : public testing::Test {
 protected:
  // Each call builds a new ToolCommands over the same fixture members, so whatever must last from
  // one command to the next lives in the backend, the profile or `told_`. The callbacks stand in
  // for the dialogs and note which one was asked for, in order.
  ToolCommands commands() {
    return ToolCommands(backend_, profile_, backend_.program.path(),
                        {[this](RootSettings&) { told_ << QStringLiteral("watchdog"); },
                         [this](const monitorDialogsType&) -> std::optional<monitorDialogsType> {
                           told_ << QStringLiteral("dialog monitor");
                           return monitorAnswer_;
                         },
                         [this](FlowModel&) { told_ << QStringLiteral("activate"); },
                         [this] { ++saves_; }});
  }

  ToolBackend backend_;
  QTemporaryDir home_;
  // Lies in a temporary folder of its own; `home_` must be declared first because its path is read
  // here.
  platform::IniProfile profile_{home_.filePath(QStringLiteral("Vandrel.ini"))};
  QStringList told_;
  // What the dialog monitor returns: empty stands for Cancel, a value for OK with those settings.
  std::optional<monitorDialogsType> monitorAnswer_;
  int saves_ = 0;
};

TEST_F(ToolCommandsTest, TheToolsThatChangeWhatThePassesReadOpenOnlyWhileProcessingIsStopped) {
  struct Case {
    const char* name;
    bool loaded, running;
    QStringList told;
  };
  // The case "before loading" has processing stopped as well, so there the null model and settings
  // alone must keep the tools shut.
  const Case cases[] = {
      {"stopped", true, false, {"watchdog", "dialog monitor", "activate"}},
      {"processing runs", true, true, {}},
      {"before loading", false, false, {}},
  };
  for (const Case& c : cases) {
    backend_.loaded = c.loaded;
    backend_.running = c.running;
    // The fixture is shared by the three cases, so names noted by one would otherwise count in the
    // next.
    told_.clear();
    commands().monitorProcesses();
    commands().monitorDialogs();
    commands().activateFiles();
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

TEST_F(ToolCommandsTest, TheDialogMonitorsSettingsChangeOnlyOnOk) {
  monitorDialogsType before = backend_.settings.monitorDialogs();
  monitorDialogsType changed = before;
  // Flipping the flag, rather than setting it to true, makes the change visible whatever the
  // default is.
  changed.enable = !before.enable;
  commands().monitorDialogs();
  EXPECT_EQ(backend_.settings.monitorDialogs().enable, before.enable) << "cancelled";
  monitorAnswer_ = changed;
  commands().monitorDialogs();
  EXPECT_EQ(backend_.settings.monitorDialogs().enable, changed.enable);
}

TEST_F(ToolCommandsTest, TheUploadAndTheUpgradeStartFromTheProfilesAccountsAndTheSettings) {
  profile_.writeString(QStringLiteral("Support"), QStringLiteral("uploadhost"), QStringLiteral("upload.example"));
  profile_.writeString(QStringLiteral("Support"), QStringLiteral("upgradehost"), QStringLiteral("upgrade.example"));
  profile_.writeString(QStringLiteral("Support"), QStringLiteral("upgradesha256file"), QStringLiteral("/keys/sum"));
  backend_.settings.draft().quorvanefolder = QStringLiteral("/jobs/");
  const dialogs::CUploadFilesDlg::Setup upload = commands().uploadSetup();
  EXPECT_EQ(upload.account.host, QStringLiteral("upload.example"));
  EXPECT_EQ(upload.serverFolder, QStringLiteral("/jobs/"));
  const UpgradeDownload::Setup upgrade = commands().upgradeSetup();
  EXPECT_EQ(upgrade.account.host, QStringLiteral("upgrade.example"));
  EXPECT_EQ(upgrade.checksumFile, QStringLiteral("/keys/sum"));
  EXPECT_EQ(upload.programFolder, upgrade.programFolder);
  // The backend now returns null settings, so the server folder falls back to "/" instead of the
  // "/jobs/" set above.
  backend_.loaded = false;
  EXPECT_EQ(commands().uploadSetup().serverFolder, QStringLiteral("/")) << "before loading";
}

}  // namespace
