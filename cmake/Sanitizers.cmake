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
elseif(NOT VANDREL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VANDREL_SANITIZE must be address or thread, not ${VANDREL_SANITIZE}")
endif()
