// The action of kind 8: hand the file to a conversion worker.
#pragma once

#include "actions/ActionNode.h"
#include "actions/ConvertSettings.h"
#include "model/files/ConvertType.h"

#include <QStringList>

#include <variant>

namespace actions {

class AConvert : public ActionNode {
 public:
  AConvert();
  std::unique_ptr<ActionNode> create() const override { return std::make_unique<AConvert>(); }
  void copy(const ActionNode& other) override { copyAs<AConvert>(other); }
  bool doAction(File& file, ActionEnvironment& environment) override;
  int getCommandId() const override { return 32911; }
  void check(CErrorCheck& check) override;
  QString getInfoText() const override;
  QString getListText(const File& file) const override;
  // The list text of a file the zip type packed into `archivePath`: the
  // conversion worker knows the archive and logs its files with it.
  QString zipListText(const QString& archivePath) const;
  // The Distiller profile the file is converted with: `filepath`, or with the
  // destination list in use the profile of the entry that matches the file.
  QString distillerProfileFor(const File& file) const;
  // The convert type: the number ActionNodeBase::convertType stores.
  ConvertType conversion() const { return ConvertType(convertType); }
  // Sets the type; a changed type starts from a new action's settings of it.
  void setConversion(ConvertType type);
  // The settings of the action's own type, of the record type `Settings`;
  // throws std::bad_variant_access for an action of another type.
  template <class Settings>
  Settings& typeSettings() {
    return std::get<Settings>(typeSettings_);
  }
  template <class Settings>
  const Settings& typeSettings() const {
    return std::get<Settings>(typeSettings_);
  }
  // The settings when the action's type has a record of type `Settings`, else null.
  template <class Settings>
  const Settings* typeSettingsIf() const {
    return std::get_if<Settings>(&typeSettings_);
  }
  // What Render and Render SWF make of the pages (`renderto`); 0 for other types.
  int renderOutput() const;
  static QString convertTypeName(int type);
  // The destination list of the PitStop type holds PitStop entries, the
  // other types' hold texts (a profile, a preset, an action name): a list of
  // the other kind is replaced by an empty one that keeps whether it is in use.
  void matchPrefixListToType();

  // Stored for every type:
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

 protected:
  void readKindAttributes(ElementAttributes& a, const ActionElementContext& context) override;
  unsigned writeAttributes(CSave& out) const override;

 private:
  // The record of conversion(), kept so by setConversion and the reader.
  ConvertTypeSettings typeSettings_ = newConvertSettings(ConvertType::createPdf);
};

}  // namespace actions
