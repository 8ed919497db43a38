# Duktape, built from the source Debian ships (duktape-dev) with the
# execution time-out check switched on: a script that runs past its time limit
# is interrupted (ScriptHost.cpp). Compiled as C++ (Duktape supports it), so
# its C API keeps C linkage through duktape.h's own wrapper.
set(duktape_source /usr/share/duktape)
set(duktape_build ${CMAKE_CURRENT_BINARY_DIR}/duktape)
file(READ ${duktape_source}/duk_config.h duktape_config)
string(REPLACE "#undef DUK_USE_INTERRUPT_COUNTER" "#define DUK_USE_INTERRUPT_COUNTER" duktape_config "${duktape_config}")
string(REPLACE "#undef DUK_USE_EXEC_TIMEOUT_CHECK"
  "#if defined(__cplusplus)\nextern \"C\"\n#endif\nint vandrel_duktape_timed_out(void* udata);\n#define DUK_USE_EXEC_TIMEOUT_CHECK(udata) vandrel_duktape_timed_out(udata)"
  duktape_config "${duktape_config}")
file(WRITE ${duktape_build}/duk_config.h.new "${duktape_config}")
configure_file(${duktape_build}/duk_config.h.new ${duktape_build}/duk_config.h COPYONLY)
configure_file(${duktape_source}/duktape.h ${duktape_build}/duktape.h COPYONLY)
configure_file(${duktape_source}/duktape.c ${duktape_build}/duktape.cpp COPYONLY)
add_library(vandrel_duktape STATIC ${duktape_build}/duktape.cpp)
target_include_directories(vandrel_duktape SYSTEM PUBLIC ${duktape_build})
target_compile_options(vandrel_duktape PRIVATE -w)
set_target_properties(vandrel_duktape PROPERTIES POSITION_INDEPENDENT_CODE ON)
