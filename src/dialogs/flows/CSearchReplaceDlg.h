// The search and replace dialog (438): two texts; its caption says what
// they are applied to.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class CSearchReplaceDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdSearchReplace = 438;
  static constexpr int searchEdit = 1175;
  static constexpr int replaceEdit = 1328;

  explicit CSearchReplaceDlg(const QString& caption);
  void onOK() override;
  // After OK: the texts typed.
  const QString& search() const { return search_; }
  const QString& replace() const { return replace_; }

 private:
  QString search_;
  QString replace_;
};

}  // namespace dialogs
