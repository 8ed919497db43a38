#include "convert/CRedirect.h"

#include "app/Logs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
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
  stopReaders_ = ::eventfd(0, EFD_CLOEXEC);
  running_ = true;
  ended_.reset();
  outputReader_ = std::thread([this] { readPipe(outputPipe_, false); });
  errorReader_ = std::thread([this] { readPipe(errorPipe_, true); });
  watcher_ = std::thread([this] { watch(); });
  OnChildBegin();
  return true;
}

void CRedirect::watch() {
  exitCode_ = child_->waitForEnd();
  running_ = false;
  ended_.set();
  OnChildEnd();
}

void CRedirect::readPipe(int fd, bool errorStream) {
  char buffer[chunkSize];
  const auto deliver = [&](ssize_t count) {
    const QByteArray chunk(buffer, count);
    if (errorStream) {
      OnChildStdErrWrite(chunk);
    } else {
      OnChildStdOutWrite(chunk);
    }
  };
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stopReaders_, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[0].revents != 0) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) return;  // the last writer closed its end
      deliver(count);
      continue;
    }
    if (fds[1].revents == 0) continue;
    // Stopped: take what is in the pipe without waiting for more.
    std::size_t drained = 0;
    while (drained < drainLimit) {
      pollfd pipe{fd, POLLIN, 0};
      if (::poll(&pipe, 1, 0) <= 0 || pipe.revents == 0) return;
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count <= 0) return;
      deliver(count);
      drained += std::size_t(count);
    }
    return;
  }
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
  std::lock_guard guard(logMutex_);
  if (log_.isOpen()) log_.write(chunk);
}

bool CRedirect::waitForChild(std::uint32_t timeoutMs) {
  if (ended_.wait(timeoutMs)) return true;
  cleanUp();
  return false;
}

void CRedirect::cleanUp() {
  if (child_) {
    if (!ended_.wait(0) && child_->endGroup(SIGTERM) && !ended_.wait(terminateGrace)) child_->endGroup(SIGKILL);
    if (watcher_.joinable()) watcher_.join();
    if (stopReaders_ >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(stopReaders_, &one, sizeof one);
    }
    if (outputReader_.joinable()) outputReader_.join();
    if (errorReader_.joinable()) errorReader_.join();
    closeFd(outputPipe_);
    closeFd(errorPipe_);
    closeFd(stopReaders_);
    child_.reset();
  }
  running_ = false;
  {
    std::lock_guard guard(logMutex_);
    if (log_.isOpen()) log_.close();
  }
  ended_.set();
}
