// The process watchdog's settings: an enable flag and the command lines of
// programs that must always run beside the program (a path, optionally
// followed by arguments after a space). They live among the root attributes
// of Vandrel.XML, which keeps them as read; this reads them from there and
// writes an edited list back in their place, so an unchanged list is
// written byte for byte as it was read.
#pragma once

#include "model/settings/RootSettings.h"

#include <QStringList>

struct monitoredProcessesStruct {
  bool enabled = false;
  QStringList commandLines;

  // A count beyond this (a broken file) reads only this many lines.
  static constexpr int maxCommandLines = 1024;

  static monitoredProcessesStruct of(const std::vector<RootSettings::Kept>& kept);
  // Replaces the watchdog's attributes in `kept`; leaves them untouched when
  // they already hold these settings.
  void writeInto(std::vector<RootSettings::Kept>& kept) const;
  bool operator==(const monitoredProcessesStruct&) const = default;
};

// The program of a command line: a quoted text at its start, else the text
// up to the first blank (or up to a later blank, when only that names an
// existing file: a path with blanks). With `withFolder` the folder stays in
// front; without it the program's file name (after the last "/" or "\\").
QString getProgramName(const QString& commandLine, bool withFolder);
// The program and its arguments: the arguments are split at blanks, with
// double quotes holding blanks together.
QStringList splitCommandLine(const QString& commandLine);
