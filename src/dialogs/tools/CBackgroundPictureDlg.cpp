#include "dialogs/tools/CBackgroundPictureDlg.h"

#include "app/CWException.h"
#include "dialogs/presenters/Prompts.h"
#include "dialogs/tools/BackgroundPictureFolder.h"

#include <QFileInfo>

namespace dialogs {

CBackgroundPictureDlg::CBackgroundPictureDlg(QString background, bool stretch, QString flowsFolder, Prompts& prompts)
    : CToolTipDlg(dialogIdBackgroundPicture, true, QStringLiteral("Select background picture for current flow"),
                  {{pictureText, ControlKind::label, {}},
                   {loadButton, ControlKind::button, QStringLiteral("Load")},
                   {clearButton, ControlKind::button, QStringLiteral("Clear")},
                   {stretchCheck, ControlKind::check, QStringLiteral("Stretch")}}),
      background_(std::move(background)), stretch_(stretch), flowsFolder_(std::move(flowsFolder)), prompts_(prompts) {}

void CBackgroundPictureDlg::onInit() {
  setChecked(stretchCheck, stretch_);
  setText(pictureText, background_);
}

void CBackgroundPictureDlg::onCommand(int id) {
  if (id == loadButton) {
    const std::optional<QString> chosen = prompts_.chooseFile(
        QStringLiteral("Select background picture"), QStringLiteral("Image (*.bmp *.jpg *.png *.gif);;All (*)"), false);
    if (chosen) setText(pictureText, *chosen);
  } else if (id == clearButton) {
    setText(pictureText, {});
  }
}

void CBackgroundPictureDlg::onOK() {
  QString picture = text(pictureText);
  // A whole path is a newly chosen picture; a bare name is one the folder holds already.
  // An unchanged name stays as the flow holds it (an imported path outside the folder is not read).
  if (picture != background_ && picture.contains(u'/')) {
    const QFileInfo chosen(picture);
    if (!chosen.isFile() || !chosen.isReadable()) throwCode(pictureText, "Please select a valid background picture");
    picture = BackgroundPictureFolder(flowsFolder_).add(picture);
  }
  background_ = picture;
  stretch_ = checked(stretchCheck);
}

}  // namespace dialogs
