// What the Options sheet and the Install dialog reach of the program,
// without a window: which services they get before and after loading, the
// FTP settings the remote folder tests connect with, the proxy test's
// server and the autostart entry.
#include "FakeBackend.h"

#include "engine/upload/FtpSession.h"
#include "gui/presenters/OptionsCommands.h"
#include "gui/presenters/OptionsHostBuilder.h"
#include "model/SampleFlow.h"
#include "model/quorvane/WaitFiles.h"
#include "model/settings/RootSettings.h"
#include "model/xml/CSave.h"
#include "platform/IniProfile.h"
#include "support/ScriptedPrompts.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::OptionsHostBuilder;

// Builds an options host over a fake backend, an INI profile in a temporary folder and scripted
// prompts, then checks which of the host's callbacks are set and what calling them does. The
// backend's `loaded` flag decides whether model, settings and waiting files exist for the builder.
// Two lambdas stand in for windows: one answers 1, the other records each folder test in
// `tested_`, which the tests read afterwards. Both the recorder and the host work on fixture
// members, so a host is used only inside its test.
class OptionsHostBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }
  RootSettings* rootSettings() override { return loaded ? &settings : nullptr; }
  waitFilesType* waitingFiles() override { return loaded ? &waiting : nullptr; }

  // One flag drives all three getters, so they turn null together and no test sees a half-loaded
  // backend.
  bool loaded = true;
  SampleFlow sample;
  RootSettings settings;
  CSave writer;
  // Built from `sample.model` and `writer`, so it has to stay declared after both.
  waitFilesType waiting{sample.model, writer};
};

// Keeps names instead of nodes, because the folders handed to the recorder are destroyed when its
// call ends.
struct TestedFolders {
  QStringList folders;
  FtpRootSettings root;
};

class OptionsHostBuilderTest : public testing::Test {
 protected:
  // The fixture does not create the `autostart` folder, so a successful write of the entry
  // includes making it.
  OptionsHostBuilder builder() {
    return OptionsHostBuilder(backend_, profile_, commands_,
                              {home_.path(), QStringLiteral("/opt/vandrel/vandrel"), true, {},
                               home_.filePath(QStringLiteral("autostart/vandrel.desktop"))},
                              {[](dialogs::CToolTipDlg&) { return 1; },
                               [this](std::vector<std::unique_ptr<FolderNode>> folders, const FtpRootSettings& root) {
                                 TestedFolders tested{{}, root};
                                 for (const auto& folder : folders) {
                                   // `typed_` stays null unless a test sets it; the check then
                                   // only demands that the folder isn't null.
                                   EXPECT_NE(folder.get(), typed_) << "the test gets a copy";
                                   tested.folders << folder->name;
                                 }
                                 tested_.push_back(tested);
                               }});
  }

  // Declared first because the profile's path derives from it, and so removed last, after the
  // members that use it.
  QTemporaryDir home_;
  platform::IniProfile profile_{home_.filePath(QStringLiteral("Vandrel.ini"))};
  OptionsHostBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  gui::OptionsCommands commands_{backend_, prompts_, {}};
  FolderNode* typed_ = nullptr;
  // One entry per call, so its size tells how often a test was started.
  std::vector<TestedFolders> tested_;
};

TEST_F(OptionsHostBuilderTest, BeforeLoadingOnlyTheTypedFolderCanBeTestedAndNothingIsLoaded) {
  backend_.loaded = false;
  OptionsHostBuilder options = builder();
  const dialogs::OptionsHost host = options.host(prompts_);
  EXPECT_EQ(host.settings, nullptr);
  EXPECT_EQ(host.model, nullptr);
  EXPECT_FALSE(host.testRemoteFolders);
  EXPECT_FALSE(host.backupChanged);
  EXPECT_FALSE(host.checkBackup);
  EXPECT_FALSE(host.finishBackupCheck);
  ASSERT_TRUE(host.testFolder);
  FolderNode& typed = backend_.sample.folder(QStringLiteral("/srv/typed/"));
  // Must be set before the call below, since the recorder compares against it while that call
  // runs.
  typed_ = &typed;
  host.testFolder(typed);
  ASSERT_EQ(tested_.size(), 1u);
  EXPECT_EQ(tested_[0].folders, QStringList{"/srv/typed/"});
  EXPECT_TRUE(tested_[0].root.programFolder.isEmpty()) << "no settings to connect with yet";
}

TEST_F(OptionsHostBuilderTest, OnceLoadedTheSheetGetsTheSettingsTheRemoteFoldersAndTheBackupCheck) {
  backend_.settings.ftprollback = 4096;
  FolderNode& local = backend_.sample.folder(QStringLiteral("/srv/local/"));
  FolderNode& share = backend_.sample.folder(QStringLiteral("/mnt/share/"));
  FolderNode& ftp = backend_.sample.folder(QStringLiteral("ftp-in"));
  // Either flag alone makes a folder remote: `share` has one, `ftp` the other, `local` neither, so
  // two of the three names are expected.
  share.settings.remote = true;
  ftp.settings.ftpServer = true;
  OptionsHostBuilder options = builder();
  const dialogs::OptionsHost host = options.host(prompts_);
  // Compares addresses: the sheet must work on the backend's own settings, not on a copy.
  EXPECT_EQ(host.settings, &backend_.settings);
  EXPECT_EQ(host.model, &backend_.sample.model);
  EXPECT_EQ(host.prompts, &prompts_);
  EXPECT_TRUE(host.uploadToDll);
  EXPECT_EQ(host.logEntriesAtStart, 500);
  EXPECT_EQ(host.programPath, QStringLiteral("/opt/vandrel/vandrel"));
  EXPECT_TRUE(host.backupChanged);
  EXPECT_TRUE(host.checkBackup);
  EXPECT_TRUE(host.finishBackupCheck);
  ASSERT_TRUE(host.testRemoteFolders);
  host.testRemoteFolders();
  ASSERT_EQ(tested_.size(), 1u);
  EXPECT_EQ(tested_[0].folders, (QStringList{share.name, ftp.name})) << "only the remote ones, in list order";
  EXPECT_FALSE(tested_[0].folders.contains(local.name));
  EXPECT_EQ(tested_[0].root.rollback, 4096u);
  EXPECT_EQ(tested_[0].root.programFolder, home_.path());
}

TEST_F(OptionsHostBuilderTest, TheFtpProxyTestComesOnlyWithTheInstallationsTestServer) {
  OptionsHostBuilder options = builder();
  EXPECT_FALSE(options.host(prompts_).testFtpProxy);
  profile_.writeString(QStringLiteral("Settings"), QStringLiteral("proxytesthost"), QStringLiteral("127.0.0.1"));
  // The same builder is asked again after the write; a host kept from the first call would still
  // lack the test.
  EXPECT_TRUE(options.host(prompts_).testFtpProxy) << "read each time the sheet opens";
}

TEST_F(OptionsHostBuilderTest, TheAutostartEntryIsWrittenWhereTheWindowWasToldAndRemovedAgain) {
  const QString entry = home_.filePath(QStringLiteral("autostart/vandrel.desktop"));
  OptionsHostBuilder options = builder();
  const dialogs::OptionsHost host = options.host(prompts_);
  ASSERT_TRUE(host.setAutostart);
  ASSERT_TRUE(host.setAutostart(1));
  QFile written(entry);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(written.readAll()).contains(QStringLiteral("/opt/vandrel/vandrel")));
  ASSERT_TRUE(host.setAutostart(0));
  EXPECT_FALSE(QFile::exists(entry));
}

}  // namespace
