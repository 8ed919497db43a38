// "PDF Profile" (469), the first page of the sheet "Make PDF from Indesign
// Document": the InDesign PDF export preset the export uses, or a prefix
// list that picks it by file name, and what happens to a file with errors.
// InDesign is asked for its presets on the page's worker, so the window
// stays alive while InDesign starts; the list reaches the fields on the GUI
// thread only.
#pragma once

#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/convert/WaitingMessage.h"
#include "dialogs/presenters/CToolTipPage.h"
#include "dialogs/workers/DialogWorker.h"

#include <optional>

namespace dialogs {

class CPdfProfilePage final : public CToolTipPage {
 public:
  static constexpr int pageIdPdfProfile = 469;
  static constexpr int presetRadio = 1371, presetCombo = 1190, prefixRadio = 1372, prefixesButton = 1198,
                       logCheck = 1082, outputCheck = 1083;
  // `work`: the sheet's copy of the action.
  // Closing the page waits for InDesign's answer (its time limits bound it).
  CPdfProfilePage(actions::AConvert& work, ConvertEditors editors);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  // Until InDesign's answer (the list or its failure) reached the fields.
  bool waiting() const { return waiting_; }

 private:
  // InDesign's presets, or why they could not be read.
  struct PresetsRead {
    std::optional<QStringList> presets;
    std::optional<QString> error;
  };

  bool usesPrefixList() const;
  // GUI thread: shows what the worker got.
  void takePresets(PresetsRead read);

  actions::AConvert& work_;
  ConvertEditors editors_;
  // The presets InDesign offered; empty until they arrived.
  QStringList presets_;
  bool waiting_ = false;
  bool asked_ = false;
  WaitingMessage waitingMessage_;
  DialogWorker<PresetsRead> reader_;  // last: stopped before the fields it reports into
};

}  // namespace dialogs
