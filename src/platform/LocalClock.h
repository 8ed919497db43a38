// The local date and time of now, for the time stamps taken for every file
// (its arrival, finished.log lines, dated names). Qt and the C library's
// tzset look at the time zone file on each local conversion (a stat of
// /etc/localtime per call, thousands a second when many files arrive); here
// the zone's offset is asked at most once per second of wall time. That is
// exact: offsets change only on whole seconds. A changed zone (TZ, a new
// /etc/localtime) is seen within a second.
#pragma once

#include <QDateTime>

namespace platform {

// Now, with the local zone's offset from UTC (Qt::OffsetFromUTC): date() and
// time() are the local wall-clock fields, the instant is exact.
QDateTime currentLocalDateTime();

}  // namespace platform
