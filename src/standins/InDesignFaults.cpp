/*
 * Parses the switch file into flags and numbers that the caller acts on; nothing here hangs or
 * crashes by itself. Lines marked "once" are used up by writing the file back without them.
 */
#include "standins/InDesignFaults.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QStringList>

namespace platform::standin {

InDesignOpenFaults takeOpenFaults(const QString& faultsFile) {
  InDesignOpenFaults faults;
  if (faultsFile.isEmpty()) return faults;
  QFile file(faultsFile);
  if (!file.open(QIODevice::ReadOnly)) return faults;
  const QStringList lines = QString::fromUtf8(file.read(64 * 1024)).split(QLatin1Char('\n'));
  file.close();
  QStringList kept;
  bool fired = false;
  for (const QString& line : lines) {
    QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty()) continue;
    // "slow-open 500 once" has three words: the last is taken off, leaving the name and 500. A
    // line that is just "once" counts as a name.
    const bool once = words.size() > 1 && words.last() == QLatin1String("once");
    if (once) words.removeLast();
    const QString name = words.first();
    // A missing or unreadable number becomes 0.
    const int number = words.size() > 1 ? words[1].toInt() : 0;
    if (name == QLatin1String("hang-open")) {
      faults.hang = true;
    } else if (name == QLatin1String("crash-open")) {
      faults.crash = true;
    } else if (name == QLatin1String("server-fault")) {
      faults.serverFault = true;
    } else if (name == QLatin1String("slow-open")) {
      faults.slowMs = qBound(0, number, 600'000);
    } else if (name == QLatin1String("grow")) {
      faults.growMb = qBound(0, number, 4096);
    }
    if (once) {
      fired = true;
    } else {
      kept.append(line);
    }
  }
  // The file is rewritten only if a line was used up.
  if (fired) writeFileAtomically(faultsFile, kept.join(QLatin1Char('\n')).toUtf8());
  return faults;
}

}  // namespace platform::standin
