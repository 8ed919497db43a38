// Intake test fixtures: real folders on disk, and a hot folder with one
// template and a move-or-copy action built in memory through the model classes.
#pragma once

#include "actions/MoveCopyFolder.h"
#include "engine/EngineServices.h"
#include "engine/CVandrelThread.h"
#include "engine/intake/IntakeServices.h"
#include "model/flow/ActionNodeBase.h"
#include "model/files/ActiveFiles.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace intaketest {

// A kind-3 action whose settings the tests set directly.
class MoveCopyTestAction : public ActionNodeBase {
 public:
  MoveCopyTestAction(FolderNode* destination, bool copies) : copies_(copies) { links.destination = destination; }

  int kind() const override { return actionMoveCopyFolder; }
  int capabilities() const override { return capabilityDestination; }
  bool copies() const override { return copies_; }
  bool waitsForStatusBeforeMove() const override { return waits; }
  ActionFolderLinks folderLinks() const override { return links; }
  void replaceFolder(const FolderNode& gone, FolderNode& replacement) override {
    if (links.destination == &gone) links.destination = &replacement;
  }
  NodeCopy duplicate(FlowModel&, const DuplicateOptions&) const override { return {}; }
  void writeElement(QString&) const override {}
  OverwriteMode overwriteMode() const override { return overwriteModeFromSetting(overwriteSetting); }

  int overwriteSetting = 1;
  bool run(File& file) { return actions::moveCopyFolderAction(*this, settings, file); }

  ActionFolderLinks links;
  actions::MoveCopyFolderSettings settings;
  bool waits = false;

 private:
  bool copies_;
};

inline bool sameFileSystem(const QString& a, const QString& b) {
  struct stat sa{}, sb{};
  return ::stat(QFile::encodeName(a).constData(), &sa) == 0 && ::stat(QFile::encodeName(b).constData(), &sb) == 0 &&
         sa.st_dev == sb.st_dev;
}

// Real folders on disk for intake tests (hot, target and temporary folder)
// around a model of the test's own; the temporary folder and the active-files
// list are reset for each test.
struct IntakeFolders {
  IntakeFolders() {
    root = program.path() + QStringLiteral("/work/");
    hotPath = root + QStringLiteral("hot/");
    targetPath = root + QStringLiteral("target/");
    QDir().mkpath(hotPath);
    QDir().mkpath(targetPath);
    // The temporary folder lies on another file system when there is one,
    // so that intake and delivery copy (and hash) instead of renaming.
    if (QDir(QStringLiteral("/dev/shm")).exists() && !sameFileSystem(QStringLiteral("/dev/shm"), root) &&
        shm.isValid()) {
      tempBase = shm.path() + QLatin1Char('/');
    } else {
      tempBase = root + QStringLiteral("temp/");
    }
    QDir().mkpath(tempBase);
    services->intake->tempFolder.setBase(tempBase);
    model.runState().processingRunning = true;
    model.runState().processingAllowed = true;
  }

  ~IntakeFolders() {
    model.runState().processingRunning = false;
    std::vector<std::unique_ptr<File>> records;
    {
      auto lock = model.activeFiles().lock();
      records = model.activeFiles().takeAll();
    }
  }

  // The files in work, under the lock.
  std::vector<File*> activeFiles() const {
    auto lock = model.activeFiles().lock();
    std::vector<File*> list;
    for (const auto& f : model.activeFiles().records()) list.push_back(f.get());
    return list;
  }

  // Takes a finished file off the list (what the action worker does).
  void finish(File& file) {
    std::unique_ptr<File> record;
    {
      auto lock = model.activeFiles().lock();
      record = model.activeFiles().take(file);
    }
  }

  testsupport::ProgramFolder program;
  QTemporaryDir shm{QStringLiteral("/dev/shm/vandrel-intake-XXXXXX")};
  QString root, hotPath, targetPath, tempBase;
  // The services an engine's workers would get; the model and intake are theirs.
  std::shared_ptr<EngineServices> services = std::make_shared<EngineServices>();
  FlowModel& model = services->flowModel;
  intake::IntakeServices& intakeServices = *services->intake;
};

// A hot folder with one template and a move-or-copy action, built in memory
// through the model classes.
struct IntakeFixture : IntakeFolders {
  explicit IntakeFixture(bool copies = false, const QString& pattern = QStringLiteral("*.PDF")) {
    flow = &static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
    hot = &model.newFolder(hotPath);
    target = &model.newFolder(targetPath);
    addFlowNode(*flow, *hot);
    addFlowNode(*flow, *target);
    auto def = std::make_unique<filenameTemplateType>();
    def->settings.name = QStringLiteral("PDF");
    def->settings.extension = pattern;
    definition = &model.appendFilenameTemplate(std::move(def));
    definition->compile();
    auto node = std::make_unique<templateType>();
    node->filenameTemplate = definition;
    node->failfolder = root + QStringLiteral("fail/");
    templateNode = &static_cast<templateType&>(addFlowNode(*hot, std::move(node), &definition->settings.name));
    action = &static_cast<MoveCopyTestAction&>(
        addFlowNode(*templateNode, std::make_unique<MoveCopyTestAction>(target, copies)));
  }

  FlowGroup* flow = nullptr;
  FolderNode* hot = nullptr;
  FolderNode* target = nullptr;
  filenameTemplateType* definition = nullptr;
  templateType* templateNode = nullptr;
  MoveCopyTestAction* action = nullptr;
};

}  // namespace intaketest
