// The presenter base of a page of a property sheet. Leaving the page runs
// `onKillActive`: false or a thrown CWException keeps the page active. When
// the sheet ends with OK, `onOK` of every page that was shown stores its
// fields. Every page has help (topic 0x20000 + page id).
#pragma once

#include "dialogs/presenters/ControlFields.h"

namespace dialogs {

class CToolTipPage : public ControlFields {
 public:
  // The tab label of a page that gives none.
  static constexpr const char* generalTitle = "General";

  CToolTipPage(int pageId, QString title, std::vector<ControlSpec> controls);

  int pageId() const { return pageId_; }
  int helpId() const { return pageId_; }
  const QString& title() const { return title_; }

  virtual void onInit() {}
  virtual bool onKillActive() { return true; }
  virtual void onOK() {}

  // A balloon the page shows when it becomes active, after `delayMs`
  // (empty text: none). Asked at each activation.
  struct OpeningBalloon {
    int controlId = 0;
    QString title;
    QString text;
    int delayMs = 0;
  };
  virtual OpeningBalloon openingBalloon() { return {}; }

 private:
  int pageId_;
  QString title_;
};

}  // namespace dialogs
