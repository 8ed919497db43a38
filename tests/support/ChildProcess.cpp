/*
 * Starts a program with its standard streams redirected, then follows it by polling. The
 * constructor leaves the process id and the write end of the input pipe; after that, reap is the
 * one place that waits for the process and records how it ended. The waiting methods and the
 * destructor go through it. Captured output is read again from its file on each call, and a byte
 * offset remembers which lines were already taken.
 */
#include "support/ChildProcess.h"

#include "support/TestSupport.h"

#include "platform/Spawn.h"

#include <QFile>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace testsupport {

ChildProcess::ChildProcess(const QString& program, const QStringList& arguments, ChildOptions options) {
  // Standard input is a pipe this object holds open: peers end when it closes
  // (tests/peers/peer_lifetime.py), also when the test dies.
  int input[2];
  // Close-on-exec keeps the write end out of the child; a child holding it would never see its own
  // input end. The copy made on descriptor 0 does not inherit the flag.
  if (::pipe2(input, O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe for " + program.toStdString());
  platform::SpawnFileActions actions;
  posix_spawn_file_actions_adddup2(actions.get(), input[0], 0);
  const QByteArray outputPath = QFile::encodeName(
      options.standardOutputFile.isEmpty() ? outputFolder_.filePath(QStringLiteral("out")) : options.standardOutputFile);
  const QByteArray errorPath = QFile::encodeName(outputFolder_.filePath(QStringLiteral("err")));
  if (!options.forwardOutput) {
    posix_spawn_file_actions_addopen(actions.get(), 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(actions.get(), 2, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (!options.standardOutputFile.isEmpty()) {
    posix_spawn_file_actions_addopen(actions.get(), 1, outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  const QByteArray folder = QFile::encodeName(options.workingDirectory);
  // File actions run in the order they were added, so a relative output path is opened from the
  // test's folder before this change of folder.
  if (!folder.isEmpty()) posix_spawn_file_actions_addchdir_np(actions.get(), folder.constData());

  // setpriv sets the parent-death signal and then executes the program itself.
  platform::SpawnStrings argv;
  argv.add("setpriv");
  argv.add("--pdeathsig");
  argv.add("KILL");
  // Ends setpriv's own options, so nothing after it is taken for one.
  argv.add("--");
  argv.add(QFile::encodeName(program));
  for (const QString& argument : arguments) argv.add(argument.toUtf8());
  platform::SpawnStrings environment = platform::environmentWith(options.environment);
  const int failed = posix_spawnp(&pid_, "setpriv", actions.get(), nullptr, argv.vector(), environment.vector());
  ::close(input[0]);
  input_ = input[1];
  // posix_spawnp returns the error number itself. The destructor does not run when a constructor
  // throws, so the pipe is closed here.
  if (failed != 0) {
    ::close(input_);
    pid_ = -1;
    throw std::runtime_error("cannot start " + program.toStdString() + ": " + std::strerror(failed));
  }
}

ChildProcess::~ChildProcess() {
  // Closing the input comes first; the kill and the blocking wait then make sure no zombie stays
  // behind.
  if (input_ >= 0) ::close(input_);
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    reap(true);
  }
}

bool ChildProcess::reap(bool block) {
  // A process can be waited for only once, so later calls answer from the recorded result.
  if (ended_) return true;
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  // With WNOHANG a 0 means the child still runs.
  if (done != pid_) return false;
  ended_ = true;
  if (WIFEXITED(status)) exitCode_ = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
  return true;
}

bool ChildProcess::running() { return !reap(false); }

void ChildProcess::signal(int number) {
  // Once reaped, the process id may belong to another process.
  if (!ended_) ::kill(pid_, number);
}

void ChildProcess::kill() { signal(SIGKILL); }

int ChildProcess::waitForExit(int timeoutMs) {
  // A timeout leaves the child running; the caller may wait again or kill it.
  if (!eventually([this] { return reap(false); }, timeoutMs, 5)) return -1;
  return exitCode_;
}

QByteArray ChildProcess::output() const { return readFile(outputFolder_.filePath(QStringLiteral("out"))); }

QByteArray ChildProcess::errors() const { return readFile(outputFolder_.filePath(QStringLiteral("err"))); }

std::optional<QByteArray> ChildProcess::takeLine(int timeoutMs) {
  std::optional<QByteArray> line;
  const auto complete = [&] {
    const QByteArray text = output();
    const qsizetype end = text.indexOf('\n', taken_);
    // For "ready 1\r\nab" the line end is at 8: the line becomes "ready 1\r", the offset 9, and
    // "ab" stays until its own line end arrives. The carriage return is cut off after the wait.
    if (end >= 0) {
      line = text.mid(taken_, end - taken_);
      taken_ = end + 1;
      return true;
    }
    return !running();
  };
  eventually(complete, timeoutMs, 5);
  if (line && line->endsWith('\r')) line->chop(1);
  return line;
}

QByteArray ChildProcess::untakenOutput() const { return output().mid(taken_); }

ProgramRun runProgram(const QString& program, const QStringList& arguments, const ChildOptions& options,
                      int timeoutMs) {
  ProgramRun run;
  try {
    ChildProcess child(program, arguments, options);
    run.exitCode = child.waitForExit(timeoutMs);
    run.output = child.output();
    run.errors = child.errors();
  } catch (const std::runtime_error& error) {
    // A failed start becomes the error text, with the exit code left at -1.
    run.errors = error.what();
  }
  return run;
}

}  // namespace testsupport
