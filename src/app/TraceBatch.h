// A thread that traces many short steps (the intake of one file, its move
// to the target) holds their trace lines and writes them with one write(2)
// just before a step's visible effect, instead of one write per line. A
// line still reaches the file before what it leads to: whatever renames or
// copies a file, writes a user or mail log line, or may wait (a peer, a long
// copy, a pause for writers) writes the held lines first.
#pragma once

#include <string_view>

// Holds this thread's trace lines while it lives (nested batches are one);
// writes them when the outermost one ends.
class TraceBatch {
 public:
  TraceBatch();
  ~TraceBatch();
  TraceBatch(const TraceBatch&) = delete;
  TraceBatch& operator=(const TraceBatch&) = delete;
};

// Inside a batch, for work that may wait or take long: the held lines are
// written now and every line goes out at once while this lives.
class TraceStraight {
 public:
  TraceStraight();
  ~TraceStraight();
  TraceStraight(const TraceStraight&) = delete;
  TraceStraight& operator=(const TraceStraight&) = delete;
};

// Writes this thread's held lines: before a step's visible effect.
void writeHeldTrace();

// The crash handler's, on the crashing thread (async-signal-safe): the whole
// lines this thread holds, which no longer count as held.
std::string_view takeHeldTraceForCrash();
