// The real window over the demo program folder, opened for the driver
// tests of the action sheets: the demo template, a folder without
// templates as destination, and the node commands played with a script.
#pragma once

#include "actions/ActionNode.h"
#include "gui/flowview/CFlowView.h"
#include "gui/GuiDriver.h"
#include "model/files/ActiveFiles.h"
#include "model/files/File.h"
#include "model/flow/FlowModel.h"
#include "model/flow/FolderNode.h"
#include "model/flow/TemplateNode.h"
#include "support/TestSupport.h"
#include "FlowFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace actionsheetwindow {

struct Opened {
  QTemporaryDir folder;
  std::unique_ptr<guitest::GuiDriver> driver;
  gui::CFlowView* view = nullptr;
  FlowModel* model = nullptr;
  templateType* fileTemplate = nullptr;
  FolderNode* out = nullptr;

  Opened() {
    driver = std::make_unique<guitest::GuiDriver>(guitest::demoProgramFolder(folder), QStringLiteral("demo/In"));
    if (!driver->waitUntilLoaded()) return;
    view = &driver->frame().flowView();
    model = view->model();
    for (const auto& hot : model->folders()) {
      if (!hot->children().empty() && !fileTemplate) fileTemplate = static_cast<templateType*>(hot->children().front());
      else if (hot->children().empty()) out = hot.get();
    }
  }
  ~Opened() {
    if (!driver) return;
    std::vector<std::unique_ptr<File>> taken;
    {
      const ActiveFilesLock lock = model->activeFiles().lock();
      while (!model->activeFiles().records().empty()) {
        taken.push_back(model->activeFiles().take(*model->activeFiles().records().front()));
      }
    }
    driver->play(QStringLiteral("close"));
    guitest::eventuallyWithEvents([&] { return driver->closed(); });
  }

  // Plays `script` on what the node command `command` of `node` opens; a
  // change redraws the diagram, as after a click on the node's box.
  void command(FlowNode& node, int command, const QString& script) {
    view->reporting().chooseCommand = [command](const gui::NodeMenu&) { return command; };
    driver->playWith(script, [&] {
      if (view->doNodeCommand({}, &node)) view->postRefresh();
    });
    // The check the sheet's OK asked for answers once its folders did.
    EXPECT_TRUE(driver->waitForCheck());
  }

  QByteArray settingsFile() { return driver->settingsOnDisk(); }
};

}  // namespace actionsheetwindow
