// The first-run guide (543, "Vandrel"): a short guide to the program with
// links to the maker's introductions, shown beside the window at a first
// start. "Do not show this screen again" writes `FirstRun/value` at once
// (1 checked, 0 not). A link opens in the browser, only a web address and
// once however often it is clicked within 500 ms. Vandrel works without
// Quorvane: "Connect to Quorvane..." runs the Install dialog when the
// operator wants it (the same as Help > Install...).
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

#include <QtGlobal>

#include <functional>
#include <optional>

namespace platform {
class IniProfile;
}

namespace dialogs {

class Prompts;

class CFirstRunDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdFirstRun = 543;
  static constexpr int guideText = 1310;
  static constexpr int dontShowCheck = 1076;
  static constexpr int connectQuorvane = 1074;
  static constexpr qint64 linkRepeatMs = 500;

  // `now`: milliseconds of a steady clock; `connect`: the Install dialog
  // (unset: the button is greyed).
  CFirstRunDlg(platform::IniProfile& profile, Prompts& prompts, std::function<qint64()> now,
               std::function<void()> connect = {});

  bool hasCancelButton() const override { return false; }
  QString okButtonText() const override { return QStringLiteral("Close"); }
  void onInit() override;
  void updateRules() override;
  // A link of the guide: `control(guideText).link` is its address.
  void onCommand(int id) override;

 private:
  platform::IniProfile& profile_;
  Prompts& prompts_;
  std::function<qint64()> now_;
  std::function<void()> connect_;
  std::optional<qint64> lastLink_;
  bool stored_ = false;
};

// The guide's text (HTML).
QString firstRunGuide();

}  // namespace dialogs
