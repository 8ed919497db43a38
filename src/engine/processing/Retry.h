// The retry path of a file whose action failed: switch to an alternative
// action of its template, or wait in the retry queue (state 10) for
// "retrytime"; a file that failed at least "minretries" times over more than
// "failtime" minutes fails for good (it loses its template, and the action
// worker moves it to its fail folder).
//
// Time: the first failure and the time since it are measured on the
// program's monotonic clock (platform::tickCount) anchored to the wall clock
// once per process, so a change of the system time neither fails files early
// nor keeps them forever, and tests drive it with a ManualClock.
#pragma once

#include <QDateTime>

#include <cstdint>

class File;

// Under the active-files lock (it changes the file's state).
void switchToRetry(File& file);

// The retry path's "now" in UTC (see above).
QDateTime retryClockNow();
// Whole minutes from the file's first failure to retryClockNow().
std::int64_t minutesSinceFirstFailure(const File& file);
// Sets the current action (-1: the next one); the upload name and the retry
// fields of the previous action are cleared.
void setActionIndex(File& file, int index);
