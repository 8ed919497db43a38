/*
 * Gives dialog texts their mnemonic letters and finds names for controls that show none. One
 * picker serves one dialog: marked and reserve share its set of taken letters, so texts already
 * marked must be reserved before the others are marked, and earlier labels win.
 */
#include "dialogs/presenters/ControlNames.h"

#include <vector>

namespace dialogs {

QString plainText(QString written) { return written.replace(QStringLiteral("&&"), QStringLiteral("&")); }

QString MnemonicPicker::marked(const QString& written) {
  // The tables write a literal "&" of a control's text as "&&"; one "&" alone is one too.
  const QString label = plainText(written);
  // Letters only, outside parentheses: "(MB, 0 means...)" explains, it names nothing.
  std::vector<bool> outside(std::size_t(label.size()), true);
  // Counts open parentheses; both brackets count as inside, and an unclosed one rules out the rest
  // of the label.
  int depth = 0;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (label[i] == QLatin1Char('(')) ++depth;
    outside[std::size_t(i)] = depth == 0;
    if (label[i] == QLatin1Char(')') && depth > 0) --depth;
  }
  const auto freeAt = [&](qsizetype i) {
    return outside[std::size_t(i)] && label[i].isLetter() && !taken_.contains(label[i].toLower());
  };
  qsizetype chosen = -1;
  for (qsizetype i = 0; i < label.size() && chosen < 0; ++i) {
    const bool wordStart = i == 0 || !label[i - 1].isLetterOrNumber();
    if (wordStart && freeAt(i)) chosen = i;
  }
  QString text;
  for (qsizetype i = 0; i < label.size(); ++i) {
    if (i == chosen) text += QLatin1Char('&');
    text += label[i];
    if (label[i] == QLatin1Char('&')) text += QLatin1Char('&');
  }
  // With nothing taken, "Save && Close" becomes "&Save && Close" and takes s; a later "Search"
  // then stays unmarked.
  if (chosen >= 0) taken_.insert(label[chosen].toLower());
  return text;
}

void MnemonicPicker::reserve(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) taken_.insert(text[i + 1].toLower());
    // Steps over both characters, or the second "&" of "&&" would seem to mark the next letter.
    ++i;
  }
}

QChar mnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != QLatin1Char('&')) continue;
    if (text[i + 1] != QLatin1Char('&')) return text[i + 1].toLower();
    ++i;
  }
  return {};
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
  // With neither label nor tooltip the name is empty.
  return spec.label.isEmpty() ? toolTip.section(QLatin1Char('\n'), 0, 0).trimmed() : spec.label;
}

}  // namespace dialogs
