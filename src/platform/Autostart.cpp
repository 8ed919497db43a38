#include "platform/Autostart.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace platform {
namespace {

// Quotes an argument for a systemd or desktop-entry command line.
QString quoted(const QString& text) {
  QString escaped = text;
  escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
  return QLatin1Char('"') + escaped + QLatin1Char('"');
}

constexpr QFileDevice::Permissions readableByAll =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;

}  // namespace

CommandRunner systemCommandRunner() {
  return [](const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000)) return -1;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  };
}

AutostartPaths AutostartPaths::standard() {
  QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
  if (config.isEmpty()) config = QDir::homePath() + QStringLiteral("/.config");
  return {config + QStringLiteral("/autostart/vandrel.desktop"), QStringLiteral("/etc/systemd/system/Vandrel.service")};
}

bool setAutostartEntry(AutostartMode mode, const QString& programPath, const AutostartPaths& paths) {
  switch (mode) {
    case AutostartMode::none:
      return !QFile::exists(paths.autostartEntry) || QFile::remove(paths.autostartEntry);
    case AutostartMode::atLogon: {
      QDir().mkpath(QFileInfo(paths.autostartEntry).path());
      const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Vandrel for REZ\nExec=") +
                            quoted(programPath) + QStringLiteral(" -regstart\nX-GNOME-Autostart-enabled=true\n");
      return writeFileAtomically(paths.autostartEntry, entry.toUtf8(), readableByAll);
    }
    case AutostartMode::service:
      return true;
  }
  return false;
}

QString serviceUnitText(const QString& programPath, const QString& programFolder) {
  return QStringLiteral(
             "[Unit]\n"
             "Description=Vandrel for REZ\n"
             "After=network-online.target\n"
             "StartLimitIntervalSec=1000\n"
             "StartLimitBurst=3\n"
             "\n"
             "[Service]\n"
             "Type=simple\n"
             "Environment=%1\n"
             "ExecStart=%2 -service\n"
             "KillSignal=SIGTERM\n"
             "TimeoutStopSec=90\n"
             "Restart=on-failure\n"
             "RestartSec=120\n"
             "\n"
             "[Install]\n"
             "WantedBy=multi-user.target\n")
      .arg(quoted(QStringLiteral("VANDREL_HOME=") + programFolder), quoted(programPath));
}

bool installService(const QString& programPath, const QString& programFolder, const AutostartPaths& paths,
                    const CommandRunner& run) {
  QDir().mkpath(QFileInfo(paths.serviceUnit).path());
  if (!writeFileAtomically(paths.serviceUnit, serviceUnitText(programPath, programFolder).toUtf8(), readableByAll)) {
    return false;
  }
  return run(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")}) == 0 &&
         run(QStringLiteral("systemctl"), {QStringLiteral("enable"), QStringLiteral("Vandrel.service")}) == 0;
}

bool removeService(const AutostartPaths& paths, const CommandRunner& run) {
  run(QStringLiteral("systemctl"), {QStringLiteral("disable"), QStringLiteral("Vandrel.service")});
  const bool removed = !QFile::exists(paths.serviceUnit) || QFile::remove(paths.serviceUnit);
  run(QStringLiteral("systemctl"), {QStringLiteral("daemon-reload")});
  return removed;
}

}  // namespace platform
