// What `vandrel --help`, `--version` and the man page say, and the check that
// refuses an argument holding no switch before anything starts. The help text
// and the man page are built from the same table, so they cannot differ.
//
// A switch is still found anywhere inside an argument ("-servicex" sets
// `-service`); only an argument that holds none of the switches is unknown.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

struct SwitchHelp {
  const char* name;  // as found in the arguments, e.g. "-service"
  const char* text;  // one sentence or two, what it does
};

// The documented switches, in the order the start tests them.
std::span<const SwitchHelp> documentedSwitches();

QString helpText();
QString versionText();
// The same texts as a troff man page, section 1.
QString manPage();

// The closest documented switch to a mistyped argument, when one is close.
std::optional<QString> closestSwitch(const QString& argument);

// Answers --help, -h, --version and unknown switches on the standard output
// or error: the exit code when the program must end here (0 after help or the
// version, 2 for an unknown switch), nothing when it may start.
std::optional<int> answerCommandLine(const QStringList& arguments);
