// The Options sheet's "Edit" page (483): the InDesign worker's settings
// (activation and font folders, memory limits, idle time, language ids, the
// table that relinks Mac folders) and Test, which runs the extraction test
// of a chosen document into a log file on a thread of the page, and Scan
// Folder, which rebuilds the font library on another.
#pragma once

#include "dialogs/CToolTipPage.h"
#include "dialogs/QueuedDelivery.h"
#include "dialogs/options/OptionsHost.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace dialogs {

class COptionEditPage final : public CToolTipPage {
 public:
  static constexpr int pageIdEdit = 483;
  static constexpr int activationFolder = 1309, browseActivation = 1023, fontFolder = 1310, browseFonts = 1024,
                       maxMemory = 1185, maxPagedMemory = 1186, idleMinutes = 1187, test = 1005, languageIds = 1256,
                       macPaths = 1425, newPath = 32840, deletePath = 32842, scanFolder = 1390, scanState = 1391;

  explicit COptionEditPage(const OptionsHost& host);
  // Waits for a test that still runs (the InDesign stand-in has its own
  // time limits); stops a font scan and waits for it.
  ~COptionEditPage() override;
  void onInit() override;
  bool onKillActive() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

  bool testRunning() const { return testing_; }
  bool scanRunning() const { return scanning_; }

 private:
  void startTest();
  void startScan();
  void takeScanReport();

  const OptionsHost& host_;
  bool testing_ = false;
  QueuedDelivery testEnded_;
  std::thread test_;  // after the delivery it posts to: joined first
  bool scanning_ = false;
  std::atomic<bool> scanStop_{false};
  std::mutex scanLock_;
  QString scanText_;     // under scanLock_
  bool scanEnded_ = false;  // under scanLock_
  QueuedDelivery scanReport_{[this] { takeScanReport(); }};
  std::thread scan_;  // after the delivery it posts to: joined first
};

}  // namespace dialogs
