// A dialog's wait on outside work (a scan, a clean-up, a connection test)
// runs here on a thread of its own, so the window keeps answering. The work
// reports its progress (a text, or a step of the dialog's own kind) and
// ends with a report; both reach the dialog on the thread that made the
// worker, through a QueuedDelivery: the progress coalesced to its latest
// step, or every step in order for a dialog that lists them. Stopping (Cancel, closing the
// dialog, destroying the worker) asks the work to stop through its stop
// token and flag and waits for it to end; what it reported after is dropped.
#pragma once

#include "dialogs/workers/QueuedDelivery.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

namespace dialogs {

// What the work sees on its thread.
template <typename Progress>
class BasicDialogWork {
 public:
  BasicDialogWork(std::stop_token stop, const std::atomic<bool>& stopFlag, std::function<void(const Progress&)> progress)
      : stop_(std::move(stop)), stopFlag_(stopFlag), progress_(std::move(progress)) {}

  bool stopRequested() const { return stop_.stop_requested(); }
  const std::stop_token& stopToken() const { return stop_; }
  // The same request as a flag, for the scans that watch one.
  const std::atomic<bool>& stopFlag() const { return stopFlag_; }
  void progress(const Progress& step) const { progress_(step); }

 private:
  std::stop_token stop_;
  const std::atomic<bool>& stopFlag_;
  std::function<void(const Progress&)> progress_;
};

using DialogWork = BasicDialogWork<QString>;

template <typename Report, typename Progress = QString>
class DialogWorker {
 public:
  struct Receivers {
    std::function<void(const Progress&)> progress;  // may be empty
    std::function<void(Report)> finished;
    // Every progress step reaches `progress`, not only the latest.
    bool everyText = false;
  };
  // The work runs on the worker's thread and catches its own errors: its
  // report says how it ended.
  using Work = std::function<Report(const BasicDialogWork<Progress>&)>;

  explicit DialogWorker(Receivers receivers)
      : receivers_(std::move(receivers)), delivery_([this] { deliver(); }) {}
  DialogWorker(const DialogWorker&) = delete;
  DialogWorker& operator=(const DialogWorker&) = delete;

  // Starts `work`; a work still running is stopped first.
  void start(Work work) {
    stop();
    stopFlag_ = false;
    running_ = true;
    thread_ = std::jthread([this, work = std::move(work)](std::stop_token stop) {
      const std::stop_callback raiseFlag(stop, [this] { stopFlag_ = true; });
      const BasicDialogWork<Progress> context(stop, stopFlag_, [this](const Progress& step) {
        {
          std::lock_guard lock(lock_);
          if (!receivers_.everyText) progress_.clear();
          progress_ << step;
        }
        delivery_.post();
      });
      Report report = work(context);
      {
        std::lock_guard lock(lock_);
        report_ = std::move(report);
      }
      delivery_.post();
    });
  }

  // Asks the work to stop and waits for it; nothing it reported is delivered.
  void stop() {
    if (thread_.joinable()) {
      thread_.request_stop();
      thread_.join();
    }
    running_ = false;
    std::lock_guard lock(lock_);
    progress_.clear();
    report_.reset();
  }

  // Waits for the work to end and delivers its reports on this thread, for
  // callers without the event loop (tests).
  void wait() {
    if (thread_.joinable()) thread_.join();
    deliver();
  }

  // From the start until the report was delivered or the work stopped.
  bool running() const { return running_; }

 private:
  void deliver() {
    QList<Progress> progress;
    std::optional<Report> report;
    {
      std::lock_guard lock(lock_);
      progress.swap(progress_);
      report.swap(report_);
    }
    if (receivers_.progress) {
      for (const Progress& step : progress) receivers_.progress(step);
    }
    if (!report || !running_) return;
    running_ = false;
    if (receivers_.finished) receivers_.finished(std::move(*report));
  }

  Receivers receivers_;
  bool running_ = false;  // the dialog's thread only
  std::mutex lock_;
  QList<Progress> progress_;      // under lock_
  std::optional<Report> report_;  // under lock_
  std::atomic<bool> stopFlag_ = false;
  QueuedDelivery delivery_;
  std::jthread thread_;  // after the delivery it posts to: stopped and joined first
};

}  // namespace dialogs
