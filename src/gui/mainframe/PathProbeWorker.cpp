#include "gui/mainframe/PathProbeWorker.h"

#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace gui {

// What a round's thread shares with the worker; it outlives whichever of
// the two ends last.
struct PathProbeWorker::Round {
  std::mutex lock;
  dialogs::QueuedDelivery* delivery = nullptr;  // under lock; null once dropped
  std::optional<PathProbes::Answers> answers;   // under lock
};

PathProbeWorker::PathProbeWorker(Probe probe) : probe_(std::move(probe)), delivery_([this] { deliver(); }) {}

PathProbeWorker::~PathProbeWorker() { drop(); }

void PathProbeWorker::probe(std::vector<PathProbes::Asked> questions, Answered answered) {
  drop();
  auto round = std::make_shared<Round>();
  round->delivery = &delivery_;
  round_ = round;
  answered_ = std::move(answered);
  std::thread([round, probe = probe_, questions = std::move(questions)] {
    PathProbes::Answers answers;
    for (const PathProbes::Asked& asked : questions) answers[asked] = probe(asked.first, asked.second);
    // Posted under the round's lock: a worker that drops the round takes the
    // same lock first, so it never goes while a post to it runs.
    const std::lock_guard lock(round->lock);
    round->answers = std::move(answers);
    if (round->delivery) round->delivery->post();
  }).detach();
}

void PathProbeWorker::drop() {
  if (!round_) return;
  {
    const std::lock_guard lock(round_->lock);
    round_->delivery = nullptr;
  }
  round_.reset();
  answered_ = nullptr;
}

void PathProbeWorker::deliver() {
  if (!round_) return;
  std::optional<PathProbes::Answers> answers;
  {
    const std::lock_guard lock(round_->lock);
    answers.swap(round_->answers);
  }
  if (!answers) return;
  round_.reset();
  // Taken first: the receiver may start the next round.
  const Answered answered = std::exchange(answered_, nullptr);
  if (answered) answered(std::move(*answers));
}

}  // namespace gui
