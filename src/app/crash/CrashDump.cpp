/*
 * Writes a text report of a crashed process to an open descriptor. The small dump has the header,
 * registers, backtrace and memory map; the full one adds the threads and the process status. Fixed
 * buffers on the stack and direct system calls are used here, since the heap may be damaged or
 * locked when a signal interrupts the program. Text passes through the buffering FdWriter, which
 * must be flushed before anything else writes to the same descriptor and before its result is
 * asked for.
 */
#include "app/crash/CrashDump.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/crash/SignalSafeText.h"

namespace crash_detail {

namespace {

constexpr int maxFrames = 128;

// Reads a file line by line through a fixed buffer; over-long lines are cut.
class LineReader {
 public:
  // A failed open is not reported: fill then finds a negative descriptor, and next returns null as
  // for an empty file. This also covers a thread that ends while its files are being visited.
  explicit LineReader(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~LineReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool isOpen() const { return fd_ >= 0; }

  // The next line without its end, or null at the end of the file.
  const char* next() {
    std::size_t length = 0;
    // Tells an empty line, which is returned as "", from the end of the file, which gives null. A
    // last line without a line feed is still returned.
    bool any = false;
    for (;;) {
      if (position_ == filled_ && !fill()) break;
      any = true;
      const char c = buffer_[position_++];
      if (c == '\n') break;
      // Keeps at most 1023 characters, leaving room for the terminator. The rest of the line is
      // still consumed, so the next call starts at a real line start.
      if (length + 1 < sizeof line_) line_[length++] = c;
    }
    line_[length] = '\0';
    return any ? line_ : nullptr;
  }

 private:
  bool fill() {
    if (fd_ < 0) return false;
    ssize_t got;
    // A read interrupted by a signal is repeated; any other error is treated as the end of the
    // file.
    do {
      got = ::read(fd_, buffer_, sizeof buffer_);
    } while (got < 0 && errno == EINTR);
    position_ = 0;
    filled_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return filled_ > 0;
  }

  int fd_;
  char buffer_[4096];
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  // next returns a pointer to this buffer, so a line is valid only until the following call and
  // while the reader lives.
  char line_[1024];
};

// Parses hexadecimal digits (with or without "0x") at `text`; advances it.
std::uint64_t parseHex(const char*& text) {
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  std::uint64_t value = 0;
  for (;; ++text) {
    const char c = *text;
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      break;
    // "1f" gives 1, then 1 * 16 + 15 = 31. The first character that is no hexadecimal digit ends
    // the number and is left for the caller to look at.
    value = value * 16 + static_cast<std::uint64_t>(digit);
  }
  return value;
}

// The stack pointer of the crashed thread from its signal context.
std::uint64_t contextStackPointer(const ucontext_t* context) {
  // 0 stands for an unknown stack pointer, and writeThread tests for it.
  if (!context) return 0;
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return context->uc_mcontext.sp;
#else
  return 0;
#endif
}

void writeRegisters(FdWriter& out, const ucontext_t* context) {
  out.line("Registers:");
  if (!context) {
    out.line("  (no context)");
    return;
  }
#if defined(__x86_64__)
  // A constant table of names and their indexes into gregs, so nothing has to be built while the
  // process is crashing.
  static constexpr struct {
    const char* name;
    int index;
  } registers[] = {{"rax", REG_RAX}, {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX}, {"rsi", REG_RSI},
                   {"rdi", REG_RDI}, {"rbp", REG_RBP}, {"rsp", REG_RSP},    {"r8", REG_R8},   {"r9", REG_R9},
                   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13}, {"r14", REG_R14},
                   {"r15", REG_R15}, {"rip", REG_RIP}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO},
                   {"cr2", REG_CR2}};
  for (const auto& r : registers) {
    out.text("  ")
        .text(r.name)
        .text(" = ")
        .hex(static_cast<std::uint64_t>(context->uc_mcontext.gregs[r.index]))
        .text("\n");
  }
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i)
    out.text("  x").decimal(static_cast<unsigned>(i)).text(" = ").hex(context->uc_mcontext.regs[i]).text("\n");
  out.text("  sp = ").hex(context->uc_mcontext.sp).text("\n");
  out.text("  pc = ").hex(context->uc_mcontext.pc).text("\n");
  out.text("  pstate = ").hex(context->uc_mcontext.pstate).text("\n");
#else
  out.line("  (not available on this architecture)");
#endif
}

void writeHeader(FdWriter& out, const FaultContext& fault, const char* title) {
  out.line(title);
  out.text("Build: ").line(fault.buildString);
  out.text("Process: ").decimal(static_cast<std::uint64_t>(::getpid())).text("\n");
  out.text("Thread: ").decimal(static_cast<std::uint64_t>(fault.thread)).text("\n");
  out.text("Signal: ")
      .decimal(static_cast<std::uint64_t>(fault.signal))
      .text(" (")
      .text(signalName(fault.signal))
      .text(")\n");
  // The signal information may be absent; both lines are then left out.
  if (fault.info) {
    out.text("Signal code: ").signedDecimal(fault.info->si_code).text("\n");
    out.text("Fault address: ").hex(reinterpret_cast<std::uintptr_t>(fault.info->si_addr)).text("\n");
  }
  if (fault.note) out.text("Note: ").line(fault.note);
}

void writeBacktrace(FdWriter& out, int fd) {
  void* frames[maxFrames];
  const int count = ::backtrace(frames, maxFrames);
  out.text("Backtrace (").decimal(static_cast<std::uint64_t>(count)).line(" frames):");
  // The frames go to the descriptor past the buffer of out. Unflushed text would appear after
  // them.
  out.flush();
  // Writes straight to the descriptor, without allocating.
  ::backtrace_symbols_fd(frames, count, fd);
}

// The line of /proc/self/maps whose range holds `address`.
void writeRegionOf(FdWriter& out, std::uint64_t address) {
  LineReader maps("/proc/self/maps");
  while (const char* line = maps.next()) {
    const char* cursor = line;
    // parseHex stops at the '-' between the two addresses; a line without one is skipped.
    const std::uint64_t start = parseHex(cursor);
    if (*cursor != '-') continue;
    ++cursor;
    const std::uint64_t end = parseHex(cursor);
    // The end address is the first one outside the range.
    if (address >= start && address < end) {
      out.text("  stack region: ").line(line);
      // Stacks grow downwards, so the part in use reaches from the address to the end. With a
      // range of 1000-3000 and address 2800, all hexadecimal, that is 8192 bytes with 2048 in use.
      out.text("  stack bytes: ").decimal(end - start).text(" (").decimal(end - address).line(" in use)");
      return;
    }
  }
  out.line("  stack region: (not found)");
}

// Reports one thread from its files under /proc/self/task. tid is the directory name and stays
// text until it is compared with the crashed thread's number. What cannot be read becomes "?" or
// is left out, so one vanished thread doesn't stop the report.
void writeThread(FdWriter& out, const char* tid, pid_t crashedThread, std::uint64_t crashedStackPointer) {
  FixedText<128> base;
  base.append("/proc/self/task/").append(tid).append('/');
  out.text("Thread ").line(tid);

  FixedText<160> path;
  path.append(base.c_str()).append("comm");
  {
    // The block closes the file and releases the reader's 5 KB of buffers from use before the next
    // one is opened.
    LineReader comm(path.c_str());
    const char* name = comm.next();
    out.text("  name: ").line(name ? name : "?");
  }
  path.clear();
  path.append(base.c_str()).append("stat");
  {
    LineReader stat(path.c_str());
    const char* line = stat.next();
    // The state letter follows the name's closing parenthesis.
    const char* close = line ? std::strrchr(line, ')') : nullptr;
    // The search took the last parenthesis, since a thread name may contain one itself: "12 (a) b)
    // S 1" gives S. The checks keep a cut line from being read past its end.
    if (close && close[1] == ' ' && close[2]) {
      const char state[2] = {close[2], '\0'};
      out.text("  state: ").line(state);
    }
  }
  std::uint64_t stackPointer = 0;
  path.clear();
  path.append(base.c_str()).append("syscall");
  {
    LineReader syscallFile(path.c_str());
    const char* line = syscallFile.next();
    out.text("  syscall: ").line(line ? line : "?");
    // "nr args... sp pc" or "-1 sp pc": the stack pointer is the second last field.
    if (line && std::strcmp(line, "running") != 0) {
      // The fields point into the line and aren't terminated separately; parseHex ends at the
      // space after the number.
      const char* fields[16];
      int count = 0;
      for (const char* p = line; *p && count < 16;) {
        while (*p == ' ') ++p;
        if (!*p) break;
        fields[count++] = p;
        while (*p && *p != ' ') ++p;
      }
      // The short form "-1 sp pc" has three fields, of which the second is wanted. With fewer
      // there is no stack pointer to take.
      if (count >= 3) {
        const char* sp = fields[count - 2];
        stackPointer = parseHex(sp);
      }
    }
  }
  bool isCrashed = false;
  {
    const char* p = tid;
    std::uint64_t id = 0;
    while (*p >= '0' && *p <= '9') id = id * 10 + static_cast<std::uint64_t>(*p++ - '0');
    isCrashed = id == static_cast<std::uint64_t>(crashedThread);
  }
  // The signal context has the stack pointer at the moment of the fault; the thread itself has
  // since moved on into the code that writes this dump.
  if (isCrashed && crashedStackPointer != 0) stackPointer = crashedStackPointer;
  if (isCrashed) out.line("  crashed thread");
  if (stackPointer != 0) {
    out.text("  stack pointer: ").hex(stackPointer).text("\n");
    writeRegionOf(out, stackPointer);
  } else {
    out.line("  stack pointer: (unknown, thread running)");
  }
}

void writeThreads(FdWriter& out, const FaultContext& fault) {
  out.line("Threads:");
  const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    out.line("  (cannot open /proc/self/task)");
    return;
  }
  const std::uint64_t crashedStackPointer = contextStackPointer(fault.context);
  // The kernel places dirent64 records here, which begin with 8-byte fields and therefore need
  // this alignment.
  alignas(8) char entries[4096];
  for (;;) {
    // Called directly because opendir would allocate memory. One call returns as many whole
    // records as fit, 0 means the end and a negative value an error.
    const long got = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
    if (got <= 0) break;
    for (long offset = 0; offset < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + offset);
      // Records differ in length. The step comes before the check below, so a skipped entry is
      // passed too.
      offset += entry->d_reclen;
      // Leaves out "." and ".."; the other entries are thread numbers.
      if (entry->d_name[0] == '.') continue;
      writeThread(out, entry->d_name, fault.thread, crashedStackPointer);
    }
  }
  ::close(dir);
}

void writeSmallPart(FdWriter& out, int fd, const FaultContext& fault) {
  writeRegisters(out, fault.context);
  writeBacktrace(out, fd);
  out.line("Memory map:");
  out.fileContent("/proc/self/maps");
}

}  // namespace

const char* signalName(int signal) {
  switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    case SIGALRM: return "SIGALRM";
    default: return "signal";
  }
}

// The first call of ::backtrace may load a library and allocate memory, neither of which is wise
// inside a signal handler. Calling it once in normal operation gets that done beforehand.
void prepareBacktrace() {
  void* frames[4];
  ::backtrace(frames, 4);
}

bool writeSmallDump(int fd, const FaultContext& fault) {
  FdWriter out(fd);
  writeHeader(out, fault, "Vandrel crash dump (small)");
  writeSmallPart(out, fd, fault);
  // Sends the buffered rest first, so that ok() also covers the last write.
  out.flush();
  return out.ok();
}

bool writeFullDump(int fd, const FaultContext& fault) {
  FdWriter out(fd);
  writeHeader(out, fault, "Vandrel crash dump (full)");
  writeSmallPart(out, fd, fault);
  // Comes after everything the small dump has, so the basic facts precede the walk over all
  // threads.
  writeThreads(out, fault);
  out.line("Process status:");
  out.fileContent("/proc/self/status");
  out.flush();
  return out.ok();
}

}  // namespace crash_detail
