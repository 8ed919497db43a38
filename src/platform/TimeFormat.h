// The C library's strftime over a QDateTime's local date and time, for the
// texts operators write with "%Y", "%m", ... (version names, $date variables).
#pragma once

#include <QDateTime>
#include <QString>

#include <cstddef>

namespace platform {

// `pattern` formatted for `localTime`; empty when the result would need
// `limit` characters or more (or is empty).
QString formatLocalTime(const QString& pattern, const QDateTime& localTime, std::size_t limit);

}  // namespace platform
