/*
 * Tells Qt's command-line options from the rest by fixed lists of names. qtOptionLength decides
 * for one position, and withoutQtOptions walks the arguments by its answers; platformOption makes
 * a search of its own.
 */
#include "app/QtArguments.h"

#include <algorithm>
#include <array>

namespace {

// Options followed by a value.
constexpr std::array valueOptions{"-platform", "-platformpluginpath", "-platformtheme", "-plugin",
                                  "-qwindowgeometry", "-geometry", "-qwindowtitle", "-title",
                                  "-qwindowicon", "-icon", "-session", "-display",
                                  "-name", "-style", "-stylesheet"};
// Options Qt also reads as "-option=value" in one argument.
constexpr std::array joinedOptions{"-style=", "-stylesheet=", "-qmljsdebugger="};
constexpr std::array flagOptions{"-reverse", "-nograb", "-dograb", "-widgetcount", "-testability"};

// Qt takes "--style" as "-style".
QString singleDash(const QString& argument) {
  // One dash at most is dropped: ---style becomes --style and matches nothing.
  return argument.startsWith(QLatin1String("--")) ? argument.mid(1) : argument;
}

}  // namespace

int qtOptionLength(const QStringList& arguments, qsizetype index) {
  const QString argument = singleDash(arguments.at(index));
  const auto named = [&](const char* option) { return argument == QLatin1String(option); };
  if (std::any_of(flagOptions.begin(), flagOptions.end(), named)) return 1;
  const auto joined = [&](const char* option) { return argument.startsWith(QLatin1String(option)); };
  if (std::any_of(joinedOptions.begin(), joinedOptions.end(), joined)) return 1;
  // A value option at the very end counts 1, so a caller adding the length does not step past the
  // end of the list.
  if (std::any_of(valueOptions.begin(), valueOptions.end(), named)) return index + 1 < arguments.size() ? 2 : 1;
  return 0;
}

QStringList withoutQtOptions(const QStringList& arguments) {
  QStringList rest;
  for (qsizetype i = 0; i < arguments.size();) {
    const int length = qtOptionLength(arguments, i);
    // Length 0 advances here and adds nothing below. With -a -style fusion -b the lengths are 0, 2
    // and 0, and -a -b remain.
    if (length == 0) rest.append(arguments.at(i++));
    i += length;
  }
  return rest;
}

QString platformOption(const QStringList& arguments) {
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString argument = singleDash(arguments.at(i));
    // A last -platform with nothing after it leaves the result empty.
    if (argument == QLatin1String("-platform") && i + 1 < arguments.size()) return arguments.at(i + 1);
  }
  return {};
}
