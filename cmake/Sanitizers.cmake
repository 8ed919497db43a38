# VANDREL_SANITIZE=address: AddressSanitizer with UndefinedBehaviorSanitizer;
# VANDREL_SANITIZE=thread: ThreadSanitizer. Every target, the program included.
# Sanitizer builds compile with -O1 and line tables only (they come after the
# build type's flags, so they win): reports keep file and line, and the build
# takes about a third less time than -O2 with full debug information.
set(VANDREL_SANITIZE "" CACHE STRING "Build with sanitizers: address (with undefined) or thread")
if(VANDREL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=address,undefined)
elseif(VANDREL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -O1 -g1)
  add_link_options(-fsanitize=thread)
  # The window's tests read the suppressions with Qt Core's added; every other
  # test keeps Qt Core's calls checked (tests/sanitizers/tsan-window.supp).
  set(tsan_suppressions ${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan.supp
      ${PROJECT_SOURCE_DIR}/tests/sanitizers/tsan-window.supp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${tsan_suppressions})
  set(window_suppressions "")
  foreach(part ${tsan_suppressions})
    file(READ ${part} text)
    string(APPEND window_suppressions "${text}")
  endforeach()
  set(VANDREL_TSAN_WINDOW_SUPPRESSIONS ${PROJECT_BINARY_DIR}/tsan-window.supp)
  file(WRITE ${VANDREL_TSAN_WINDOW_SUPPRESSIONS} "${window_suppressions}")
elseif(NOT VANDREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VANDREL_SANITIZE must be address or thread, not ${VANDREL_SANITIZE}")
endif()
