// The configuration check's file-system questions, probed on a thread of
// their own so that the window never waits for a hung mount. The thread is
// detached: a probe that never returns (a hung NFS or SMB server) holds only
// that thread and what it shares with it (reference-counted), and the window
// can still close or ask again. The answers reach the GUI thread through a
// QueuedDelivery; a round that was dropped (a new round, the worker gone)
// delivers nothing, and its thread asks nothing more once its call returns.
// A round has a time limit: what is not answered by then is answered "no"
// (a folder on a mount that hangs counts as missing), so a check ends.
//
// A mount that stays hung must not cost a thread per check: a path is
// probed by one call at a time (a later round that finds it still being
// probed answers "no" for it at once, as a late one), and at most
// `maxProbingThreads` probing threads run, abandoned ones included (beyond
// them a round answers "no" for all its questions at once). GUI thread only.
#pragma once

#include "dialogs/workers/QueuedDelivery.h"
#include "model/flow/PathProbes.h"

#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace gui {

class PathProbeWorker {
 public:
  // One question answered on the probing thread.
  using Probe = std::function<bool(PathProbes::Question, const QString& path)>;
  using Answered = std::function<void(PathProbes::Answers)>;

  // Probing threads of one worker that may run at once, those still held by
  // a dropped round's call included.
  static constexpr int maxProbingThreads = 8;
  // How long a round waits for another round's call on the same path before
  // it answers "no" for it: a path that answers ends its call long before,
  // so two rounds that meet on it by chance both get its answer.
  static constexpr std::chrono::milliseconds inFlightGrace{250};

  explicit PathProbeWorker(Probe probe = &PathProbes::probe);
  ~PathProbeWorker();
  PathProbeWorker(const PathProbeWorker&) = delete;
  PathProbeWorker& operator=(const PathProbeWorker&) = delete;

  // Probes `questions` in order; `answered` gets the answers on this
  // thread. A round still running is dropped first.
  void probe(std::vector<PathProbes::Asked> questions, Answered answered);
  // Drops the running round: its thread ends on its own, unheard.
  void drop();
  // The probe of the rounds that start from now (a test holds one).
  void setProbe(Probe probe) { probe_ = std::move(probe); }
  // The time limit of the rounds that start from now.
  void setTimeLimit(std::chrono::milliseconds limit) { limit_.setInterval(limit); }
  // A round runs and has not answered yet.
  bool running() const { return round_ != nullptr; }
  // Probing threads not yet ended, abandoned ones included.
  int probingThreads() const;

 private:
  struct Round;
  class InFlight;
  void deliver();
  // The time limit ran out: the answers so far, "no" for the rest.
  void timedOut();

  Probe probe_;
  std::shared_ptr<InFlight> inFlight_;
  std::shared_ptr<Round> round_;
  Answered answered_;
  std::vector<PathProbes::Asked> asked_;  // the running round's
  QTimer limit_;
  dialogs::QueuedDelivery delivery_;
};

}  // namespace gui
