// The ThreadSanitizer suppressions outside the window must leave races on
// Qt's own data in our code visible: Qt is not built with the sanitizer, so a
// suppression that names a whole Qt library also hides the reallocations and
// copies Qt makes for us. A race is planted here on purpose and the sanitized
// child must report it.
#include <gtest/gtest.h>

#include <QString>
#include <QStringView>

#include <atomic>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>

#if defined(__SANITIZE_THREAD__)
#define VANDREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANDREL_THREAD_SANITIZER 1
#endif
#endif

namespace {

// What the writing thread does to the text once the reader has read it: each
// makes Qt Core free the buffer the reader's view points into.
struct TextChange {
  const char* name;
  void (*change)(QString& text);
  friend void PrintTo(const TextChange& textChange, std::ostream* out) { *out << textChange.name; }
};

const TextChange textChanges[] = {
    // Qt Core moves the characters into a larger buffer and frees the old one.
    {"Lengthened", [](QString& text) { text.reserve(4096); }},
    // Qt Core grows the text in place or moves it (a reallocation).
    {"Appended", [](QString& text) { text.append(QString(4096, u'x')); }},
    // Qt Core copies another text over the characters.
    {"Replaced", [](QString& text) { text.replace(0, 7, QString(4096, u'y')); }},
    // Qt Core's copy assignment lets the old buffer go: a setting written in
    // place while a worker reads it.
    {"Assigned",
     [](QString& text) {
       static const QString other(4096, u'z');
       text = other;
     }},
};

class ThreadSanitizer : public testing::TestWithParam<TextChange> {};

#ifdef VANDREL_THREAD_SANITIZER
// One thread reads a text's characters through a view while another changes
// the text. The relaxed flag only keeps the read before the free in time; it
// orders nothing for the sanitizer, so the pair is a race.
void readWhileAnotherThreadFreesTheText(void (*change)(QString&)) {
  QString text = QString::fromLatin1("planted race on a text");
  const QStringView view = text;
  std::atomic<bool> read{false};
  std::thread reader([view, &read] {
    const volatile char16_t first = view.at(0).unicode();
    static_cast<void>(first);
    read.store(true, std::memory_order_relaxed);
  });
  while (!read.load(std::memory_order_relaxed)) std::this_thread::yield();
  change(text);
  reader.join();
}
#endif

}  // namespace

TEST_P(ThreadSanitizer, SeesARaceOnATextWhoseBufferQtCoreFrees) {
#ifdef VANDREL_THREAD_SANITIZER
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The sanitizer ends the child at once (halt_on_error) or when it exits.
  EXPECT_DEATH(
      {
        readWhileAnotherThreadFreesTheText(GetParam().change);
        std::exit(0);
      },
      "WARNING: ThreadSanitizer: data race");
#else
  GTEST_SKIP() << "built without ThreadSanitizer";
#endif
}

INSTANTIATE_TEST_SUITE_P(Planted, ThreadSanitizer, testing::ValuesIn(textChanges),
                         [](const testing::TestParamInfo<TextChange>& testInfo) { return std::string(testInfo.param.name); });
