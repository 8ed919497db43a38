// The command-line forms that install or remove the systemd unit instead of
// serving (the Options sheet's service installation, for a machine without
// the desktop program):
//
//   vandrel -installservice   writes /etc/systemd/system/Vandrel.service for
//                             the program folder of this call and the user
//                             who runs it (behind sudo: the sudo user), and
//                             enables it
//   vandrel -removeservice    disables and deletes the unit
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The message of a failed installation: the unit, the user, why; the hint
// to use sudo only for a caller that is not root already.
QString serviceInstallFailureText(const QString& unit, const QString& user, const QString& reason, bool asRoot);

// The exit code when `arguments` ask for a service command (0 done, 1
// failed, with a message on standard output or error); nothing otherwise.
std::optional<int> runServiceCommand(const QString& programFile, const QStringList& arguments);
