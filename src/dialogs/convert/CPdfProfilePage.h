// "PDF Profile" (469), the first page of the sheet "Make PDF from Indesign
// Document": the InDesign PDF export preset the export uses, or a prefix
// list that picks it by file name, and what happens to a file with errors.
// InDesign is asked for its presets on a thread of the page's own, so the
// window stays alive while InDesign starts; the list reaches the fields on
// the GUI thread only.
#pragma once

#include "dialogs/CToolTipPage.h"
#include "dialogs/QueuedDelivery.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/convert/WaitingMessage.h"

#include <mutex>
#include <optional>
#include <thread>

namespace dialogs {

class CPdfProfilePage final : public CToolTipPage {
 public:
  static constexpr int pageIdPdfProfile = 469;
  static constexpr int presetRadio = 1371, presetCombo = 1190, prefixRadio = 1372, prefixesButton = 1198,
                       logCheck = 1082, outputCheck = 1083;
  // `work`: the sheet's copy of the action.
  CPdfProfilePage(actions::AConvert& work, ConvertEditors editors);
  ~CPdfProfilePage() override;
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;
  // Until InDesign's answer (the list or its failure) reached the fields.
  bool waiting() const { return waiting_; }

 private:
  bool usesPrefixList() const;
  // GUI thread: shows what the reading thread got.
  void deliver();

  actions::AConvert& work_;
  ConvertEditors editors_;
  // The presets InDesign offered; empty until they arrived.
  QStringList presets_;
  bool waiting_ = false;
  WaitingMessage waitingMessage_;
  std::mutex readMutex_;  // guards read_ and readError_
  std::optional<QStringList> read_;
  std::optional<QString> readError_;
  QueuedDelivery delivery_;
  // Last: joined first, before the delivery it posts to goes.
  std::thread reader_;
};

}  // namespace dialogs
