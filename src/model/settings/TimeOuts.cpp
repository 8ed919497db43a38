/*
 * Keeps the three time-outs in one table of rows, from which start values, reading and writing are
 * driven; stored numbers pass through toSeconds on the way in.
 */
#include "model/settings/TimeOuts.h"

#include <algorithm>

namespace {

// A stored value as seconds; a negative one as 0.
qint64 storedSeconds(qint64 value) { return timeOutsType::toSeconds(quint64(std::max<qint64>(0, value))); }

}  // namespace

std::span<const TimeOutRow> timeOutRows() {
  using T = timeOutsType;
  using enum SettingRead;
  // Static, so the returned span stays valid after the call.
  static const TimeOutRow rows[] = {
      {.attribute = "connecttimeout", .member = &T::connect, .start = "5", .read = keep, .readAs = storedSeconds},
      {.attribute = "sendtimeout", .member = &T::send, .start = "20", .read = keep, .readAs = storedSeconds},
      {.attribute = "receivetimeout", .member = &T::receive, .start = "20", .read = keep, .readAs = storedSeconds},
  };
  return rows;
}

timeOutsType::timeOutsType(QString prefix) : prefix(std::move(prefix)) { setStartValues(*this, timeOutRows()); }

quint32 timeOutsType::toSeconds(quint64 value) {
  // 20,000 gives 20 and 1,999 gives 1; the cap keeps a huge quotient from wrapping.
  if (value > 1000) return static_cast<quint32>(std::min<quint64>(value / 1000, UINT32_MAX));
  if (value > 500) return 60;
  if (value == 0) return 30;
  return static_cast<quint32>(value);
}

void timeOutsType::readXML(const XmlAttributes& element) { readSettingRows(*this, timeOutRows(), element, prefix); }

void timeOutsType::writeXML(QString& text) const { writeSettingRows(text, *this, timeOutRows(), prefix); }
