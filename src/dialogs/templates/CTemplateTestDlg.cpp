/*
 * Tries one file name against a filename template and shows the outcome as a single result line.
 * The name comes from the edit or from a dropped file and is kept in the caller's string, while
 * testLine builds a temporary File and passes it through the template's own match, then the intake
 * check, then the project check. The first step that fails decides the line shown.
 */
#include "dialogs/templates/CTemplateTestDlg.h"

#include "engine/intake/Intake.h"
#include "model/files/File.h"
#include "model/flow/FilenameTemplate.h"
#include "model/flow/FolderNode.h"
#include "model/flow/QuorvaneRecords.h"
#include "model/flow/TemplateNode.h"

namespace dialogs {

CTemplateTestDlg::CTemplateTestDlg(FolderNode& folder, filenameTemplateType& definition, templateType* node,
                                   QString& fileName)
    : CToolTipDlg(dialogIdTemplateTest, true, QStringLiteral("Test"),
                  {{0, ControlKind::group, QStringLiteral("Filename")},
                   {fileNameEdit, ControlKind::edit, {}},
                   {testButton, ControlKind::button, QStringLiteral("Test")},
                   {0, ControlKind::group, QStringLiteral("Test template on template")},
                   {resultList, ControlKind::list, {}}}),
      folder_(folder), definition_(definition), node_(node), fileName_(fileName) {}

void CTemplateTestDlg::onInit() { setText(fileNameEdit, fileName_); }

void CTemplateTestDlg::onDropFiles(const QStringList& paths) {
  // Takes the first path, so the list must not be empty. Dropping only fills the edit; the test
  // still waits for its button.
  fileName_ = paths.front().left(500);
  setText(fileNameEdit, fileName_);
}

void CTemplateTestDlg::onCommand(int id) {
  if (id != testButton) return;
  // A name of 600 characters is tested by its first 500, though the edit keeps showing all of
  // them.
  fileName_ = text(fileNameEdit).left(500);
  control(resultList).items = QStringList{testLine(fileName_)};
  requestPush();
}

QString CTemplateTestDlg::testLine(const QString& name) {
  if (!definition_.matchFileName(name)) {
    return QStringLiteral("File is NOT OK fail reason : %1").arg(QStringLiteral("File does not match filename template"));
  }
  // A template node of the folder that is not one of its children: the
  // intake finds the folder and the model through it.
  templateType built;
  built.parent = &folder_;
  built.filenameTemplate = &definition_;
  // Declared before the File that points to it, so the stand-by node outlives that use.
  templateType& node = node_ ? *node_ : built;
  File file;
  file.setFileTemplate(&node);
  // The order matters: the project check runs only on a file the intake check accepted, and a node
  // without actions skips it.
  const bool taken = intake::checkfile(file, name, &folder_.rootSubFolder, &definition_) &&
                     (node.actions().empty() || intake::checkProject(file));
  if (!taken) return QStringLiteral("File is NOT OK fail reason : %1").arg(file.failure().message);
  // Returns before the project is read, as such a template needs no project to pass.
  if (definition_.settings.nopccheck) return QStringLiteral("File is OK");
  return QStringLiteral("File is OK it matches project : %1").arg(file.project->name);
}

}  // namespace dialogs
