// File > Options and the Install dialog without a window: when they open,
// what the engine takes and saves after them, the sample flows' import, the
// shut-down's answers, and what the backup and clean-up pages are given.
#include "FakeBackend.h"

#include "dialogs/presenters/ControlFields.h"
#include "gui/presenters/OptionsCommands.h"
#include "model/files/File.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

using gui::OptionsCommands;

// Keeps a log of calls in told. The fixture's hooks append to the same list, so one comparison
// checks both which calls were made and in what order.
class OptionsBackend : public guitest::FakeBackend {
 public:
  // A null here plays the moment before the settings are loaded; the commands must then leave both
  // the sheet and the engine alone.
  RootSettings* rootSettings() override { return loaded ? &settings : nullptr; }
  bool saveSettings() override {
    told << QStringLiteral("save");
    return FakeBackend::saveSettings();
  }
  void applySettings() override { told << QStringLiteral("apply"); }

  bool loaded = true;
  RootSettings settings;
  QStringList told;
};

class OptionsCommandsTest : public testing::Test {
 protected:
  OptionsCommands commands() {
    // The hooks capture this and read result_, samplesWanted_ and closing_ when they run, so a
    // test may change these members between calls without rebuilding anything else.
    return OptionsCommands(backend_, prompts_,
                           {[this] {
                              backend_.told << QStringLiteral("options");
                              return result_;
                            },
                            [this](dialogs::Prompts& prompts, bool& samplesWanted) {
                              backend_.told << QStringLiteral("install");
                              // Asked through the prompts handed in, not through prompts_: the
                              // commands may pass other prompts while the window closes, and
                              // answeredYes_ keeps the answer the dialog really got.
                              answeredYes_ = prompts.askYesNo(QStringLiteral("Exit from Vandrel?"));
                              samplesWanted = samplesWanted_;
                              return result_;
                            },
                            [this](const QString& text) { backend_.told << QStringLiteral("status ") + text; },
                            [this] { backend_.told << QStringLiteral("import samples"); },
                            [this] { return closing_; },
                            [this] { backend_.told << QStringLiteral("exit"); },
                            [this] { backend_.saveSettings(); }});
  }

  OptionsBackend backend_;
  testsupport::ScriptedPrompts prompts_;
  int result_ = dialogs::IDOK;
  bool samplesWanted_ = false;
  bool closing_ = false;
  bool answeredYes_ = false;
};

// Cancel still applies the settings, because pages that were left have already written to them;
// what Cancel omits is the save. While processing runs or before loading the sheet does not open,
// even though result_ says OK.
TEST_F(OptionsCommandsTest, TheEngineTakesTheSheetsValuesWhateverItsResultAndOkSaves) {
  struct Case {
    const char* name;
    bool loaded, running;
    int result;
    QStringList told;
  };
  const Case cases[] = {
      {"OK", true, false, dialogs::IDOK, {"options", "apply", "save"}},
      {"Cancel keeps what the pages left", true, false, dialogs::IDCANCEL, {"options", "apply"}},
      {"processing runs", true, true, dialogs::IDOK, {}},
      {"before loading", false, false, dialogs::IDOK, {}},
  };
  for (const Case& c : cases) {
    backend_.loaded = c.loaded;
    backend_.running = c.running;
    result_ = c.result;
    // The cases share one backend, so without clearing, the second would still hold the first
    // one's "options", "apply", "save".
    backend_.told.clear();
    commands().openOptions();
    EXPECT_EQ(backend_.told, c.told) << c.name;
  }
}

// The name is reported after the settings are applied and before they are saved, and the unknown
// name does not stop the save. "C" exists in each C library, so the second round leaves no status.
TEST_F(OptionsCommandsTest, AnUnknownTimeLocaleIsNamedInTheStatusBar) {
  backend_.settings.locale = QStringLiteral("xx_NOWHERE.UTF-8");
  commands().openOptions();
  EXPECT_EQ(backend_.told, (QStringList{"options", "apply", "status Unknown locale xx_NOWHERE.UTF-8", "save"}));
  backend_.settings.locale = QStringLiteral("C");
  backend_.told.clear();
  commands().openOptions();
  EXPECT_EQ(backend_.told, (QStringList{"options", "apply", "save"}));
}

// The Cancel case asks for the samples as well and gets none: the wish counts after OK alone. With
// OK the import comes after the save. The result of install() is true just for an OK that really
// ran the dialog.
TEST_F(OptionsCommandsTest, InstallSavesOnOkAndPostsTheSampleFlowsOnlyWhenAskedFor) {
  struct Case {
    const char* name;
    bool running;
    int result;
    bool samples;
    bool accepted;
    QStringList told;
  };
  const Case cases[] = {
      {"OK", false, dialogs::IDOK, false, true, {"install", "save"}},
      {"OK with the sample flows", false, dialogs::IDOK, true, true, {"install", "save", "import samples"}},
      {"Cancel (Exit from Vandrel? Yes)", false, dialogs::IDCANCEL, true, false, {"install", "exit"}},
      {"processing runs", true, dialogs::IDOK, true, false, {}},
  };
  for (const Case& c : cases) {
    backend_.running = c.running;
    result_ = c.result;
    samplesWanted_ = c.samples;
    backend_.told.clear();
    EXPECT_EQ(commands().install(), c.accepted) << c.name;
    EXPECT_EQ(backend_.told, c.told) << c.name;
  }
}

// A refused start from the guide gives a reason in a message, and the dialog is not opened. The
// messages are cleared before the second half, so its list shows that no such notice is added once
// processing has stopped.
TEST_F(OptionsCommandsTest, TheFirstStartGuidesButtonRunsInstallOnlyWithProcessingStopped) {
  backend_.running = true;
  commands().installFromGuide();
  EXPECT_TRUE(backend_.told.isEmpty());
  EXPECT_EQ(prompts_.messages,
            QStringList{"Stop processing first: Vandrel connects to Quorvane while processing is stopped"});
  backend_.running = false;
  prompts_.messages.clear();
  commands().installFromGuide();
  EXPECT_EQ(backend_.told, (QStringList{"install", "save"}));
  EXPECT_EQ(prompts_.messages, QStringList{"Exit from Vandrel?"}) << "only the dialog's own question";
}

// Both halves script a No. With the window open that No reaches the dialog; with closing_ set the
// dialog gets a Yes and prompts_ records no question, so the scripted answer was not what decided.
TEST_F(OptionsCommandsTest, WhileTheWindowClosesTheInstallDialogsQuestionsAreAnsweredNotAsked) {
  prompts_.yesNo = {false};
  commands().install();
  EXPECT_FALSE(answeredYes_);
  EXPECT_EQ(prompts_.messages, QStringList{"Exit from Vandrel?"});
  closing_ = true;
  prompts_.messages.clear();
  prompts_.yesNo = {false};
  commands().install();
  EXPECT_TRUE(answeredYes_);
  EXPECT_TRUE(prompts_.messages.isEmpty());
}

TEST_F(OptionsCommandsTest, TheCleanUpKeepsTheTemporaryCopiesOfTheFilesInWork) {
  ActiveFiles files;
  backend_.files = &files;
  {
    auto file = std::make_unique<File>();
    file->tempName = QStringLiteral("/tmp/vandrel/TEMP/a.pdf");
    // The list is changed under its lock, and the inner block gives the lock back before the
    // command below reads the list.
    const ActiveFilesLock lock = files.lock();
    files.append(std::move(file));
  }
  const dialogs::TemporaryPathsInUse paths = commands().temporaryPathsInUse();
  EXPECT_EQ(paths.active, QStringList{"/tmp/vandrel/TEMP/a.pdf"});
  EXPECT_TRUE(paths.waiting.isEmpty());
  // The list is a local and dies before the fixture's backend_, so the backend must not keep
  // pointing at it.
  backend_.files = nullptr;
  const ActiveFilesLock lock = files.lock();
  // Taking the files out leaves the list empty for its destructor. As rest is declared after the
  // lock, the files are destroyed while the lock is still held.
  const auto rest = files.takeAll();
}

}  // namespace
