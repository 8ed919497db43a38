// Jobs that must not overlap (the operator's copies, a flow's pictures) run
// one after another on one DialogWorker; each job's report reaches its own
// receiver on the thread that made the worker, in the order they were given.
// Destroying it stops the job in progress and drops those still waiting.
#pragma once

#include "dialogs/workers/DialogWorker.h"

#include <deque>
#include <functional>
#include <utility>

namespace dialogs {

template <typename Report>
class SerialWorker {
 public:
  using Job = std::function<Report(const DialogWork&)>;
  using Finished = std::function<void(const Report&)>;

  SerialWorker() : worker_({{}, [this](Report report) { done(std::move(report)); }}) {}
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void run(Job job, Finished finished) {
    waiting_.push_back({std::move(job), std::move(finished)});
    if (!worker_.running()) startNext();
  }
  // A job is running or waiting.
  bool busy() const { return worker_.running() || !waiting_.empty(); }

 private:
  struct Pending {
    Job job;
    Finished finished;
  };

  void startNext() {
    if (waiting_.empty()) return;
    Pending next = std::move(waiting_.front());
    waiting_.pop_front();
    current_ = std::move(next.finished);
    worker_.start(std::move(next.job));
  }
  void done(Report report) {
    // Taken first: the receiver may give the next job itself.
    const Finished finished = std::move(current_);
    current_ = nullptr;
    if (finished) finished(report);
    if (!worker_.running()) startNext();
  }

  std::deque<Pending> waiting_;
  Finished current_;
  DialogWorker<Report> worker_;  // last: stopped before the rest goes
};

}  // namespace dialogs
