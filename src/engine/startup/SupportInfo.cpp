#include "engine/startup/SupportInfo.h"

#include "pdf/QpdfVersion.h"

#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

namespace {

constexpr int versionTimeoutMs = 3000;

// The version a program prints for its version option (the first word of
// its first line that starts with a digit); empty when it is missing, fails
// or takes too long.
QString programVersion(const QString& name, const QStringList& arguments) {
  const QString path = QStandardPaths::findExecutable(name);
  if (path.isEmpty()) return {};
  QProcess process;
  process.setProcessChannelMode(QProcess::MergedChannels);
  process.start(path, arguments, QIODevice::ReadOnly);
  if (!process.waitForFinished(versionTimeoutMs)) {
    process.kill();
    process.waitForFinished(versionTimeoutMs);
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) return {};
  const QString line = QString::fromLocal8Bit(process.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0);
  for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
    if (word.front().isDigit()) return word;
  }
  return line.trimmed();
}

QString versionLine(const QString& component, const QString& version) {
  return QStringLiteral("%1 version : %2").arg(component, version.isEmpty() ? QStringLiteral("not found") : version);
}

}  // namespace

QStringList componentVersions() {
  return {versionLine(QStringLiteral("Qt"), QString::fromLatin1(qVersion())),
          versionLine(QStringLiteral("qpdf"), pdf::qpdfVersion()),
          versionLine(QStringLiteral("Ghostscript"), programVersion(QStringLiteral("gs"), {QStringLiteral("--version")})),
          versionLine(QStringLiteral("ImageMagick"), programVersion(QStringLiteral("convert"), {QStringLiteral("-version")})),
          versionLine(QStringLiteral("Graphviz"), programVersion(QStringLiteral("dot"), {QStringLiteral("-V")}))};
}

QString supportInfoText(const SupportFacts& facts, const QStringList& components) {
  QString text = QStringLiteral("Vandrel support info\n");
  text += QStringLiteral("Build Time: %1\n").arg(facts.buildText);
  text += QStringLiteral("Actions have processed: %1\n").arg(facts.processed);
  text += QStringLiteral("Files read: %1\n").arg(facts.read);
  for (const QString& line : components) text += line + QLatin1Char('\n');
  text += QStringLiteral("Platforminfo :  %1, kernel %2 (%3)\n")
              .arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion(), QSysInfo::currentCpuArchitecture());
  const bool magick = !QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty();
  const bool ghostscript = !QStandardPaths::findExecutable(QStringLiteral("gs")).isEmpty();
  text += magick ? QStringLiteral("Imagemagick found\n") : QStringLiteral("Imagemagick not found\n");
  text += ghostscript ? QStringLiteral("Ghostscript found\n") : QStringLiteral("Ghostscript not found\n");
  text += QStringLiteral("Vandrel path : %1\n").arg(facts.programFolder);
  return text;
}
