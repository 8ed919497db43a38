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

// At a hand-over to another thread (a file joining the files in work): the
// held lines are passed on to whichever thread writes trace lines next,
// which writes them before its own in the same write(2). The other thread's
// lines about what was handed over thus follow them, and this thread's next
// step is not held up by a write of its own.
void handOverHeldTrace();

// Whether this thread holds its trace lines now (inside a batch, not
// straight, not under slow logging).
bool traceHeld();

// A log of its own that holds the lines of what a thread has done while that
// thread's batch holds (finished.log in a burst of moves): such lines follow
// what they report, so they may wait; they are written by writeHeld when the
// outermost batch ends or a TraceStraight begins. A log that holds lines
// outlives the threads that write to it.
class HeldLog {
 public:
  virtual void writeHeld() = 0;

 protected:
  ~HeldLog() = default;
};
// Registers `log` (once) to be written when this thread's held lines end.
void writeWhenHeldLinesEnd(HeldLog& log);

// The crash handler's, on the crashing thread (async-signal-safe): the whole
// lines this thread holds, which no longer count as held.
std::string_view takeHeldTraceForCrash();
// The same for the lines handed over and not yet written (any thread's).
std::string_view takeHandedTraceForCrash();
