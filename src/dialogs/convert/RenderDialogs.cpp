// The dialogs of the types that render or preview: Render, Render SWF, EPSF
// Preview and Acrobat save as.
#include "app/CWException.h"
#include "dialogs/convert/ConvertDialogs.h"
#include "dialogs/forms/SubDialogs.h"
#include "dialogs/presenters/Prompts.h"

namespace dialogs {

// Moves settings between an AConvert action and the controls of four forms. The constructors hand
// the base class a table of controls, onInit() fills those controls from work(), and store()
// writes them back. Values such as dpi, quality and filePath sit on the action itself, while the
// rest sit in a block fetched with typeSettings<T>(), so T has to match the kind of action being
// edited. Combos are kept as row numbers, which makes the order of their items part of the stored
// value. Table entries with id 0 are group headings that no later code addresses.
CRenderFileDlg::CRenderFileDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdRender, true, QStringLiteral("Render file"),
                          {{engineCombo, ControlKind::combo, QStringLiteral("Render")},
                           {dpiEdit, ControlKind::edit, QStringLiteral("Dpi"), Place::row, Width::number},
                           {outputCombo, ControlKind::combo, QStringLiteral("Render to")},
                           {commandEdit, ControlKind::edit, QStringLiteral("Additional comandline")}}) {}

void CRenderFileDlg::onInit() {
  const actions::RenderSettings& render = work().typeSettings<actions::RenderSettings>();
  // The row of an engine is the number of its RenderType: the enum is cast to a row here and the
  // row is cast back in store(). An engine inserted in the middle of this list alone would shift
  // the meaning of the rows after it.
  fillCombo(engineCombo,
            {QStringLiteral("Acrobat"), QStringLiteral("Ghostscript"), QStringLiteral("Ghostscript w overprint"),
             QStringLiteral("Acrobat w overprint"), QStringLiteral("Ghostscript to separations")},
            int(render.type));
  setNumber(dpiEdit, work().dpi);
  fillCombo(outputCombo, renderOutputNames(), render.to);
  setText(commandEdit, work().commandLine);
}

void CRenderFileDlg::store() {
  actions::AConvert& a = work();
  actions::RenderSettings& render = a.typeSettings<actions::RenderSettings>();
  render.type = actions::RenderType(control(engineCombo).current);
  a.dpi = number(dpiEdit);
  render.to = control(outputCombo).current;
  // Longer text is cut to maxCommandLength without a message.
  a.commandLine = text(commandEdit).left(maxCommandLength);
  // Derived from the output row just stored, so this has to stay after render.to is set; earlier,
  // it would give the extension of the previous output.
  a.newExtension = renderOutputExtension(render.to);
}

CRenderSwfDlg::CRenderSwfDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdSwf, true, QStringLiteral("Render SWF"),
                          {{outputCombo, ControlKind::combo, QStringLiteral("Render to")},
                           {qualityEdit, ControlKind::edit, QStringLiteral("JPEG Quality"), Place::row, Width::number},
                           {zoomEdit, ControlKind::edit, QStringLiteral("Zoom (in percent)"), Place::row, Width::number},
                           {0, ControlKind::group, QStringLiteral("Multi frame SWF")},
                           {framePctEdit, ControlKind::edit, QStringLiteral("Use frame at position (in percent)"), Place::row, Width::number},
                           {0, ControlKind::group, QStringLiteral("Single frame SWF")},
                           {singleFrameEdit, ControlKind::edit, QStringLiteral("Use frame at position (seconds)"), Place::row, Width::number}}) {}

void CRenderSwfDlg::onInit() {
  const actions::SwfRenderSettings& swf = work().typeSettings<actions::SwfRenderSettings>();
  fillCombo(outputCombo, renderOutputNames(), swf.to);
  setNumber(qualityEdit, work().quality);
  setNumber(zoomEdit, swf.zoom);
  setNumber(framePctEdit, swf.framePct);
  // The action holds thousandths of the seconds shown: 5 in the field is stored as 5000 and comes
  // back here as 5.
  setNumber(singleFrameEdit, swf.singleFrameDelay / 1000);
}

// Reads the controls into the settings and refuses a value out of range by throwing, with a
// message that names the setting.
void CRenderSwfDlg::store() {
  actions::AConvert& a = work();
  actions::SwfRenderSettings& swf = a.typeSettings<actions::SwfRenderSettings>();
  swf.zoom = number(zoomEdit);
  if (swf.zoom < 0) throwW("Zoom should be a positive number");
  swf.to = control(outputCombo).current;
  swf.framePct = number(framePctEdit);
  swf.singleFrameDelay = number(singleFrameEdit) * 1000;
  a.quality = number(qualityEdit);
  // Both ends are allowed: 0 and 100 pass, -1 and 101 throw.
  if (swf.framePct < 0 || swf.framePct > 100) {
    throwW("Multi frame use at percentage should be a number between 0 and 100");
  }
  // Compared after the conversion from seconds: 20 gives 20000 and passes, 21 gives 21000 and
  // throws.
  if (swf.singleFrameDelay > 20000) throwW("Single frame position must number between 0 and 20");
  // Unlike the frame percentage, quality starts at 1, so 0 is refused.
  if (a.quality < 1 || a.quality > 100) throwW("JPEG quality should be a number between 1 and 100");
}

CEpsfPreviewDlg::CEpsfPreviewDlg(actions::AConvert& action, ConvertEditors editors)
    : CConvertSettingsDlg(action, dialogIdEpsf, false, QStringLiteral("EPSF Preview"),
                          {{0, ControlKind::group, QStringLiteral("Default tiff")},
                           {tiffEdit, ControlKind::edit, {}},
                           {browseButton, ControlKind::button, QStringLiteral("Browse")},
                           {dpiEdit, ControlKind::edit, QStringLiteral("Preview DPI"), Place::row, Width::number},
                           {alwaysCheck, ControlKind::check, QStringLiteral("Render EPS even if it contains tiff preview")}}),
      editors_(editors) {}

void CEpsfPreviewDlg::onInit() {
  setText(tiffEdit, work().filePath);
  setNumber(dpiEdit, work().dpi);
  setChecked(alwaysCheck, work().typeSettings<actions::EpsPreviewSettings>().alwaysRender);
}

void CEpsfPreviewDlg::onCommand(int id) {
  if (id != browseButton) return;
  const auto path =
      editors_.dialogs.prompts().chooseFile(QStringLiteral("Default tiff"), QStringLiteral("TIFF (*.tif *.tiff);;All (*)"), false);
  // Without a chosen path the field keeps its text. A chosen path goes into the edit and not into
  // the action; store() reads the edit back, so typed and browsed paths take the same route and
  // the same cut to maxPathLength.
  if (path) {
    setText(tiffEdit, *path);
    requestPush();
  }
}

void CEpsfPreviewDlg::store() {
  work().filePath = text(tiffEdit).left(maxPathLength);
  work().dpi = number(dpiEdit);
  work().typeSettings<actions::EpsPreviewSettings>().alwaysRender = checked(alwaysCheck);
}

namespace {

// The order matters twice: the row is stored as the type, and updateRules() takes rows beyond
// lastDocumentRow for images. JPEG, JPEG2000, PNG and TIFF therefore stand together at the end, as
// rows 9 to 12, and a document format appended after them would be treated as an image.
QStringList saveAsTypeNames() {
  return {QStringLiteral("Encapsulated PostScript (.eps)"), QStringLiteral("HTML 3.20 (.html)"),
          QStringLiteral("HTML 4.01 with CSS 1.0 (.html)"), QStringLiteral("XML 1.0 (.xml)"),
          QStringLiteral("PostScript (.ps)"), QStringLiteral("Rich Text Format (.rtf)"),
          QStringLiteral("Accessible Text (.txt)"), QStringLiteral("Plain Text (.txt)"),
          QStringLiteral("MS Word document (.doc)"), QStringLiteral("JPEG (.jpg)"),
          QStringLiteral("JPEG2000 (.jp2)"), QStringLiteral("PNG (.png)"), QStringLiteral("TIFF (.tif)")};
}

}  // namespace

CAcrobatSaveAsDlg::CAcrobatSaveAsDlg(actions::AConvert& action)
    : CConvertSettingsDlg(action, dialogIdSaveAs, true, QStringLiteral("Acrobat Save As properties"),
                          {{typeCombo, ControlKind::combo, QStringLiteral("Save As")},
                           {altSpaceCheck, ControlKind::check,
                            QStringLiteral("Convert non device space (eg. separations) to CMYK")},
                           {dpiEdit, ControlKind::edit, QStringLiteral("DPI"), Place::row, Width::number},
                           {maxSizeEdit, ControlKind::edit, QStringLiteral("Max size"), Place::row, Width::number}}) {}

void CAcrobatSaveAsDlg::onInit() {
  const actions::AcrobatSaveAsSettings& saveAs = work().typeSettings<actions::AcrobatSaveAsSettings>();
  fillCombo(typeCombo, saveAsTypeNames(), saveAs.type);
  setChecked(altSpaceCheck, saveAs.convertAltSpace);
  setNumber(dpiEdit, work().dpi);
  setNumber(maxSizeEdit, saveAs.maxSize);
}

void CAcrobatSaveAsDlg::updateRules() {
  const bool image = control(typeCombo).current > lastDocumentRow;
  // Resolution and size are open for image formats alone. Disabling leaves the numbers in place,
  // and store() reads both fields whatever the type, so they survive a change to a document format
  // and back.
  setEnabled(dpiEdit, image);
  setEnabled(maxSizeEdit, image);
}

void CAcrobatSaveAsDlg::store() {
  actions::AcrobatSaveAsSettings& saveAs = work().typeSettings<actions::AcrobatSaveAsSettings>();
  saveAs.type = control(typeCombo).current;
  saveAs.convertAltSpace = checked(altSpaceCheck);
  work().dpi = number(dpiEdit);
  saveAs.maxSize = number(maxSizeEdit);
}

}  // namespace dialogs
