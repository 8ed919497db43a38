// The command-line forms that export or import a flow on the settings of the
// program folder instead of serving:
//
//   vandrel -exportflow <flow name> <file> [-basepath <folders>] [-overwrite]
//   vandrel -importflow <file> [-basepath <folder>]
//
// `-multivandrel` is accepted and changes nothing. An import refuses to run
// while Vandrel runs in the same program folder (any other folder's instance
// does not matter); it writes
// Vandrel.XML only after the whole import succeeded.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct SettingsHooks;

// Readies the hooks of each settings file a command reads (the program
// installs its action reader).
using SettingsPreparation = std::function<void(SettingsHooks&)>;

// The exit code when `arguments` ask for a flow command (0 done, 1 failed, 2
// wrong use, each with its message on the standard output or error); nothing
// when they ask for something else.
std::optional<int> runFlowCommand(const QString& programFile, const QStringList& arguments,
                                  const SettingsPreparation& prepare);
