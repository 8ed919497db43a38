// The folder options sheet and the folder dialogs' questions without a
// window: when the sheet opens, the last folder browsed, the files in work
// a change would strand, and what is asked before a folder changes.
#include "FakeBackend.h"

#include "dialogs/folderlist/CFileListDlg.h"
#include "gui/presenters/FolderCommands.h"
#include "model/SampleFlow.h"
#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "platform/IniProfile.h"
#include "support/ScriptedPrompts.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using gui::FolderCommands;

// Serves the sample's model, or null while loaded is false, which is how the commands see a
// program that has not read its settings yet.
class FolderBackend : public guitest::FakeBackend {
 public:
  FlowModel* flowModel() override { return loaded ? &sample.model : nullptr; }

  bool loaded = true;
  SampleFlow sample;
};

class FolderCommandsTest : public testing::Test {
 protected:
  FolderCommandsTest()
      : flow_(backend_.sample.flow(QStringLiteral("Prepress"))),
        folder_(backend_.sample.folder(QStringLiteral("/hot/in/"))) {
    addFlowNode(flow_, folder_);
    folder_.name = QStringLiteral("In");
    backend_.sample.model.currentFlow = &flow_;
  }
  // Makes new commands for each call, with callbacks that stand in for the sheet, the file list
  // and the status line. They write what they were asked into told_ and answer from the fields
  // below, so a test sets the answers first and reads told_ afterwards.
  FolderCommands commands() {
    return FolderCommands(backend_, prompts_, profile_,
                          {[this](FolderNode* folder, QString& lastFolder) -> FolderNode* {
                             // Logged before lastFolder is overwritten, so told_ shows the folder
                             // the sheet started from, not the one browsed to.
                             told_ << QStringLiteral("sheet from ") + lastFolder;
                             if (!browsedTo_.isEmpty()) lastFolder = browsedTo_;
                             return sheetAccepted_ ? folder : nullptr;
                           },
                           [this](const QString& question, const AffectedFiles& files) {
                             told_ << QStringLiteral("file list %1 (%2)").arg(question).arg(files.files.size());
                             return fileListAnswer_;
                           },
                           [this](const QString& text) { told_ << QStringLiteral("status ") + text; }});
  }
  // Puts a file into the model's active files under a template of folder_, which is what ties it
  // to the folder. The model owns the file; the reference is for changing its state later.
  File& inWork(const QString& name) {
    templateType& used = backend_.sample.templateNode(
        folder_, backend_.sample.definition(QStringLiteral("PDF"), QStringLiteral("*.PDF")));
    auto file = std::make_unique<File>();
    file->setFileTemplate(&used);
    file->name = name;
    // Held until the return expression has been evaluated, so the append happens under the lock.
    const ActiveFilesLock lock = backend_.sample.model.activeFiles().lock();
    return backend_.sample.model.activeFiles().append(std::move(file));
  }

  // Members are initialised in this order: flow_ and folder_ refer into backend_.sample, and
  // profile_ needs the path of home_, so those two have to come first.
  FolderBackend backend_;
  QTemporaryDir home_;
  platform::IniProfile profile_{home_.filePath(QStringLiteral("Vandrel.ini"))};
  testsupport::ScriptedPrompts prompts_;
  FlowGroup& flow_;
  FolderNode& folder_;
  QStringList told_;
  QString browsedTo_;
  bool sheetAccepted_ = true;
  int fileListAnswer_ = dialogs::CFileListDlg::cancelDelete;
};

// The flow's own state matters only while processing runs: running with stopped false gives the
// status text and null without opening the sheet, while a stopped flow lets it open.
TEST_F(FolderCommandsTest, TheSheetOpensUnlessItsFlowRunsWhileProcessingRuns) {
  struct Case {
    const char* name;
    bool loaded, running, flowStopped, accepted;
    QStringList told;
    bool returnsFolder;
  };
  const Case cases[] = {
      {"processing off", true, false, false, true, {"sheet from "}, true},
      {"cancelled", true, false, false, false, {"sheet from "}, false},
      {"a stopped flow while processing runs", true, true, true, true, {"sheet from "}, true},
      {"a running flow while processing runs", true, true, false, true,
       {"status You must disconnect or stop the flow to edit it"}, false},
      {"before loading", false, false, false, true, {}, false},
  };
  for (const Case& c : cases) {
    // The cases share one fixture, so each sets these fields anew and clears told_. "sheet from "
    // ends in nothing because no last folder is in the profile yet.
    backend_.loaded = c.loaded;
    backend_.running = c.running;
    flow_.stopped = c.flowStopped;
    sheetAccepted_ = c.accepted;
    told_.clear();
    EXPECT_EQ(commands().folderOptions(&folder_), c.returnsFolder ? &folder_ : nullptr) << c.name;
    EXPECT_EQ(told_, c.told) << c.name;
  }
}

TEST_F(FolderCommandsTest, TheLastFolderBrowsedIsKeptInTheProfileOnlyWhenItChanged) {
  profile_.writeString(QStringLiteral("Settings"), QStringLiteral("lastfolder"), QStringLiteral("/jobs"));
  commands().folderOptions(&folder_);
  EXPECT_EQ(told_, QStringList{"sheet from /jobs"});
  browsedTo_ = QStringLiteral("/jobs/plates");
  sheetAccepted_ = false;
  // A null folder gets as far as the sheet too. The sheet changes lastFolder and is then refused,
  // and the new path must still reach the profile.
  commands().folderOptions(nullptr);
  EXPECT_EQ(profile_.getString(QStringLiteral("Settings"), QStringLiteral("lastfolder")), QStringLiteral("/jobs/plates"))
      << "kept even when the sheet was cancelled";
}

TEST_F(FolderCommandsTest, AChangeAsksItsQuestionOrListsTheFilesInWorkItWouldStrand) {
  // The answers are used in turn: the first question is refused, the second accepted.
  prompts_.yesNo = {false, true};
  EXPECT_FALSE(commands().mayChange(QStringLiteral("Delete folder?"), folder_));
  EXPECT_TRUE(commands().mayChange(QStringLiteral("Delete folder?"), folder_));
  EXPECT_EQ(prompts_.messages, (QStringList{"Delete folder?", "Delete folder?"}));
  EXPECT_TRUE(told_.isEmpty());

  // From here on the folder has a file in work, so the file list replaces the yes or no question.
  // Its answer is still the initial cancelDelete, which refuses the change.
  File& file = inWork(QStringLiteral("job.pdf"));
  EXPECT_FALSE(commands().mayChange(QStringLiteral("Delete folder?"), folder_)) << "Cancel Delete";
  fileListAnswer_ = dialogs::CFileListDlg::keepFiles;
  EXPECT_TRUE(commands().mayChange(QStringLiteral("Delete folder?"), folder_));
  EXPECT_EQ(told_, (QStringList{"file list Delete folder? (1)", "file list Delete folder? (1)"}));
  // Still the two questions from before the file existed.
  EXPECT_EQ(prompts_.messages.size(), 2) << "the list asks instead";

  {
    // The state is changed under the lock, and the block releases it before mayChange is called.
    const ActiveFilesLock lock = backend_.sample.model.activeFiles().lock();
    file.setState(fileProcessing);
  }
  told_.clear();
  // A file being processed leaves no choice: mayChange refuses with a message, although
  // fileListAnswer_ is still keepFiles, and the list is not shown.
  EXPECT_FALSE(commands().mayChange(QStringLiteral("Delete folder?"), folder_));
  EXPECT_TRUE(told_.isEmpty());
  EXPECT_EQ(prompts_.messages.back(), QStringLiteral("Files of \"In\" are being processed: change it when they are done"));
}

}  // namespace
