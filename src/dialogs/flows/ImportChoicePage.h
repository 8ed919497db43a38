// A page of the import wizard (507) that pairs each status code or project
// group of the flow file with an existing one of this installation: a row
// per record of the file, the existing record chosen in its second cell. A
// choice is stored in the import at once.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

#include <utility>
#include <vector>

struct FlowImportChoice;

namespace dialogs {

class ImportChoicePage final : public CToolTipPage {
 public:
  static constexpr int pageIdChoices = 507;
  static constexpr int rowList = 1027;

  struct Texts {
    QString title;         // the page's
    QString fileColumn;    // "Flow StatusCode"
    QString chosenColumn;  // "Existing StatusCode"
    QString balloonText;   // "Choose statuscodes"
  };

  // `existing`: (id, name) of this installation's records, in list order.
  ImportChoicePage(Texts texts, std::vector<FlowImportChoice>& choices, std::vector<std::pair<int, QString>> existing);
  void onInit() override;
  void updateRules() override;
  OpeningBalloon openingBalloon() override;

 private:
  QStringList rowTexts() const;

  Texts texts_;
  std::vector<FlowImportChoice>& choices_;
  std::vector<std::pair<int, QString>> existing_;
};

}  // namespace dialogs
