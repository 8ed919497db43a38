// How a stand-in has the Debian program that does its real work run: the
// caller's runner starts it with an argument vector (never a shell), applies
// its own time limit and stop (it throws on them, ending the program's
// process group by its id), and gives back the exit code and what the
// program printed.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace platform::standin {

struct ProgramResult {
  int exitCode = -1;  // 128 + the signal when a signal ended it
  QString output;     // standard output and error, in order
};

using ProgramRunner = std::function<ProgramResult(const QString& program, const QStringList& arguments)>;

}  // namespace platform::standin
