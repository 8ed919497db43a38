// Replays inputs through a fuzz target's entry point in the ordinary build:
// each argument is a file or a folder of files (all of them, sorted). A fault
// shows as the crash, sanitizer report or time-out of the test.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

#include <sys/resource.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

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

bool replay(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
    return false;
  }
  const QByteArray input = file.readAll();
  std::fprintf(stderr, "replaying %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(input.size()));
  LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), std::size_t(input.size()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  limitMemory();
  int replayed = 0;
  bool ok = true;
  for (int i = 1; i < argc; ++i) {
    const QString argument = QString::fromLocal8Bit(argv[i]);
    if (QFileInfo(argument).isDir()) {
      const QDir folder(argument);
      for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        ok = replay(folder.filePath(name)) && ok;
        ++replayed;
      }
    } else {
      ok = replay(argument) && ok;
      ++replayed;
    }
  }
  std::fprintf(stderr, "%d inputs replayed\n", replayed);
  return ok && replayed > 0 ? 0 : 1;
}
