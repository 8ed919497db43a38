// Replays inputs through a fuzz target's entry point in the ordinary build:
//   fuzz_replay <target> <file or folder>...
// every file, and every file of a folder (sorted), goes to the named
// target's entry point. A fault shows as the crash, sanitizer report or
// time-out of the test.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <sys/resource.h>

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitizerReservesMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitizerReservesMemory = true;
#else
constexpr bool sanitizerReservesMemory = false;
#endif
#else
constexpr bool sanitizerReservesMemory = false;
#endif

// Unbounded memory shows as a failed allocation, as under libFuzzer's limit
// (the address and thread sanitizers need their large reservations).
void limitMemory() {
  if (sanitizerReservesMemory) return;
  constexpr rlim_t limit = rlim_t(4) << 30;
  const rlimit bound{limit, limit};
  setrlimit(RLIMIT_AS, &bound);
}

using Entry = int (*)(const std::uint8_t*, std::size_t);

Entry entryOf(const char* name) {
  for (const FuzzTarget& target : fuzzTargets()) {
    if (std::strcmp(target.name, name) == 0) return target.entry;
  }
  return nullptr;
}

bool replay(Entry entry, const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return false;
  }
  const QByteArray input = file.readAll();
  std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(input.size()));
  entry(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Entry entry = argc > 1 ? entryOf(argv[1]) : nullptr;
  if (!entry) {
    std::fprintf(stderr, "usage: fuzz_replay <target> <file or folder>...; targets:\n");
    for (const FuzzTarget& target : fuzzTargets()) std::fprintf(stderr, "  %s\n", target.name);
    return 2;
  }
  limitMemory();
  int replayed = 0;
  bool ok = true;
  for (int i = 2; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(argument).isDir()) {
      const QDir folder(argument);
      for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        ok = replay(entry, folder.filePath(name)) && ok;
        ++replayed;
      }
    } else {
      ok = replay(entry, argument) && ok;
      ++replayed;
    }
  }
  std::fprintf(stderr, "%d inputs replayed\n", replayed);
  return ok && replayed > 0 ? 0 : 1;
}
