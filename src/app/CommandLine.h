// The command-line switches. Each is found as a plain substring anywhere in
// the arguments (a longer word holding a switch also sets it); order and
// repetition do not matter.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLineSwitches {
  bool superdebug = false;
  bool uploadtodll = false;
  bool smalldump = false;
  bool folderlogging = false;
  bool install = false;
  bool logftp = false;
  bool noads = false;
  bool multivandrel = false;
  bool regstart = false;
  bool slowlogging = false;
  bool noinstall = false;
  bool logmail = false;
  bool resendwaitpackages = false;
  bool fastmemory = false;
  bool testgui = false;
  bool service = false;
  bool crash = false;
  // Hidden switch of the crash tests: a worker dereferences null.
  bool testcrash = false;

  // The arguments joined by blanks, as traced in the start line.
  QString commandLine;

  static CommandLineSwitches parse(const QStringList& arguments);
  // The switches a restarted process is given again.
  QStringList restartArguments(bool processingRunning) const;
};
