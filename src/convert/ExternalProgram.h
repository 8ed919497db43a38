// Running console programs for conversions: the wait for a program with the
// worker's stop event and the time limit, the type 2 body (ConvertTypes.h)
// and `runProgram`, the general runner of other bodies.
#pragma once

#include "convert/CRedirect.h"

struct ConvertJob;

// Waits for the started program, cleans up, and throws when it did not end
// by itself: throwW "Vandrel disconnecting" when the worker stops (the stop
// event is set again for the worker's loop), throwW with the time limit's
// text (also in the user log) when the program ran too long. Either way the
// program's process group has been ended and the file is retried.
// `stopText` is the retry text of a stop; `limitMs` what is left of the time
// limit (0: all of it).
void waitForProgram(CRedirect& program, ConvertJob& job, const char* stopText = "Vandrel disconnecting",
                    std::uint32_t limitMs = 0);

// The action's destination folder; throwFail when it has none.
QString destinationFolderPath(const ConvertJob& job);
// Moves a file of the temporary folder into the action's destination folder
// under `name`, with the action's overwrite rule (written aside, renamed); a
// file made by the conversion gets the delivery mode first.
void moveToDestination(const ConvertJob& job, const QString& source, const QString& name);

// Runs `command`; true when `expectedOutput` exists after it ended. With
// `withFile` the program's log is kept in the temporary folder, and when the
// output is missing it is moved beside the would-be output in the action's
// destination folder ("<name>.log"); with `failWhenMissing` the file then
// fails with "Error using external program, see %s for details".
bool runProgram(ConvertJob& job, const CRedirect::Command& command, const QString& expectedOutput, bool withFile,
                bool failWhenMissing);
