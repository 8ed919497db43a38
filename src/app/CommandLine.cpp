#include "app/CommandLine.h"

CommandLineSwitches CommandLineSwitches::parse(const QStringList& arguments) {
  CommandLineSwitches s;
  s.commandLine = arguments.join(QLatin1Char(' '));
  const auto has = [&](const char* name) { return s.commandLine.contains(QLatin1String(name)); };
  s.superdebug = has("-superdebug");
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
  QStringList args{QStringLiteral("-crash")};
  if (uploadtodll) args << QStringLiteral("-uploadtodll");
  if (smalldump) args << QStringLiteral("-smalldump");
  if (multivandrel) args << QStringLiteral("-multivandrel");
  if (slowlogging) args << QStringLiteral("-slowlogging");
  if (fastmemory) args << QStringLiteral("-fastmemory");
  if (service) args << QStringLiteral("-service");
  if (regstart && processingRunning) args << QStringLiteral("-regstart");
  return args;
}
