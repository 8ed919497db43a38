// The argument text of an external program (`commandline`) as a list of
// arguments, split once when the settings are read: words are separated by
// blanks, double quotes group blanks into a word and are dropped. Nothing in
// the text is ever given to a shell, so "$", "`", ";" and quotes inside
// values stay plain characters.
#pragma once

#include <QString>
#include <QStringList>

namespace actions {

QStringList splitCommandLine(const QString& text);

}  // namespace actions
