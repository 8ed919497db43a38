// The action of kind 8: hand the file to a conversion worker.
#pragma once

#include "actions/ActionNode.h"
#include "actions/ConvertSettings.h"
#include "model/settings/PitstopSettings.h"

#include <QStringList>

namespace actions {

class AConvert : public ActionNode {
 public:
  static constexpr int convertTypeCount = 20;
  // The convert types that code tells apart (ActionNodeBase::convertType).
  enum Type : int {
    createPdfType = 0, distillerType = 1, programType = 2, renderType = 3, splitPdfType = 4, compareImageType = 5,
    createXmlType = 6, epsPreviewType = 7, acrobatSaveAsType = 9, mergePdfsType = 10, zipFilesType = 11,
    watermarkType = 12, indesignPdfType = 13, earlierVersionType = 14, renderSwfType = 15, executeScriptType = 16,
    photoshopActionType = 17, pitstopPreflightType = 18,
  };

  AConvert();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AConvert>(); }
  void copy(const ActionNode& other) override { copyAs<AConvert>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32911; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  // The Distiller profile the file is converted with: `filepath`, or with the
  // destination list in use the profile of the entry that matches the file.
  QString distillerProfileFor(const File& file) const;
  static QString convertTypeName(int type);
  // The destination list of the PitStop type holds PitStop entries, the
  // other types' hold texts (a profile, a preset, an action name): a list of
  // the other kind is replaced by an empty one that keeps whether it is in use.
  void matchPrefixListToType();

  // The convert type is ActionNodeBase::convertType. Stored for every type:
  int downsampleType = 1;
  int quality = 85;
  int dpi = 72;
  QString newExtension;
  QString filePath;
  QString commandLine;
  // `commandLine` split into arguments when the settings are read (CommandWords.h).
  QStringList commandArguments;
  bool saveWarningLog = false;
  int zipDelay = 300000;
  // Each type's own settings (only the current type's are stored).
  CreatePdfSettings createPdf;
  RenderSettings render;
  SplitPdfSettings split;
  CompareImageSettings compareImage;
  CreateXmlSettings createXml;
  EpsPreviewSettings epsPreview;
  AcrobatSaveAsSettings acrobatSaveAs;
  MergePdfsSettings merge;
  ZipSettings zip;
  WatermarkSettings watermark;
  InDesignPdfSettings indesignPdf;
  SwfRenderSettings swf;
  ScriptSettings script;
  PhotoshopActionSettings photoshop;
  pitstopSettingsType pitstop;
  // The zip archive the conversion worker wrote last (zip type), for the
  // list text of the files it packed; written and read on that worker only.
  QString lastZipName;

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;
};

}  // namespace actions
