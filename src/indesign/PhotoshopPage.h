// The logic of the Photoshop settings page of the Convert action's type
// "Execute Photoshop Action" (the page's window comes with the desktop
// program, which shows what `Controls` holds and calls the handlers).
//
// Opening the page enables and starts the Photoshop worker and waits on a
// thread of its own for the worker's ready event, so the page stays usable
// while Photoshop starts; then it fills the controls from the worker's
// action names and the save formats. Closing the page (the destructor) tells
// that thread to stop waiting and waits for it, so it never touches a closed
// page. All edits go to a working copy; OnOK copies it into the action.
#pragma once

#include "platform/Event.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class CPhotoShop;

namespace actions {
class AConvert;
}

class PhotoshopPage {
 public:
  // The radio buttons of the action choice.
  static constexpr int playNamedAction = 1371, playPrefixAction = 1372, playNoAction = 1373;

  struct Controls {
    bool starting = false;       // the "Starting photoshop" message is shown
    QStringList actionNames;     // combo 1412
    int selectedAction = -1;
    QStringList formatNames;     // combo 1324
    int selectedFormat = -1;
    int actionMode = 0;          // the checked radio button
    bool prefixesEnabled = false;      // button 1198
    bool actionListEnabled = true;     // combo 1412
  };
  struct Hooks {
    // The controls changed (called on the page's thread or the waiting thread).
    std::function<void(const Controls&)> changed;
    // A topmost message box; its text is logged too.
    std::function<void(const QString&)> messageBox;
  };

  PhotoshopPage(actions::AConvert& action, std::shared_ptr<CPhotoShop> worker, Hooks hooks);
  ~PhotoshopPage();
  PhotoshopPage(const PhotoshopPage&) = delete;
  PhotoshopPage& operator=(const PhotoshopPage&) = delete;

  void OnInitDialog();
  void OnActionMode(int controlId);
  // `selectedAction` and `selectedFormat`: the combos' selections (-1: none).
  void OnOK(int selectedAction, int selectedFormat);
  Controls controls() const;
  const actions::AConvert& workingCopy() const { return *working_; }
  actions::AConvert& workingCopy() { return *working_; }

 private:
  void waitAndFill();
  void fillLists();
  void applyActionMode(int controlId);  // under mutex_

  actions::AConvert& action_;
  std::unique_ptr<actions::AConvert> working_;
  const std::shared_ptr<CPhotoShop> worker_;
  const Hooks hooks_;
  mutable std::mutex mutex_;  // guards controls_ and working_ between the two threads
  Controls controls_;
  platform::Event closing_{true, false};
  std::thread waiting_;
};
