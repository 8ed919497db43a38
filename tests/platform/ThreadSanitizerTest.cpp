// The ThreadSanitizer suppressions must leave races on Qt's own data in our
// code visible: Qt is not built with the sanitizer, so a suppression that
// names a whole Qt library also hides the frees Qt makes for us. A race is
// planted here on purpose and the sanitized child must report it.
#include <gtest/gtest.h>

#include <QString>

#include <atomic>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define VANDREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANDREL_THREAD_SANITIZER 1
#endif
#endif

namespace {

#ifdef VANDREL_THREAD_SANITIZER
// One thread reads a text's characters while another lengthens the text, so
// that Qt Core moves its buffer and frees the old one. The relaxed flag only
// keeps the read before the free in time; it orders nothing for the
// sanitizer, so the pair is a race.
void readWhileAnotherThreadMovesTheText() {
  QString text = QString::fromLatin1("planted race on a text");
  const QChar* characters = text.constData();
  std::atomic<bool> read{false};
  std::thread reader([characters, &read] {
    const volatile char16_t first = characters[0].unicode();
    static_cast<void>(first);
    read.store(true, std::memory_order_relaxed);
  });
  while (!read.load(std::memory_order_relaxed)) std::this_thread::yield();
  text.reserve(4096);
  reader.join();
}
#endif

}  // namespace

TEST(ThreadSanitizer, SeesARaceOnATextWhoseBufferQtCoreMoves) {
#ifdef VANDREL_THREAD_SANITIZER
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sanitizer ends the child at once (halt_on_error) or when it exits.
  EXPECT_DEATH(
      {
        readWhileAnotherThreadMovesTheText();
        std::exit(0);
      },
      "WARNING: ThreadSanitizer: data race");
#else
  GTEST_SKIP() << "built without ThreadSanitizer";
#endif
}
