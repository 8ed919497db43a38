/*
 * Holds what the single-dialog convert settings share: lenient number parsing, the render format
 * lists, and the cycle in which a subclass's store() fills the work copy before onOK hands it to
 * the action.
 */
#include "dialogs/convert/ConvertDialogs.h"

namespace dialogs {

int typedNumber(const QString& text) {
  const QString trimmed = text.trimmed();
  qsizetype end = trimmed.startsWith(QLatin1Char('-')) || trimmed.startsWith(QLatin1Char('+')) ? 1 : 0;
  while (end < trimmed.size() && trimmed[end].isDigit() && trimmed[end].unicode() < 128) ++end;
  bool ok = false;
  // Text such as "12 dpi" gives 12 and a lone sign gives 0; 3000000000 is clamped to 2147483647,
  // but digits beyond the range of qlonglong fail to convert and give 0.
  const qlonglong value = trimmed.left(end).toLongLong(&ok);
  if (!ok) return 0;
  return int(std::clamp<qlonglong>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QStringList renderOutputNames() {
  return {QStringLiteral("PDF"), QStringLiteral("JPG"), QStringLiteral("PNG"),
          QStringLiteral("TIFF"), QStringLiteral("BMP"), QStringLiteral("GIF")};
}

QString renderOutputExtension(int renderTo) {
  // Indexed like renderOutputNames, so both lists must change together: 3 is TIFF there and "tif"
  // here.
  static const char* const extensions[] = {"pdf", "jpg", "png", "tif", "bmp", "gif"};
  return renderTo >= 0 && renderTo < 6 ? QString::fromLatin1(extensions[renderTo]) : QString();
}

CConvertSettingsDlg::CConvertSettingsDlg(actions::AConvert& action, int dialogId, bool help, QString caption,
                                         std::vector<ControlSpec> controls)
    : CToolTipDlg(dialogId, help, std::move(caption), std::move(controls)), action_(action) {
  work_.copy(action);
}

void CConvertSettingsDlg::onOK() {
  store();
  action_.copy(work_);
}

void CConvertSettingsDlg::fillCombo(int id, const QStringList& names, int current) {
  control(id).items = names;
  control(id).current = current >= 0 && current < names.size() ? current : -1;
}

}  // namespace dialogs
