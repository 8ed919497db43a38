// The presenter base of every modal dialog: its id (the help topic is
// 0x20000 + id when the dialog has help), caption and controls. `onInit`
// fills the fields from the objects the dialog edits; `onOK` validates and
// stores them, refusing by throwing a CWException whose code is the id of
// the control at fault (0: a message box); the dialog then stays open with
// what was typed. No widgets here: the form (DialogForm) shows it.
#pragma once

#include "dialogs/presenters/ControlFields.h"

namespace dialogs {

class CToolTipDlg : public ControlFields {
 public:
  CToolTipDlg(int dialogId, bool help, QString caption, std::vector<ControlSpec> controls);

  int dialogId() const { return dialogId_; }
  // 0: F1 opens the help's index.
  int helpId() const { return helpId_; }
  const QString& caption() const { return caption_; }
  void setCaption(QString caption) { caption_ = std::move(caption); }
  // Dialogs without an OK button (Enter does nothing) say so.
  virtual bool hasOkButton() const { return true; }
  virtual bool hasCancelButton() const { return true; }
  // Empty: "OK".
  virtual QString okButtonText() const { return {}; }
  // Empty: "Cancel", or "Close" in a dialog without OK.
  virtual QString cancelButtonText() const { return {}; }
  // The root setting `alternativetooltips`: a tooltip also shows as a
  // balloon titled "Vandrel" at its control (dialogs only, not pages).
  bool alternativeTooltips() const { return alternativeTooltips_; }
  void setAlternativeTooltips(bool on) { alternativeTooltips_ = on; }

  virtual void onInit() {}
  virtual void onOK() {}
  // Cancel (the button, Escape, closing the window); false keeps the dialog open.
  virtual bool onCancel() { return true; }
  // The window's close box, the controls taken into the fields: IDOK ends
  // the dialog as OK does, IDCANCEL as Cancel does, 0 keeps it open.
  virtual int onCloseBox() { return IDCANCEL; }
  // False: the OK just run leaves the dialog open (a worker ends it later).
  virtual bool closesOnOk() const { return true; }
  // Files and folders dropped on the dialog; only a dialog that takes them is offered drops.
  virtual bool acceptsDroppedFiles() const { return false; }
  virtual void onDropFiles(const QStringList& /*paths*/) {}

 private:
  int dialogId_;
  int helpId_;
  QString caption_;
  bool alternativeTooltips_ = false;
};

}  // namespace dialogs
