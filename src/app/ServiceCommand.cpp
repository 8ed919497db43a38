/*
 * Runs the install or remove command when the arguments hold one, and tells the caller by the
 * result whether to go on. Installing settles the account, then the program folder that may depend
 * on it, then calls the platform code, whose failure text becomes part of the message; removing
 * needs only the unit paths.
 */
#include "app/ServiceCommand.h"

#include "platform/Autostart.h"
#include "platform/Paths.h"

#include <QDir>

#include <cstdio>

#include <unistd.h>

namespace {

void print(std::FILE* stream, const QString& text) {
  std::fputs((text + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}

const QString sudoHint = QStringLiteral(" (run it with sudo)");

}  // namespace

QString serviceInstallFailureText(const QString& unit, const QString& user, const QString& reason, bool asRoot) {
  // All three values go in with one arg call, so a %1 inside the reason is not replaced in turn.
  return QStringLiteral("Could not install the service %1 for user %2: %3").arg(unit, user, reason) +
         (asRoot ? QString() : sudoHint);
}

std::optional<int> runServiceCommand(const QString& programFile, const QStringList& arguments) {
  const platform::AutostartPaths paths = platform::AutostartPaths::standard();
  // Tested first, so installing wins when both switches are given.
  if (arguments.contains(QStringLiteral("-installservice"))) {
    const platform::ServiceAccount account = platform::ServiceAccount::installingUser();
    // The installing user's program folder (under sudo HOME and XDG_DATA_HOME are
    // root's), not created here as root.
    const QString dataHome = qEnvironmentVariableIsSet("SUDO_UID") ? QString() : qEnvironmentVariable("XDG_DATA_HOME");
    QString folder = qEnvironmentVariable("VANDREL_HOME");
    // An empty VANDREL_HOME counts as unset.
    if (folder.isEmpty()) folder = platform::defaultProgramFolder(account.home, dataHome);
    // A relative folder is resolved against the current directory now, since the service need not
    // start in that directory.
    folder = platform::withoutTrailingSeparator(QDir(folder).absolutePath());
    const QString failure = platform::installService(programFile, folder, account, paths, platform::systemCommandRunner());
    // An empty text means success.
    if (!failure.isEmpty()) {
      print(stderr, serviceInstallFailureText(paths.serviceUnit, account.user, failure, ::geteuid() == 0));
      return 1;
    }
    print(stdout, QStringLiteral("Service %1 installed and enabled: user %2, program folder %3. Start it with: "
                                 "sudo systemctl start Vandrel")
                      .arg(paths.serviceUnit, account.user, folder));
    return 0;
  }
  if (arguments.contains(QStringLiteral("-removeservice"))) {
    if (!platform::removeService(paths, platform::systemCommandRunner())) {
      print(stderr, QStringLiteral("Could not remove the service %1").arg(paths.serviceUnit) +
                        (::geteuid() == 0 ? QString() : sudoHint));
      return 1;
    }
    print(stdout, QStringLiteral("Service %1 removed").arg(paths.serviceUnit));
    return 0;
  }
  // Neither switch was given, which differs from exit code 0.
  return std::nullopt;
}
