# libFuzzer targets (clang, with GLIMTRA_SANITIZE=address,undefined). Each runs in CTest for
# GLIMTRA_FUZZ_SECONDS over its seed corpus in tests/fuzz/corpus/<name>; scripts/fuzz.sh runs
# them for longer.
set(GLIMTRA_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs under CTest")
add_custom_target(glimtra_fuzzers)

function(glimtra_fuzz_target name)
  cmake_parse_arguments(F "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} tests/fuzz/${name}_fuzz.cpp)
  target_link_libraries(fuzz_${name} PRIVATE ${F_LIBS})
  target_include_directories(fuzz_${name} PRIVATE ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
  target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(glimtra_tests fuzz_${name})
  add_dependencies(glimtra_fuzzers fuzz_${name})
  add_test(NAME fuzz_${name}
           COMMAND bash ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh $<TARGET_FILE:fuzz_${name}>
                   ${CMAKE_SOURCE_DIR}/tests/fuzz/corpus/${name} ${GLIMTRA_FUZZ_SECONDS}
                   ${CMAKE_BINARY_DIR}/fuzz-work/${name})
  math(EXPR limit "${GLIMTRA_FUZZ_SECONDS} + 120")
  set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz TIMEOUT ${limit}
                       ENVIRONMENT "${GLIMTRA_SANITIZER_ENV}")
endfunction()

glimtra_fuzz_target(settings LIBS glimtra_settings)
glimtra_fuzz_target(last_region LIBS glimtra_settings)
glimtra_fuzz_target(reply LIBS glimtra_translation)
glimtra_fuzz_target(chunker LIBS glimtra_translation)
glimtra_fuzz_target(utf8 LIBS glimtra_text)
glimtra_fuzz_target(picture LIBS glimtra_clipboard glimtra_preview glimtra_screen)
