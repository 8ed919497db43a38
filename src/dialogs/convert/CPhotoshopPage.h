// "Photoshop" (516), the settings of the convert type "Execute Photoshop
// Action", a sheet of its own over the page logic of PhotoshopPage.h: which
// action is played (a fixed one, one by the file's prefix entry, or none)
// and the save format. Opening it starts the Photoshop worker; while it
// starts, the message window says so, and the lists fill when the worker is
// ready. The logic reports from its waiting thread; what it reports reaches
// the fields on the GUI thread only.
#pragma once

#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/convert/WaitingMessage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "dialogs/workers/QueuedDelivery.h"
#include "indesign/PhotoshopPage.h"

#include <memory>
#include <mutex>
#include <optional>

class CPhotoShop;

namespace dialogs {

class CPhotoshopPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdPhotoshop = 516;
  static constexpr int namedRadio = PhotoshopPage::playNamedAction, actionCombo = 1412,
                       prefixRadio = PhotoshopPage::playPrefixAction, prefixesButton = 1198,
                       noneRadio = PhotoshopPage::playNoAction, formatCombo = 1324;

  CPhotoshopPage(actions::AConvert& action, std::shared_ptr<CPhotoShop> worker, ConvertEditors editors);

  // Runs the sheet; its OK copies the working copy into the action.
  int editSettings();
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  void onOK() override;

 private:
  // GUI thread: what the logic reported last, and its messages.
  void deliver();
  void show(const PhotoshopPage::Controls& controls);
  int checkedMode() const;

  ConvertEditors editors_;
  std::mutex reportedMutex_;  // guards reported_ and messages_
  std::optional<PhotoshopPage::Controls> reported_;
  QStringList messages_;
  QStringList actionNames_;
  bool listsShown_ = false;
  WaitingMessage waitingMessage_;
  int shownMode_ = 0;
  QueuedDelivery delivery_;
  // Last: destroyed first, it stops its waiting thread before the delivery
  // and the fields it reports to go.
  PhotoshopPage logic_;
};

}  // namespace dialogs
