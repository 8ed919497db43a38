/*
 * Chooses mnemonic letters for labels and finds accessible names for controls.
 */
#include "dialogs/ControlNames.h"

namespace dialogs {

QString MnemonicPicker::marked(const QString& label) {
  // Letters are compared in lower case, as Alt+N is the same key for "n" and "N".
  const auto freeAt = [&](qsizetype i) { return label[i].isLetterOrNumber() && !taken_.contains(label[i].toLower()); };
  qsizetype chosen = -1;
  for (qsizetype i = 0; i < label.size() && chosen < 0; ++i) {
    const bool wordStart = i == 0 || !label[i - 1].isLetterOrNumber();
    if (wordStart && freeAt(i)) chosen = i;
  }
  // With every word start taken, any free letter will do: a second label "Name" after "&Name"
  // becomes "N&ame".
  for (qsizetype i = 0; i < label.size() && chosen < 0; ++i) {
    if (freeAt(i)) chosen = i;
  }
  QString text;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (i == chosen) text += QLatin1Char('&');
    text += label[i];
    if (label[i] == QLatin1Char('&')) text += QLatin1Char('&');
  }
  if (chosen >= 0) taken_.insert(label[chosen].toLower());
  return text;
}

QString accessibleNameFor(const ControlSpec& spec, const QString& toolTip) {
  switch (spec.kind) {
    case ControlKind::check:
    case ControlKind::radio:
    case ControlKind::button:
    case ControlKind::group:
    case ControlKind::label:
    case ControlKind::link:
      return {};
    default:
      break;
  }
  // A tooltip of several lines gives only its first, trimmed.
  return spec.label.isEmpty() ? toolTip.section(QLatin1Char('\n'), 0, 0).trimmed() : spec.label;
}

}  // namespace dialogs
