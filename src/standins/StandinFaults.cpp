/*
 * Looks for an exact, case-sensitive name in a comma-separated environment variable; blanks around
 * a name are not trimmed.
 */
#include "standins/StandinFaults.h"

#include <QStringList>

#include <cstdlib>

namespace platform::standin {

bool faultSwitchOn(const char* name) {
  const char* list = std::getenv("VANDREL_STANDIN_FAULTS");
  if (!list) return false;
  return QString::fromUtf8(list).split(QLatin1Char(','), Qt::SkipEmptyParts).contains(QLatin1String(name));
}

}  // namespace platform::standin
