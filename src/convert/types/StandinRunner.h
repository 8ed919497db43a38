// The runner the conversion worker gives a stand-in for the program that does
// its work (standins/ProgramRunner.h): the program runs under the
// worker's time limit and stop (a stop or the limit throws, after its process
// group was ended), its output goes to a log in the temporary folder and
// comes back to the stand-in.
#pragma once

#include "standins/ProgramRunner.h"

struct ConvertJob;

// `logPath`: where the program's output is kept (its first line is the command).
platform::standin::ProgramRunner standinRunner(ConvertJob& job, const QString& logPath);
