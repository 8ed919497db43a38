// Tells ThreadSanitizer about a hand-over between threads that runs through a
// library it cannot see (Debian's Qt is not built with it: its event queue and
// blocking calls synchronise inside libQt6Core). What a thread did before
// `handOverPublished(token)` happens before what another thread does after
// `handOverReceived(token)`. Without the sanitizer both do nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define VANDREL_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VANDREL_TSAN 1
#endif
#endif

#ifdef VANDREL_TSAN
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace platform {

inline void handOverPublished([[maybe_unused]] void* token) {
#ifdef VANDREL_TSAN
  __tsan_release(token);
#endif
}

inline void handOverReceived([[maybe_unused]] void* token) {
#ifdef VANDREL_TSAN
  __tsan_acquire(token);
#endif
}

}  // namespace platform
