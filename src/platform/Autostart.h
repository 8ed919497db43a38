// Starting Vandrel by itself. Mode 1 (start at log-on) is an XDG autostart
// entry; mode 2 (run as a service) is a systemd unit named "Vandrel" running
// the program with -service. systemctl is reached through one small runner so
// tests can check the unit without a running systemd.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform {

enum class AutostartMode : int { none = 0, atLogon = 1, service = 2 };

// Runs a program with its argument vector (never a shell); returns its exit
// code, -1 when it could not be started, crashed or took more than a minute.
using CommandRunner = std::function<int(const QString& program, const QStringList& arguments)>;
CommandRunner systemCommandRunner();

struct AutostartPaths {
  QString autostartEntry;  // ~/.config/autostart/vandrel.desktop
  QString serviceUnit;     // /etc/systemd/system/Vandrel.service
  static AutostartPaths standard();
};

// Writes (mode 1) or removes (mode 0) the log-on entry; mode 2 leaves it alone.
// False when the entry could not be written.
bool setAutostartEntry(AutostartMode mode, const QString& programPath, const AutostartPaths& paths);

// The account the service runs under (never root by default: the one that installs it).
struct ServiceAccount {
  QString user;
  QString group;
  QString home;
  // The user who asked for the installation: the one behind sudo when
  // there is one, else the current one; the group is that user's own.
  static ServiceAccount installingUser();
};

// The unit text: display name, "-service" start under `account`, restart on
// failure after 120 s, at most three restarts within 1000 s; owner-only
// files, no new privileges, the system read-only, a private /tmp. Paths are
// quoted and escaped as systemd reads them.
QString serviceUnitText(const QString& programPath, const QString& programFolder, const ServiceAccount& account);
// Writes the unit and enables it. Returns why it could not, empty when it
// did: an account name systemd would misread, the unit not written, or the
// systemctl step that failed with its exit code. removeService disables and
// deletes the unit.
QString installService(const QString& programPath, const QString& programFolder, const ServiceAccount& account,
                    const AutostartPaths& paths, const CommandRunner& run);
bool removeService(const AutostartPaths& paths, const CommandRunner& run);

}  // namespace platform
