/*
 * Turns the arguments into switch flags, and the flags back into the arguments for a restart after
 * a crash. Both directions must be kept in step when a switch has to survive a restart.
 */
#include "app/CommandLine.h"

CommandLineSwitches CommandLineSwitches::parse(const QStringList& arguments) {
  CommandLineSwitches s;
  s.commandLine = arguments.join(QLatin1Char(' '));
  // The search is case-sensitive and looks for the hyphen too, so "-noinstall" does not set
  // install.
  const auto has = [&](const char* name) { return s.commandLine.contains(QLatin1String(name)); };
  s.superdebug = has("-superdebug");
  // The result depends on superdebug, which must be read first.
  s.uploadtodll = s.superdebug || has("-uploadtodll");
  s.smalldump = has("-smalldump");
  s.folderlogging = has("-folderlogging");
  s.install = has("-install");
  s.logftp = has("-logftp");
  s.noads = has("-noads");
  s.multivandrel = has("-multivandrel");
  s.regstart = has("-regstart");
  s.slowlogging = s.superdebug || has("-slowlogging");
  s.noinstall = has("-noinstall");
  s.logmail = has("-logmail");
  s.resendwaitpackages = has("-resendwaitpackages");
  s.fastmemory = has("-fastmemory");
  s.testgui = has("-testgui");
  s.service = has("-service");
  s.crash = has("-crash");
  s.testcrash = has("-testcrash");
  return s;
}

QStringList CommandLineSwitches::restartArguments(bool processingRunning) const {
  // Processing that was running starts again by itself, as after a log-on start.
  QStringList args{QStringLiteral("-crash")};
  // superdebug itself is not handed on, but the uploadtodll and slowlogging it implied are,
  // because the flags are tested here and not the typed words.
  if (processingRunning) args << QStringLiteral("-regstart");
  if (uploadtodll) args << QStringLiteral("-uploadtodll");
  if (multivandrel) args << QStringLiteral("-multivandrel");
  if (fastmemory) args << QStringLiteral("-fastmemory");
  if (smalldump) args << QStringLiteral("-smalldump");
  if (slowlogging) args << QStringLiteral("-slowlogging");
  // A service restarts as a service (headless), whatever else it had.
  if (service) args << QStringLiteral("-service");
  return args;
}
