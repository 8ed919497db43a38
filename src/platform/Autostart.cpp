/*
 * Sets up the two ways the program is started without a command: a desktop entry read at log-on,
 * and a systemd unit. setAutostartEntry handles the entry alone; installService and removeService
 * handle the unit file and the systemctl calls that make systemd notice it. Paths, account and
 * command runner come in as parameters, and the factories here supply the real ones. Program paths
 * are quoted on their way into either file, while account names go in bare and are therefore
 * checked first.
 */
#include "platform/Autostart.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

namespace platform {
namespace {

// Quotes an argument for a systemd or desktop-entry command line.
QString quoted(const QString& text) {
  QString escaped = text;
  // Backslashes are doubled before quotes are escaped. In the other order the backslash put before
  // a quote would itself be doubled, and the quote would end the argument early.
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Quotes an argument for a systemd unit: C escapes inside double quotes, "%"
// doubled (specifiers) and, on command lines, "$" doubled (variables), so
// that no path can add a line, a word or an expansion to the unit.
QString systemdQuoted(const QString& text, bool commandLine) {
  QString escaped;
  for (const QChar c : text) {
    switch (c.unicode()) {
      case '\\': escaped += QStringLiteral("\\\\"); break;
      case '"': escaped += QStringLiteral("\\\""); break;
      case '%': escaped += QStringLiteral("%%"); break;
      // Only command lines expand variables. In an Environment= value a doubled "$" would stay
      // doubled and change the path, so there it is kept single.
      case '$': escaped += commandLine ? QStringLiteral("$$") : QStringLiteral("$"); break;
      case '\n': escaped += QStringLiteral("\\n"); break;
      default:
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
          // The width of two matters: a tab becomes \x09, since the escape takes exactly two hex
          // digits and a lone 9 would draw in the character after it.
          escaped += QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'));
        } else {
          escaped += c;
        }
    }
  }
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// A user or group name as systemd takes it: no quoting, so only the
// characters of portable names.
bool isPlainAccountName(const QString& name) {
  // An account whose lookup failed has empty names, so it is turned away here.
  if (name.isEmpty() || name.size() > 32) return false;
  for (const QChar c : name) {
    // isLetterOrNumber() also accepts letters such as "ü"; the 0x80 bound narrows it to ASCII.
    if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != QLatin1Char('_') && c != QLatin1Char('-') && c != QLatin1Char('.')) {
      return false;
    }
  }
  return true;
}

// Mode 0644, in place of the owner-only default of writeFileAtomically.
constexpr QFileDevice::Permissions readableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

}  // namespace

ServiceAccount ServiceAccount::installingUser() {
  uid_t uid = ::getuid();
  bool ok = false;
  if (uid == 0) {
    // Read only when the real user is root, so the variable cannot change the account of an
    // ordinary user's call. When it is unset or not a number, ok stays false and the account is
    // root's.
    const uint sudoUid = qEnvironmentVariable("SUDO_UID").toUInt(&ok);
    if (ok) uid = static_cast<uid_t>(sudoUid);
  }
  ServiceAccount account;
  // The lookup results lie in storage the C library reuses, so the texts are copied out at once.
  // An unknown uid leaves all fields empty, an unknown gid only the group.
  if (const passwd* user = ::getpwuid(uid)) {
    account.user = QString::fromLocal8Bit(user->pw_name);
    account.home = QString::fromLocal8Bit(user->pw_dir);
    if (const struct group* primary = ::getgrgid(user->pw_gid)) account.group = QString::fromLocal8Bit(primary->gr_name);
  }
  return account;
}

CommandRunner systemCommandRunner() {
  return [](const QString& program, const QStringList& arguments) {
    QProcess process;
    // systemctl's own message says why a step failed: the operator sees it.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    // False also when the program never started. After a timeout the QProcess destructor kills the
    // child, so none is left running behind the -1.
    if (!process.waitForFinished(60'000)) return -1;
    // The exit code means something only after a normal exit, hence the status is asked first.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  };
}

AutostartPaths AutostartPaths::standard() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset; otherwise the entry's path would begin at
  // "/autostart".
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return {config + QStringLiteral("/autostart/vandrel.desktop"), QStringLiteral("/etc/systemd/system/Vandrel.service")};
}

bool setAutostartEntry(AutostartMode mode, const QString& programPath, const AutostartPaths& paths) {
  switch (mode) {
    case AutostartMode::none:
      // An entry that is already gone counts as removed, so switching off twice succeeds.
      return !QFile::exists(paths.autostartEntry) || QFile::remove(paths.autostartEntry);
    case AutostartMode::atLogon: {
      QDir().mkpath(QFileInfo(paths.autostartEntry).path());
      const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Vandrel for REZ\nIcon=vandrel\nExec=") +
                            quoted(programPath) + QStringLiteral(" -regstart\nX-GNOME-Autostart-enabled=true\n");
      return writeFileAtomically(paths.autostartEntry, entry.toUtf8(), readableByAll);
    }
    case AutostartMode::service:
      return true;
  }
  // Reached only by a number cast to the enum that is none of its three values.
  return false;
}

QString serviceUnitText(const QString& programPath, const QString& programFolder, const ServiceAccount& account) {
  // All four texts go in through one arg() call, which replaces the markers in a single pass. With
  // chained calls a folder named "%4" would have its own text replaced by the next argument. The
  // limit window has to stay well above RestartSec: with 120 s between starts, a window of 100 s
  // would never hold three of them and the burst limit could not take effect.
  return QStringLiteral(
             "[Unit]\n"
             "Description=Vandrel for REZ\n"
             "After=network-online.target\n"
             "StartLimitIntervalSec=1000\n"
             "StartLimitBurst=3\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "User=%1\n"
             "Group=%2\n"
             "Environment=%3\n"
             "ExecStart=%4 -service\n"
             "KillSignal=SIGTERM\n"
             "TimeoutStopSec=90\n"
             "Restart=on-failure\n"
             "RestartSec=120\n"
             "UMask=0077\n"
             "NoNewPrivileges=yes\n"
             "ProtectSystem=full\n"
             "PrivateTmp=yes\n"
             "\n"
             "[Install]\n"
             "WantedBy=multi-user.target\n")
      .arg(account.user, account.group, systemdQuoted(QStringLiteral("VANDREL_HOME=") + programFolder, false),
           systemdQuoted(programPath, true));
}

QString installService(const QString& programPath, const QString& programFolder, const ServiceAccount& account,
                       const AutostartPaths& paths, const CommandRunner& run) {
  // Checked before anything is written, so a refused name leaves no unit behind. The names stand
  // unquoted after User= and Group=, where a line break would add a directive.
  for (const QString& name : {account.user, account.group}) {
    if (!isPlainAccountName(name)) return QStringLiteral("the account name \"%1\" is not one systemd reads").arg(name);
  }
  QDir().mkpath(QFileInfo(paths.serviceUnit).path());
  if (!writeFileAtomically(paths.serviceUnit, serviceUnitText(programPath, programFolder, account).toUtf8(),
                           readableByAll)) {
    return QStringLiteral("%1 could not be written").arg(paths.serviceUnit);
  }
  // The reload comes first so that systemd knows the new text when it enables the unit. Enabling
  // only links it into multi-user.target; it does not start the service now. A failing step
  // returns at once and leaves the unit file in place.
  for (const QStringList& step : {QStringList{QStringLiteral("daemon-reload")},
                                  QStringList{QStringLiteral("enable"), QStringLiteral("Vandrel.service")}}) {
    const int code = run(QStringLiteral("systemctl"), step);
    if (code == -1) return QStringLiteral("\"systemctl %1\" could not be run").arg(step.join(u' '));
    if (code != 0) return QStringLiteral("\"systemctl %1\" failed with exit code %2").arg(step.join(u' ')).arg(code);
  }
  return {};
}

bool removeService(const AutostartPaths& paths, const CommandRunner& run) {
  // Disabled while the unit file still exists, because its [Install] section names the links to
  // take away. The exit codes of both systemctl calls are ignored: the result speaks only of the
  // file.
  run(QStringLiteral("systemctl"), {QStringLiteral("disable"), QStringLiteral("Vandrel.service")});
  const bool removed = !QFile::exists(paths.serviceUnit) || QFile::remove(paths.serviceUnit);
  // Makes systemd drop the deleted unit from its loaded configuration.
  run(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")});
  return removed;
}

}  // namespace platform
