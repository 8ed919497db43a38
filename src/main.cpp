// The vandrel program. Start-up grows into the full application object; for
// now it reads its switches, opens its logs in the program folder and ends.
#include "app/CommandLine.h"
#include "app/Logs.h"
#include "app/MessageBox.h"
#include "app/Version.h"
#include "platform/Paths.h"

#include <QCoreApplication>

int main(int argc, char* argv[]) {
  QCoreApplication application(argc, argv);
  Logs& logs = Logs::instance();
  logs.setTraceOn(true);
  const CommandLineSwitches switches = CommandLineSwitches::parse(application.arguments().mid(1));
  const QString folder = platform::programFolder();
  QDir::setCurrent(folder);
  logs.setSlowLogging(switches.slowlogging);
  logs.setFolder(folder);
  logs.open();
  debugLog("Vandrel STARTING====== BUILD %s Command line : %s", vandrelBuildString, switches.commandLine);
  if (switches.testgui) MBOX("-testgui");
  debugLog("Vandrel ending");
  logs.close();
  return 0;
}
