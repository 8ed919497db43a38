// The keyboard rules for the texts of one menu (a menu bar's titles or one
// popup's items): each text has one mnemonic ("&" before a letter), never on
// a digit nor inside parentheses, no two texts share a letter, and a letter
// inside a word is chosen only when every word's first letter of that text
// is another text's. Returns one line per fault; empty when all hold.
#pragma once

#include "gui/presenters/MainCommands.h"

#include <QStringList>

namespace guitest {

inline QStringList mnemonicFaults(const QStringList& texts) {
  QStringList faults;
  QList<QChar> taken;
  for (const QString& text : texts) {
    const QChar letter = gui::menuMnemonic(text);
    if (letter.isNull()) {
      faults << QStringLiteral("%1: no mnemonic").arg(text);
      continue;
    }
    if (letter.isDigit()) faults << QStringLiteral("%1: mnemonic on a digit").arg(text);
    const qsizetype at = text.indexOf(u'&');
    if (text.left(at).count(u'(') > text.left(at).count(u')')) {
      faults << QStringLiteral("%1: mnemonic inside parentheses").arg(text);
    }
    if (taken.contains(letter)) faults << QStringLiteral("%1: '%2' is taken").arg(text, letter);
    taken << letter;
  }
  for (const QString& text : texts) {
    const qsizetype at = text.indexOf(u'&');
    if (at < 0 || at == 0 || !text[at - 1].isLetterOrNumber()) continue;  // at the start of a word
    const QString plain = QString(text).remove(u'&');
    for (qsizetype i = 0; i < plain.size(); ++i) {
      const bool wordStart = plain[i].isLetter() && (i == 0 || !plain[i - 1].isLetterOrNumber());
      if (wordStart && !taken.contains(plain[i].toLower())) {
        faults << QStringLiteral("%1: '%2' starts a word and is free").arg(text, plain[i]);
      }
    }
  }
  return faults;
}

}  // namespace guitest
