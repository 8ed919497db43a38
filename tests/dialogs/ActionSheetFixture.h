// A flow of two folders with a template, a status code and the built-in
// metadata fields, and the host of an action sheet over it, for the
// presenter tests of the action sheet and its kind pages. Nested dialogs
// that go through the runner are cancelled.
#pragma once

#include <QDir>
#include <QTemporaryDir>

#include "actions/ActionFactory.h"
#include "actions/ActionNode.h"
#include "dialogs/actionpages/ActionSheetHost.h"
#include "dialogs/forms/DialogRunner.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowGroup.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FlowTree.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"
#include "model/settings/MetaFields.h"
#include "model/settings/RootSettings.h"
#include "support/ScriptedPrompts.h"

#include <QDialog>

namespace actionsheettest {

using namespace dialogs;

// Nested dialogs are cancelled at once; their captions are kept.
struct NoDialogs final : DialogRunner {
  QStringList opened;
  int run(QDialog& dialog) override {
    opened << dialog.windowTitle();
    return IDCANCEL;
  }
};

struct Fixture {
  FlowModel model;
  MetaFieldList fields;
  RootSettings settings;
  NoDialogs runner;
  testsupport::ScriptedPrompts prompts;
  ActionSheetHost host{model, fields, settings, runner, prompts};
  // Real folders: an action sheet's OK offers to make a destination that is missing.
  QTemporaryDir disk;
  FolderNode* in;
  FolderNode* out;
  templateType* fileTemplate;
  int saves = 0;

  Fixture() {
    fields.makeBuiltIns();
    QDir(disk.path()).mkpath(QStringLiteral("in"));
    QDir(disk.path()).mkpath(QStringLiteral("out"));
    in = &model.newFolder(disk.filePath(QStringLiteral("in/")));
    out = &model.newFolder(disk.filePath(QStringLiteral("out/")));
    auto& flow = static_cast<FlowGroup&>(addFlowNode(model.root(), std::make_unique<FlowGroup>()));
    addFlowNode(flow, *in);
    in->flowLink = &flow;
    fileTemplate = &static_cast<templateType&>(addFlowNode(*in, std::make_unique<templateType>()));
    host.saveSettings = [this] { ++saves; };
    auto code = std::make_unique<statusCodeType>();
    code->name = QStringLiteral("Proof ready");
    code->id = 7;
    model.statusCodes.push_back(std::move(code));
  }

  actions::ActionNode& addAction(int kind) {
    return static_cast<actions::ActionNode&>(addFlowNode(*fileTemplate, actions::createAction(kind)));
  }

  File& fileAt(int index, const QByteArray& done) {
    const ActiveFilesLock lock = model.activeFiles().lock();
    File& added = model.activeFiles().append(std::make_unique<File>());
    added.setFileTemplate(fileTemplate);
    added.setActionIndex(index);
    added.editFailure().actionsDone = done;
    return added;
  }

  ~Fixture() {
    std::vector<std::unique_ptr<File>> taken;
    const ActiveFilesLock lock = model.activeFiles().lock();
    while (!model.activeFiles().records().empty()) taken.push_back(model.activeFiles().take(*model.activeFiles().records().front()));
  }
};

}  // namespace actionsheettest
