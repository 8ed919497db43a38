// "Test" (166): whether a file name would be taken in by a filename template
// and which project it would match, by the intake's own checks. Changes
// nothing.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

class FolderNode;
class filenameTemplateType;
class templateType;

namespace dialogs {

class CTemplateTestDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdTemplateTest = 166;
  static constexpr int fileNameEdit = 1125, testButton = 1005, resultList = 1027;

  // `node`: the template node whose actions count, none to test with one
  // built from the filename template. `fileName` is the caller's and keeps
  // the last name tested.
  CTemplateTestDlg(FolderNode& folder, filenameTemplateType& definition, templateType* node, QString& fileName);

  void onInit() override;
  void onCommand(int id) override;
  // The first dropped file's full path becomes the name to test.
  bool acceptsDroppedFiles() const override { return true; }
  void onDropFiles(const QStringList& paths) override;

  // The line the test of `name` gives.
  QString testLine(const QString& name);

 private:
  FolderNode& folder_;
  filenameTemplateType& definition_;
  templateType* node_;
  QString& fileName_;
};

}  // namespace dialogs
