# Duktape, built from the source Debian ships (duktape-dev) with the
# execution time-out check switched on: a script that runs past its time limit
# is interrupted (CScript.cpp). Compiled as C++ (Duktape supports it), so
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
# The time-out check runs between instructions, and one regular expression
# is one instruction however long it backtracks: the matcher checks it too,
# every 65536 steps, and ends the script as the executor does (the error is
# raised again at once, so a catch cannot go on).
file(READ ${duktape_source}/duktape.c duktape_code)
set(duktape_step_check "\t\tif (re_ctx->steps_count >= re_ctx->steps_limit) {")
string(FIND "${duktape_code}" "${duktape_step_check}" duktape_step_at)
if(duktape_step_at EQUAL -1)
  message(FATAL_ERROR "Duktape's regular-expression step check was not found: the time-out cannot reach it")
endif()
string(REPLACE "${duktape_step_check}"
  "\t\tif ((re_ctx->steps_count & 0xffffUL) == 0 && DUK_USE_EXEC_TIMEOUT_CHECK(re_ctx->thr->heap->heap_udata)) {\n\t\t\tre_ctx->thr->interrupt_init = 0;\n\t\t\tre_ctx->thr->interrupt_counter = 0;\n\t\t\tDUK_ERROR_RANGE(re_ctx->thr, \"execution timeout\");\n\t\t}\n${duktape_step_check}"
  duktape_code "${duktape_code}")
# The executor checks the time-out once per 256 Ki instructions; a loop of a
# few instructions around one slow native call (Array.prototype.join over a
# sparse array takes tens of milliseconds) then checked it once in minutes.
# Once per 1 Ki instructions costs a clock read per about a microsecond.
set(duktape_interrupt_period "#define DUK_HTHREAD_INTCTR_DEFAULT (256L * 1024L)")
string(FIND "${duktape_code}" "${duktape_interrupt_period}" duktape_period_at)
if(duktape_period_at EQUAL -1)
  message(FATAL_ERROR "Duktape's interrupt period was not found: the time-out would be checked too rarely")
endif()
string(REPLACE "${duktape_interrupt_period}" "#define DUK_HTHREAD_INTCTR_DEFAULT 1024L" duktape_code "${duktape_code}")
# Array.prototype.join is one instruction however long the array: over a
# sparse array of a few hundred thousand elements it runs for a second or
# more, so a loop around it passed its time limit many times over. The join
# checks the time-out every 4096 elements, as the matcher does.
set(duktape_join_step "\t\tduk_get_prop_index(thr, 1, (duk_uarridx_t) idx);")
string(FIND "${duktape_code}" "${duktape_join_step}" duktape_join_at)
if(duktape_join_at EQUAL -1)
  message(FATAL_ERROR "Duktape's join loop was not found: the time-out cannot reach it")
endif()
string(REPLACE "${duktape_join_step}"
  "\t\tif ((idx & 0xfffUL) == 0 && DUK_USE_EXEC_TIMEOUT_CHECK(thr->heap->heap_udata)) {\n\t\t\tthr->interrupt_init = 0;\n\t\t\tthr->interrupt_counter = 0;\n\t\t\tDUK_ERROR_RANGE(thr, \"execution timeout\");\n\t\t}\n${duktape_join_step}"
  duktape_code "${duktape_code}")
file(WRITE ${duktape_build}/duktape.cpp.new "${duktape_code}")
configure_file(${duktape_build}/duktape.cpp.new ${duktape_build}/duktape.cpp COPYONLY)
add_library(vandrel_duktape STATIC ${duktape_build}/duktape.cpp)
target_include_directories(vandrel_duktape SYSTEM PUBLIC ${duktape_build})
target_compile_options(vandrel_duktape PRIVATE -w)
set_target_properties(vandrel_duktape PROPERTIES POSITION_INDEPENDENT_CODE ON)
