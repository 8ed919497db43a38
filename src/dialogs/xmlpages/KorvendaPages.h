// The publish-to-Korvenda action's page (kind 1) and the Korvenda settings
// sheet with its Language, From and Remove pages. The sheet edits a record
// of its own; OK copies it back into the record it was given, Cancel drops
// it. A Korvenda prefix entry's settings use the same sheet.
#pragma once

#include "actions/korvenda/KorvendaSettings.h"
#include "dialogs/actionpages/CActionPage.h"
#include "dialogs/presenters/CToolTipSheetPage.h"

#include <memory>

namespace actions {
class AKorvendaPublish;
}

namespace dialogs {

class CKorvendaPublishActionPage final : public CActionPage {
 public:
  static constexpr int pageIdPublish = 546;
  static constexpr int setRadio = 1371, propertiesButton = 1241, useRadio = 1372;

  CKorvendaPublishActionPage(FlowNode& context, ActionSheetHost& host);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;

 private:
  actions::AKorvendaPublish& action();
};

class CKorvendaTimestampPage;
class CKorvendaLanguagePage;

class CKorvendaPage final : public CToolTipSheetPage {
 public:
  static constexpr int pageIdKorvenda = 547;
  static constexpr int titleEdit = 1185, extractTitleCheck = 1431;
  static constexpr int staticLinkCheck = 1432, groupCheck = 1433, skinCheck = 1434;
  static constexpr int staticLinkEdit = 1187, groupEdit = 1188, skinEdit = 1189;
  static constexpr int vectorizeCheck = 1076, archiveCheck = 1077, intoArchiveCheck = 1078;

  explicit CKorvendaPage(actions::korvendaStruct& settings);
  ~CKorvendaPage() override;
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;
  // Copies the sheet's record back (the sheet's OK).
  void onOK() override;

  actions::korvendaStruct& record() { return record_; }

 private:
  actions::korvendaStruct& settings_;
  actions::korvendaStruct record_;
  std::unique_ptr<CKorvendaLanguagePage> language_;
  std::unique_ptr<CKorvendaTimestampPage> from_;
  std::unique_ptr<CKorvendaTimestampPage> remove_;
};

class CKorvendaLanguagePage final : public CToolTipPage {
 public:
  static constexpr int pageIdLanguage = 548;
  static constexpr int languageCombo = 1430, extractRadio = 1371, useRadio = 1372;

  explicit CKorvendaLanguagePage(actions::korvendaStruct& record);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  actions::korvendaStruct& record_;
};

class CKorvendaTimestampPage final : public CToolTipPage {
 public:
  static constexpr int pageIdFrom = 549, pageIdRemove = 550;
  static constexpr int hourCombo = 1190, dayCombo = 1191, addHoursEdit = 1185;
  static constexpr int extractRadio = 1371, immediateRadio = 1372, atRadio = 1373, deleteCheck = 1077;

  // `pageId`: From (the publish time) or Remove (the removal time).
  CKorvendaTimestampPage(actions::korvendaStruct& record, int pageId);
  void onInit() override;
  void updateRules() override;
  bool onKillActive() override;

 private:
  actions::timestampStruct& time();
  bool removal() const { return pageId() == pageIdRemove; }

  actions::korvendaStruct& record_;
};

// Runs the Korvenda sheet on the settings kept in `attributes` (an
// action's or a prefix entry's); on OK they hold the edited settings.
// IDOK or IDCANCEL.
class SubDialogs;
int editKorvendaSettings(KeptAttributes& attributes, SubDialogs& dialogs);

}  // namespace dialogs
