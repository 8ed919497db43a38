#include "gui/presenters/PathProbeWorker.h"

#include <mutex>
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

PathProbeWorker::PathProbeWorker(Probe probe) : probe_(std::move(probe)), delivery_([this] { deliver(); }) {
  limit_.setSingleShot(true);
  // An NFS server's hard mount answers a stat only when the server is back:
  // long past what an operator waits for at Start.
  limit_.setInterval(std::chrono::seconds(30));
  limit_.callOnTimeout([this] { timedOut(); });
}

PathProbeWorker::~PathProbeWorker() { drop(); }

void PathProbeWorker::probe(std::vector<PathProbes::Asked> questions, Answered answered) {
  drop();
  auto round = std::make_shared<Round>();
  round->delivery = &delivery_;
  round_ = round;
  answered_ = std::move(answered);
  asked_ = questions;
  limit_.start();
  std::thread([round, probe = probe_, questions = std::move(questions)] {
    for (const PathProbes::Asked& asked : questions) {
      const bool answer = probe(asked.first, asked.second);
      const std::lock_guard lock(round->lock);
      round->answered[asked] = answer;
    }
    // Posted under the round's lock: a worker that drops the round takes the
    // same lock first, so it never goes while a post to it runs.
    const std::lock_guard lock(round->lock);
    round->done = true;
    if (round->delivery) round->delivery->post();
  }).detach();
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
