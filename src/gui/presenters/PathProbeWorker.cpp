#include "gui/presenters/PathProbeWorker.h"

#include <QScopeGuard>

#include <condition_variable>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

namespace gui {

// What a round's thread shares with the worker; it outlives whichever of
// the two ends last.
struct PathProbeWorker::Round {
  std::mutex lock;
  dialogs::QueuedDelivery* delivery = nullptr;  // under lock; null once dropped
  PathProbes::Answers answered;                 // under lock: so far
  bool done = false;                            // under lock
};

// The paths being probed and the probing threads of one worker, shared with
// every thread it started: a thread held by a hung call may outlive it.
class PathProbeWorker::InFlight {
 public:
  // A thread may start: counted until threadEnded(); false at the bound.
  bool threadStarts() {
    const std::lock_guard lock(mutex_);
    if (threads_ >= maxProbingThreads) return false;
    ++threads_;
    return true;
  }
  void threadEnded() {
    const std::lock_guard lock(mutex_);
    --threads_;
  }
  int threads() const {
    const std::lock_guard lock(mutex_);
    return threads_;
  }
  // `path` for one call: false when another call still probes it after the grace.
  bool claim(const QString& path) {
    std::unique_lock lock(mutex_);
    if (!freed_.wait_for(lock, inFlightGrace, [&] { return !paths_.contains(path); })) return false;
    paths_.insert(path);
    return true;
  }
  void release(const QString& path) {
    {
      const std::lock_guard lock(mutex_);
      paths_.erase(path);
    }
    freed_.notify_all();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::set<QString> paths_;  // under mutex_: a call probes each
  int threads_ = 0;          // under mutex_
};

PathProbeWorker::PathProbeWorker(Probe probe)
    : probe_(std::move(probe)), inFlight_(std::make_shared<InFlight>()), delivery_([this] { deliver(); }) {
  limit_.setSingleShot(true);
  // An NFS server's hard mount answers a stat only when the server is back:
  // long past what an operator waits for at Start.
  limit_.setInterval(std::chrono::seconds(30));
  limit_.callOnTimeout([this] { timedOut(); });
}

PathProbeWorker::~PathProbeWorker() { drop(); }

int PathProbeWorker::probingThreads() const { return inFlight_->threads(); }

void PathProbeWorker::probe(std::vector<PathProbes::Asked> questions, Answered answered) {
  drop();
  auto round = std::make_shared<Round>();
  round->delivery = &delivery_;
  round_ = round;
  answered_ = std::move(answered);
  asked_ = questions;
  limit_.start();
  if (inFlight_->threadStarts()) {
    try {
      std::thread([round, inFlight = inFlight_, probe = probe_, questions = std::move(questions)] {
        // Ends the thread's count however the thread ends.
        const auto counted = qScopeGuard([&inFlight] { inFlight->threadEnded(); });
        for (const PathProbes::Asked& asked : questions) {
          {
            // A dropped round asks nothing more: a thread freed by a hung
            // call that returns ends here.
            const std::lock_guard lock(round->lock);
            if (!round->delivery) return;
          }
          bool answer = false;
          if (inFlight->claim(asked.second)) {
            const auto claimed = qScopeGuard([&] { inFlight->release(asked.second); });
            answer = probe(asked.first, asked.second);
          }
          const std::lock_guard lock(round->lock);
          round->answered[asked] = answer;
        }
        // Posted under the round's lock: a worker that drops the round takes
        // the same lock first, so it never goes while a post to it runs.
        const std::lock_guard lock(round->lock);
        round->done = true;
        if (round->delivery) round->delivery->post();
      }).detach();
      return;
    } catch (const std::system_error&) {
      inFlight_->threadEnded();
    }
  }
  // No thread: every question counts as not answering, delivered as a
  // round's answers are.
  const std::lock_guard lock(round->lock);
  for (const PathProbes::Asked& asked : asked_) round->answered[asked] = false;
  round->done = true;
  delivery_.post();
}

void PathProbeWorker::timedOut() {
  if (!round_) return;
  PathProbes::Answers answers;
  {
    const std::lock_guard lock(round_->lock);
    answers = round_->answered;
  }
  for (const PathProbes::Asked& asked : asked_) answers.try_emplace(asked, false);
  const Answered answered = std::exchange(answered_, nullptr);
  drop();
  if (answered) answered(std::move(answers));
}

void PathProbeWorker::drop() {
  if (!round_) return;
  {
    const std::lock_guard lock(round_->lock);
    round_->delivery = nullptr;
  }
  round_.reset();
  answered_ = nullptr;
  asked_.clear();
  limit_.stop();
}

void PathProbeWorker::deliver() {
  if (!round_) return;
  PathProbes::Answers answers;
  {
    const std::lock_guard lock(round_->lock);
    if (!round_->done) return;
    answers.swap(round_->answered);
  }
  // Taken first: the receiver may start the next round.
  const Answered answered = std::exchange(answered_, nullptr);
  drop();
  if (answered) answered(std::move(answers));
}

}  // namespace gui
