// The nested dialogs of presenter tests: each dialog a presenter opens is
// initialised and handed to the next step the test queued, which fills it
// and answers IDOK or IDCANCEL (Cancel when no step is left). Questions and
// messages go to scripted prompts.
#pragma once

#include "app/CWException.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/CToolTipDlg.h"
#include "dialogs/presenters/CToolTipSheetPage.h"
#include "support/ScriptedPrompts.h"

#include <deque>
#include <functional>
#include <vector>

namespace testsupport {

class ScriptedSubDialogs final : public dialogs::SubDialogs {
 public:
  using Step = std::function<int(dialogs::ControlFields&)>;

  ScriptedPrompts scripted;
  QStringList opened;  // captions, in order
  std::deque<Step> steps;
  // The folder list's answers, in order (null: cancelled), and the mode each was asked with.
  std::deque<FolderNode*> folders;
  std::vector<int> folderModes;

  int run(dialogs::CToolTipDlg& dialog) override {
    opened << dialog.caption();
    dialog.onInit();
    dialog.updateRules();
    return next(dialog);
  }
  int run(dialogs::CToolTipSheetPage& sheet) override {
    opened << sheet.caption();
    sheet.begin();
    return next(sheet);
  }
  dialogs::Prompts& prompts() override { return scripted; }
  FolderNode* chooseFolder(FolderNode*, int mode) override {
    opened << QStringLiteral("Select folder");
    folderModes.push_back(mode);
    if (folders.empty()) return nullptr;
    FolderNode* chosen = folders.front();
    folders.pop_front();
    return chosen;
  }

 private:
  int next(dialogs::ControlFields& fields) {
    if (steps.empty()) return dialogs::IDCANCEL;
    const Step step = std::move(steps.front());
    steps.pop_front();
    return step(fields);
  }
};

// The message of the CWException `step` throws (its code into `code`);
// empty when it throws none.
inline QString refusal(const std::function<void()>& step, int* code = nullptr) {
  try {
    step();
  } catch (const CWException& refused) {
    if (code) *code = refused.code();
    return refused.message();
  }
  return {};
}

}  // namespace testsupport
