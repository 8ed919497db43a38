/*
 * Prepares program folders on disk for the GUI tests and finds a folder in a loaded model by its
 * path. Both builders fill a QTemporaryDir the caller owns and return its path as the program's
 * home, so that directory has to outlive the window opened on it. The demo folder comes from
 * running a script, the large one from XML put together here.
 */
#include "FlowFixture.h"

#include "model/flow/FlowModel.h"

#include "support/ChildProcess.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace guitest {

FolderNode* folderWithPath(FlowModel& model, const QString& path) {
  for (const auto& folder : model.folders()) {
    if (folder->path() == path) return folder.get();
  }
  return nullptr;
}

QString demoProgramFolder(const QTemporaryDir& folder) {
  const testsupport::ProgramRun setup =
      testsupport::runProgram(testsupport::sourceDir() + QStringLiteral("/scripts/demo-setup"), {folder.path()});
  // A failed script is recorded but the path is still returned: gtest's ASSERT macros cannot be
  // used in a function that returns a value.
  EXPECT_EQ(setup.exitCode, 0) << setup.errors.toStdString();
  return folder.path();
}

QString largeFlowProgramFolder(const QTemporaryDir& folder, int pairs) {
  const QString home = folder.path();
  QString folders, flowFolders;
  // Pair i takes the folder ids 2i-1 and 2i, so pair 3 has source 5 and destination 6. The flow
  // section below refers to the same ids.
  for (int i = 1; i <= pairs; ++i) {
    const QString in = QStringLiteral("%1/large/In%2/").arg(home).arg(i);
    const QString out = QStringLiteral("%1/large/Out%2/").arg(home).arg(i);
    QDir().mkpath(in);
    QDir().mkpath(out);
    folders += QStringLiteral("<folder id=\"%1\" name=\"%2\"/>\n<folder id=\"%3\" name=\"%4\"/>\n")
                   .arg(2 * i - 1).arg(in).arg(2 * i).arg(out);
    flowFolders += QStringLiteral(
                       "<folder orgid=\"%1\"><templates><template orgid=\"1\" expanded=\"1\"><actions>"
                       "<action displaynam=\"Move %2\" type=\"MoveCopyFolder\" priority=\"1\" move=\"1\" "
                       "destinationfolderid=\"%3\" overwrite=\"1\"/></actions></template></templates></folder>\n"
                       "<folder orgid=\"%3\"><templates></templates></folder>\n")
                       .arg(2 * i - 1).arg(i).arg(2 * i);
  }
  // One arg() call with three strings replaces them in a single pass, so a percent sign in a path
  // is not taken for a placeholder.
  const QString xml = QStringLiteral(
                          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<vandrel type=\"vandrel_setup\" hostname=\"\" tempfolder=\"%1/TEMP/\">\n"
                          "<templatelist>\n<template name=\"All files\" id=\"1\" extension=\"*.*\" nopccheck=\"1\" pnall=\"1\"/>\n"
                          "</templatelist>\n<folders>\n%2</folders>\n<groups>\n"
                          "<group id=\"1\" name=\"Large flow\" active=\"1\"><folders>\n%3</folders></group>\n"
                          "</groups>\n</vandrel>\n")
                          .arg(home, folders, flowFolders);
  testsupport::writeFile(QDir(home).filePath(QStringLiteral("Vandrel.XML")), xml.toUtf8());
  return home;
}

}  // namespace guitest
