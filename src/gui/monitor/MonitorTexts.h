// The texts of the monitor's rows: a file's state name (column "Status") and
// status text (column "Misc"), the progress of a socket-link transfer, the
// byte sizes of the folder information and the row times. Toolkit-free.
#pragma once

#include "model/files/FileStatus.h"

#include <QString>

#include <cstdint>

class FlowModel;
struct WaitFile;

namespace gui {

// The 21 state names and "Fail". Rows compare the names by address: a
// changed address is a changed state.
const QString* monitorStateName(int state);
const QString* failStateName();

struct ActiveStatus {
  const QString* stateName = nullptr;  // null: no name (no current action)
  QString text;
};

// The state name and status text of a file in work, from its published
// record and progress (no lock). `nowTick` is the tick from which timed
// waits count their seconds (platform::tickCount() when shown); `kbPerSecond` the file's transfer rate; `storedText` the text the
// row shows now (the upload queue keeps it).
ActiveStatus getActiveStatusText(const FileStatus& file, std::uint64_t bytesDone, std::uint64_t nowTick,
                                 double kbPerSecond, const QString& storedText);
ActiveStatus getActiveStatusText(const PublishedFile& file, std::uint64_t nowTick, double kbPerSecond,
                                 const QString& storedText);

// "%.0f%% processed of %llu bytes (%.0f kb/s)".
QString uploadProgressText(std::uint64_t transferred, std::uint64_t total, std::uint64_t elapsedMs);

// The Waiting view's status codes of a listed wait file (under the wait
// list's lock): the names of the statuses its template's actions wait for,
// ", " apart, each with " (move)" when that action moves the file; an error
// text when no template of its folder matches its name.
QString waitCodesText(const WaitFile& file, FlowModel& model);

// Below 1,000 "bytes", then "kb", "mb" and "gb" in whole thousands.
QString formatByteSize(std::uint64_t size);

// A file's time as the Time column shows it: "%4d %02d/%02d %02d:%02d:%02d ".
QString monitorTimeText(const SystemTime& time);
// A wait file's time (seconds since 1970, local): "%y %m/%d %H:%M:%S".
QString waitTimeText(std::int64_t seconds);

}  // namespace gui
