/*
 * Splits the text in one pass with two flags, one for being inside quotes and one for having begun
 * a word. Quotes may open inside a word, so a"b c"d gives the single argument ab cd, and an
 * unclosed quote runs to the end of the text.
 */
#include "actions/CommandWords.h"

namespace actions {

QStringList splitCommandLine(const QString& text) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (const QChar c : text) {
    if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inWord = true;  // "" is an empty argument
    } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
                           c == QLatin1Char('\r'))) {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

}  // namespace actions
