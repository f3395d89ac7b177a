# Sanitizer builds. scripts/test.sh configures them in their own build folders with clang:
#   -DGLIMTRA_SANITIZE=address,undefined   unit and integration tests, plus the fuzz targets
#   -DGLIMTRA_SANITIZE=thread              the tests labelled "threaded"
# Every report fails the test; third-party reports are suppressed in tests/sanitizers/*.supp.
set(GLIMTRA_SANITIZE "" CACHE STRING "Sanitizers for every target (address,undefined or thread)")
option(GLIMTRA_FUZZ "Build the libFuzzer targets in tests/fuzz (clang only)" OFF)

set(GLIMTRA_SANITIZER_ENV "")
if(GLIMTRA_SANITIZE)
  # -O1 (after the build type's -O3, so it wins): quicker to build, clearer reports.
  add_compile_options(-O1 -fsanitize=${GLIMTRA_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -gline-tables-only)
  add_link_options(-fsanitize=${GLIMTRA_SANITIZE})
  set(supp ${CMAKE_SOURCE_DIR}/tests/sanitizers)
  list(APPEND GLIMTRA_SANITIZER_ENV
       "ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1:check_initialization_order=1"
       "LSAN_OPTIONS=suppressions=${supp}/lsan.supp:print_suppressions=0"
       "UBSAN_OPTIONS=suppressions=${supp}/ubsan.supp:print_stacktrace=1:halt_on_error=1"
       "TSAN_OPTIONS=suppressions=${supp}/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
endif()
if(GLIMTRA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "GLIMTRA_FUZZ needs clang (libFuzzer)")
  endif()
  # Coverage feedback for the fuzzers in every library they link.
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Aggregate targets, so a sanitizer build compiles only the tests it runs (no window programs).
add_custom_target(glimtra_tests)
add_custom_target(glimtra_threaded_tests)
