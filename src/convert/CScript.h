// The script host of the Execute Script convert type: one engine per run,
// made, used for one script and closed. JScript and JavaScript run on
// Duktape; VBScript has no engine here and answers with the engine
// initialisation error.
//
// The script gets the file's values as global variables named as the file
// variables ("$tempfile", "$filename", ...): they are data, never spliced into
// the source. It runs under a time limit and a memory limit; past either it
// is interrupted and the run fails. Memory is not given back to a script
// that reached its limit: the engine would collect and retry its
// allocations over and over inside one native call (Array.prototype.join on
// a heap filled with strings ran thirty times past a one-second limit), so
// every later allocation is refused at once and the script ends at its next
// instruction.
//
// One thread uses an object.
#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

struct duk_hthread;

class CScript {
 public:
  // A script may hold at most this much memory.
  static constexpr std::size_t memoryLimit = 256u << 20;

  struct Variable {
    QString name;
    QString value;
    bool number = false;  // given to the script as a number
  };

  // `engineKind`: 0 VBScript, 1 JScript, anything else JavaScript.
  CScript(int engineKind, QString text, std::uint32_t timeLimitMs);
  ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  static QString progId(int engineKind);
  // Throws (throwFail) "Error initializing scriptengine for %s (error %lu %x)".
  void startEngine();
  // True when the script ran without an error; otherwise errorText() says why.
  bool runScript(const std::vector<Variable>& variables);
  const QString& errorText() const { return errorText_; }
  bool timedOut() const { return timedOut_; }
  bool outOfMemory() const { return outOfMemory_; }

  // Called by the engine between instructions: true ends the script.
  bool mustEnd();
  // Memory accounting of the engine's allocator.
  void* allocate(std::size_t size);
  void* reallocate(void* block, std::size_t size);
  void release(void* block);

 private:
  QString sourceLine(long line) const;
  // False (and the script ends) when `more` bytes would pass the limit.
  bool mayGrowBy(std::size_t more);

  const int engineKind_;
  const QString text_;
  const std::uint32_t timeLimitMs_;
  duk_hthread* engine_ = nullptr;
  std::uint64_t deadline_ = 0;
  bool timedOut_ = false;
  bool outOfMemory_ = false;
  std::size_t allocated_ = 0;
  QString errorText_;
};
