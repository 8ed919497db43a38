// What a convert type needs to run below the worker: a folder with temp/ and
// out/ (the action's destination), the file, the action and the job's limits,
// engines, stop event, run flags (processing runs) and trace counts.
#pragma once

#include "actions/AConvert.h"
#include "convert/ConvertEngines.h"
#include "convert/ConvertJob.h"
#include "model/files/File.h"
#include "model/flow/FolderNode.h"
#include "model/flow/RunState.h"
#include "platform/Event.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class ConvertJobParts : public ::testing::Test {
 protected:
  ConvertJobParts() {
    QDir(folder_.path()).mkpath(QStringLiteral("temp"));
    QDir(folder_.path()).mkpath(QStringLiteral("out"));
    destination_.name = folder_.filePath(QStringLiteral("out/"));
    action_.destinationFolder = &destination_;
    run_.processingRunning = true;
  }
  ConvertJob job() { return {file_, action_, tempFolder_, QString(), limits_, engines_, stop_, run_, totals_}; }

  QTemporaryDir folder_;
  QString tempFolder_ = folder_.filePath(QStringLiteral("temp"));
  FolderNode destination_;
  actions::AConvert action_;
  File file_;
  ConvertLimits limits_;
  ConvertEngines engines_;
  platform::Event stop_{false, false};
  RunState run_;
  ConvertTotals totals_;
};
