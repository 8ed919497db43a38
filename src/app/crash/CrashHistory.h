// The crash counter of profile section "Crash": "restartNumber" (crashes in a
// row, at most 3; a clean exit writes 0) and the times of the last crashes
// "crash0".."crash2" ("yyyy:MM:dd:HH:mm", oldest first). The program stops
// restarting itself at the fourth crash within 10 minutes.
#pragma once

#include <QDateTime>
#include <QString>

namespace platform {
class IniProfile;
}

namespace CrashHistory {

inline constexpr int maxRestarts = 3;
inline constexpr int windowMinutes = 10;

QString timeText(const QDateTime& time);

// Counts the crash at `now`; false when it is the fourth within the window
// and the program must not go on.
bool countCrash(platform::IniProfile& profile, const QDateTime& now);

// Written by every clean exit.
void resetAfterCleanExit(platform::IniProfile& profile);

}  // namespace CrashHistory
