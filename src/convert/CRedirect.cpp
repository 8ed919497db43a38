/*
 * Starts a program with its output and error streams on two pipes and passes what arrives to the
 * OnChild functions and the log file. A reader thread polls the pipes, the process and a stop
 * event until all have ended or the stop comes, then sets ended_. waitForChild waits for that
 * event, and cleanUp ends the program if needed, joins the thread and closes the descriptors.
 */
#include "convert/CRedirect.h"

#include "app/Logs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// A bound on what a reader takes after the stop: a background process that
// escaped the group and keeps writing cannot hold the clean-up.
constexpr std::size_t drainLimit = 4 << 20;

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

QString CRedirect::Command::text() const {
  QStringList words{program};
  words += arguments;
  return words.join(QLatin1Char(' '));
}

CRedirect::~CRedirect() { cleanUp(); }

bool CRedirect::StartChildProcess(const Command& command, const QString& logPath) {
  const QString line = command.text();
  debugLog("CRedirect::StartChildProcess %s %s", line, logPath.isEmpty() ? QStringLiteral("no log file") : logPath);
  if (!logPath.isEmpty()) {
    log_.setFileName(logPath);
    if (!log_.open(QIODevice::WriteOnly | QIODevice::Truncate)) debugLog("could not open logfile %s", logPath);
  }
  OnChildStdOutWrite(line.toUtf8() + '\n');

  int output[2] = {-1, -1};
  int error[2] = {-1, -1};
  if (::pipe2(output, O_CLOEXEC) != 0 || ::pipe2(error, O_CLOEXEC) != 0) {
    // errno is saved before the closing calls, which may change it.
    startError_ = errno;
    for (int& fd : output) closeFd(fd);
    for (int& fd : error) closeFd(fd);
    OnChildStdOutWrite("Unable to start " + line.toUtf8() + '\n');
    return false;
  }
  platform::SpawnRequest request;
  request.program = command.program;
  request.arguments = command.arguments;
  request.workingFolder = command.workingFolder;
  // The parent's write ends must be closed after the spawn, or the reader would never see the end
  // of the pipes.
  request.standardOutput = output[1];
  request.standardError = error[1];
  auto child = std::make_unique<platform::SpawnedProcess>(request);
  // The child holds its own copies of the write ends.
  closeFd(output[1]);
  closeFd(error[1]);
  if (!child->started()) {
    startError_ = child->startError();
    closeFd(output[0]);
    closeFd(error[0]);
    OnChildStdOutWrite("Unable to start " + line.toUtf8() + '\n');
    return false;
  }
  child_ = std::move(child);
  outputPipe_ = output[0];
  errorPipe_ = error[0];
  // This is -1 where the kernel lacks the call; run() then collects the exit code once both pipes
  // have ended.
  processFd_ = int(::syscall(SYS_pidfd_open, child_->pid(), 0));
  stopRun_ = ::eventfd(0, EFD_CLOEXEC);
  running_ = true;
  // The reset has to precede the thread, which might otherwise set the event first and have it
  // wiped.
  ended_.reset();
  runner_ = std::thread([this] { run(); });
  // The reader is already running, so output may be reported before this call.
  OnChildBegin();
  return true;
}

bool CRedirect::readChunk(int fd, bool errorStream) {
  char buffer[chunkSize];
  ssize_t count = 0;
  do {
    count = ::read(fd, buffer, sizeof buffer);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) return false;
  const QByteArray chunk(buffer, count);
  if (errorStream) {
    OnChildStdErrWrite(chunk);
  } else {
    OnChildStdOutWrite(chunk);
  }
  return true;
}

// Takes what is in the pipe without waiting for more.
void CRedirect::drain(int fd, bool errorStream) {
  // Each read counts as a full chunk however little it brings, so the limit bounds the number of
  // reads too.
  for (std::size_t drained = 0; fd >= 0 && drained < drainLimit; drained += chunkSize) {
    pollfd pipe{fd, POLLIN, 0};
    if (::poll(&pipe, 1, 0) <= 0 || pipe.revents == 0 || !readChunk(fd, errorStream)) return;
  }
}

void CRedirect::run() {
  // Setting these copies to -1 makes poll skip them, while the members keep the descriptors for
  // cleanUp to close.
  int output = outputPipe_;
  int error = errorPipe_;
  int process = processFd_;
  bool stopped = false;
  while ((output >= 0 || error >= 0 || process >= 0) && !stopped) {
    pollfd fds[4] = {{output, POLLIN, 0}, {error, POLLIN, 0}, {process, POLLIN, 0}, {stopRun_, POLLIN, 0}};
    if (::poll(fds, 4, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    // A hang-up also sets revents, and the read that follows returns 0, which retires the pipe.
    if (fds[0].revents != 0 && !readChunk(output, false)) output = -1;
    if (fds[1].revents != 0 && !readChunk(error, true)) error = -1;
    if (fds[2].revents != 0) {
      // The group goes with the program, so the pipes reach their end soon.
      exitCode_ = child_->waitForEnd();
      running_ = false;
      process = -1;
    }
    stopped = fds[3].revents != 0;
  }
  drain(output, false);
  drain(error, true);
  if (process >= 0 || processFd_ < 0) exitCode_ = child_->waitForEnd();
  running_ = false;
  // A waiter may go on before OnChildEnd has run; only the join in cleanUp waits for that.
  ended_.set();
  OnChildEnd();
}

void CRedirect::OnChildStdOutWrite(const QByteArray& chunk) {
  debugLog("CRedirect::OnChildStdOutWrite %hs", chunk);
  appendToLog(chunk);
}

void CRedirect::OnChildStdErrWrite(const QByteArray& chunk) {
  debugLog("CRedirect::OnChildStdErrWrite %hs", chunk);
  appendToLog(chunk);
}

void CRedirect::appendToLog(const QByteArray& chunk) {
  if (log_.isOpen()) log_.write(chunk);
}

bool CRedirect::waitForChild(std::uint32_t timeoutMs) {
  if (ended_.wait(timeoutMs)) return true;
  cleanUp();
  return false;
}

// Must not run on the reader thread, which it joins.
void CRedirect::cleanUp() {
  if (child_) {
    // SIGKILL follows only when SIGTERM was delivered and the grace time ran out.
    if (!ended_.wait(0) && child_->endGroup(SIGTERM) && !ended_.wait(terminateGrace)) child_->endGroup(SIGKILL);
    // A program that escaped its group may hold the pipes: stop reading.
    if (!ended_.wait(terminateGrace)) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(stopRun_, &one, sizeof one);
    }
    // The join comes before the closing, since the thread still polls these descriptors.
    if (runner_.joinable()) runner_.join();
    closeFd(outputPipe_);
    closeFd(errorPipe_);
    closeFd(processFd_);
    closeFd(stopRun_);
    child_.reset();
  }
  running_ = false;
  if (log_.isOpen()) log_.close();
  ended_.set();
}
