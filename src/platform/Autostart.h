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

// Runs a program with its argument vector (never a shell); returns its exit code.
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

// The unit text: display name, "-service" start, restart on failure after
// 120 s, at most three restarts within 1000 s.
QString serviceUnitText(const QString& programPath, const QString& programFolder);
// Writes the unit and enables it; removeService disables and deletes it.
bool installService(const QString& programPath, const QString& programFolder, const AutostartPaths& paths,
                    const CommandRunner& run);
bool removeService(const AutostartPaths& paths, const CommandRunner& run);

}  // namespace platform
