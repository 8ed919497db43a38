// Page 493 "Meta Data" of the Get Email sheet: one row per metadata rule
// (field id, regular expression, mail field). The list shows the rows; the
// selected row is edited in the three fields under it. The rules are
// rebuilt from the rows and checked when the page is left.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

#include <vector>

struct emailReceiveStruct;

namespace dialogs {

class CMailMetaDataPage final : public CToolTipPage {
 public:
  static constexpr int pageIdMetaData = 493;
  static constexpr int ruleList = 1027;
  static constexpr int addButton = 1296;
  static constexpr int deleteButton = 1074;
  static constexpr int standardFieldsButton = 1075;
  // The cells of the selected row.

  explicit CMailMetaDataPage(emailReceiveStruct& record);
  void onInit() override;
  void updateRules() override;
  void onCommand(int id) override;
  bool onKillActive() override;

 private:
  struct Row {
    QString id;
    QString regex;
    int field = 0;
  };
  void appendRow(Row row);
  void showRows();

  emailReceiveStruct& record_;
  std::vector<Row> rows_;
};

}  // namespace dialogs
