// The two dialogs of the Style page: Select Stylesheet (an internal style
// sheet, an `import_xsl` element of Projects.XML, by name) and Test Style
// Sheet (the action's style sheet run on a sample XML file, the output or
// the failure shown as plain text).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <optional>
#include <stop_token>
#include <vector>

class QWidget;
class SchemaCollection;

namespace actions {
class AXMLQuorvane;
}

namespace dialogs {

class DialogRunner;
class Prompts;

struct ImportXsl {
  QString name;
  unsigned id = 0;
};

// The `import_xsl` elements of Projects.XML, in document order. Throws a
// CWException "Could not load projects.xml" when the file cannot be read
// or parsed.
std::vector<ImportXsl> readImportXsl(const QString& projectsFile);

class CSelectStylesheetDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSelect = 273;
  static constexpr int sheetList = 1027;

  CSelectStylesheetDlg(std::vector<ImportXsl> sheets, unsigned current);
  void onInit() override;
  void onOK() override;
  unsigned chosenId() const { return chosen_; }

 private:
  std::vector<ImportXsl> sheets_;  // sorted by name, as the list shows them
  unsigned chosen_;
};

// The output of the action's style sheet over the XML file at `path`, or
// the text of the step that failed. `schemas` (may be null or empty)
// validate the output. None when `stop` ended a read waiting on the file.
std::optional<QString> transformSample(const actions::AXMLQuorvane& action, const QString& path,
                                      const SchemaCollection* schemas, const std::stop_token& stop = {});

class CTestStylesheetDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdTest = 271;
  static constexpr int pathEdit = 1185, transformButton = 1195, outputText = 1310;

  // Transform runs under a wait window of `runner`.
  CTestStylesheetDlg(const actions::AXMLQuorvane& action, const SchemaCollection* schemas, DialogRunner& runner,
                     Prompts& prompts, QWidget* parent);
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;
  // A dropped file becomes the sample to transform.
  bool acceptsDroppedFiles() const override { return true; }
  void onDropFiles(const QStringList& paths) override;

 private:
  const actions::AXMLQuorvane& action_;
  const SchemaCollection* schemas_;
  DialogRunner& runner_;
  Prompts& prompts_;
  QWidget* parent_;
};

}  // namespace dialogs
