// "Project Group" (455): where the project group stands in a name, how it
// is looked up (name, code or part of the name) and the group a template may
// be restricted to. Leaving the page stores its fields into the sheet's
// working copy of the filename template.
#pragma once

#include "dialogs/presenters/CToolTipPage.h"

class filenameTemplateType;

namespace dialogs {

struct TemplateDialogContext;

class CProjectGroupPage final : public CToolTipPage {
 public:
  static constexpr int pageIdProjectGroup = 455;
  static constexpr int extractGroup = 1221, groupFrom = 1068, groupTo = 1069, groupDirection = 1082,
                       groupLeft = 1107, groupRight = 1109, groupRelativeTo = 1188;
  static constexpr int byName = 1229, byCode = 1230, byPartialName = 1231, partFrom = 1073, partTo = 1074;
  static constexpr int onlyLookIn = 1391, chooseGroup = 1170, chosenGroup = 1171;

  CProjectGroupPage(filenameTemplateType& copy, TemplateDialogContext& context);

  void onInit() override;
  bool onKillActive() override;
  void updateRules() override;
  void onCommand(int id) override;
  QString getToolTipText(int controlId) const override;

 private:
  bool groupExists(int id) const;

  filenameTemplateType& copy_;
  TemplateDialogContext& context_;
  int subGroupId_ = 0;
};

}  // namespace dialogs
