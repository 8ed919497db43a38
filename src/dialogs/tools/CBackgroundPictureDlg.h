// "Select background picture for current flow" (513): the picture drawn
// behind the flow's diagram and whether it is stretched over it. Load
// chooses a picture, Clear removes it; OK takes a chosen picture into the
// Flows folder (BackgroundPictureFolder); the caller stores the result in
// the flow.
#pragma once

#include "dialogs/presenters/CToolTipDlg.h"

namespace dialogs {

class Prompts;

class CBackgroundPictureDlg final : public CToolTipDlg {
 public:
  static constexpr int dialogIdBackgroundPicture = 513;
  static constexpr int pictureText = 1185;
  static constexpr int loadButton = 1075;
  static constexpr int clearButton = 1077;
  static constexpr int stretchCheck = 1076;

  // The flow's `background` and `stretchbackground`.
  CBackgroundPictureDlg(QString background, bool stretch, QString flowsFolder, Prompts& prompts);

  void onInit() override;
  void onCommand(int id) override;
  void onOK() override;

  // After OK: the picture's file name (empty: none) and the stretch flag.
  const QString& background() const { return background_; }
  bool stretch() const { return stretch_; }

 private:
  QString background_;
  bool stretch_;
  QString flowsFolder_;
  Prompts& prompts_;
};

}  // namespace dialogs
