// Small workers and helpers for the engine tests.
#pragma once

#include "app/Logs.h"
#include "engine/CVandrelThread.h"
#include "platform/Event.h"
#include "support/TestSupport.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace enginetest {

using testsupport::eventually;

// Thread-safe list of what happened, in order.
class Recorder {
 public:
  void add(const QString& what) {
    std::lock_guard guard(mutex_);
    items_ << what;
  }
  QStringList items() const {
    std::lock_guard guard(mutex_);
    return items_;
  }

 private:
  mutable std::mutex mutex_;
  QStringList items_;
};

// A well-behaved simple worker: waits for work or stop, counts the wakes.
class LoopWorker : public CVandrelThread {
 public:
  LoopWorker(QString name, std::uint32_t stopTimeout = 2000, Recorder* starts = nullptr)
      : CVandrelThread(std::move(name), stopTimeout), starts_(starts) {}

  void start() override {
    if (starts_ != nullptr && !isRunning()) starts_->add(name());
    CVandrelThread::start();
  }

  std::atomic<int> runs{0};
  std::atomic<int> wakes{0};

 protected:
  void go() override {
    ++runs;
    while (waitStopOrWork() != 0) ++wakes;
  }

 private:
  Recorder* starts_;
};

// Ignores its stop event until the test releases it.
class HungWorker : public CVandrelThread {
 public:
  explicit HungWorker(QString name, std::uint32_t stopTimeout)
      : CVandrelThread(std::move(name), stopTimeout), release(std::make_shared<platform::Event>(true, false)) {}

  std::shared_ptr<platform::Event> release;
  platform::Event started{true, false};
  std::atomic<int> runs{0};

 protected:
  void go() override {
    ++runs;
    started.set();
    release->wait();
  }
};

// The trace and user log as lines (the logs are written line by line in tests).
inline QStringList traceLines() { return testsupport::readLines(Logs::instance().tracePath()); }
inline QStringList userLogLines() { return testsupport::readLines(Logs::instance().userLogPath()); }

inline int countContaining(const QStringList& lines, const QString& text) {
  int count = 0;
  for (const QString& line : lines) count += line.contains(text) ? 1 : 0;
  return count;
}

// A program folder whose logs are closed after every line, so tests can read them.
class LoggedTest {
 public:
  LoggedTest() { Logs::instance().setSlowLogging(true); }
  ~LoggedTest() { Logs::instance().setSlowLogging(false); }
  testsupport::ProgramFolder folder;
};

}  // namespace enginetest
