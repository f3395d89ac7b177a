# How the folders' CMakeLists.txt files declare their libraries and tests.

# Gives TARGET the headers of the folder whose CMakeLists.txt calls this, under the names the code
# includes them by (the folder's path below src/: "main/app/app.hpp"). The name is a link in the
# build folder, so a library reaches only its own headers and those of the libraries it links: an
# include across the layering (the core naming "platform/..." or "view/...") fails to compile.
# FILES gives only the named headers of the folder instead of the whole folder.
function(glimtra_headers target)
  cmake_parse_arguments(H "" "" "FILES" ${ARGN})
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  if(H_FILES)
    file(MAKE_DIRECTORY ${root}/${folder})
    foreach(header ${H_FILES})
      file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
    endforeach()
  else()
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# Adds a GoogleTest program built from the given sources and registers it with CTest. It sees the
# headers of the libraries it links and the shared test helpers in tests/.
function(glimtra_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  # "gtest" marks the tests that the sanitizer builds compile (glimtra_tests) and run.
  set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS};gtest" ENVIRONMENT "${GLIMTRA_SANITIZER_ENV}")
  add_dependencies(glimtra_tests ${name})
  if("threaded" IN_LIST T_LABELS)
    add_dependencies(glimtra_threaded_tests ${name})
  endif()
endfunction()

# An end-to-end test: tests/e2e/NAME_test.sh drives the real window in the X server of its run.
# They share that server, so they run one at a time. ENVIRONMENT adds to BUILD_DIR.
function(glimtra_e2e_test name)
  cmake_parse_arguments(T "" "" "ENVIRONMENT" ${ARGN})
  add_test(NAME e2e_${name} COMMAND bash ${PROJECT_SOURCE_DIR}/tests/e2e/${name}_test.sh
           WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
  set_tests_properties(e2e_${name} PROPERTIES ENVIRONMENT "BUILD_DIR=${PROJECT_BINARY_DIR};${T_ENVIRONMENT}"
                       SKIP_RETURN_CODE 77 LABELS e2e RUN_SERIAL TRUE TIMEOUT 600)
endfunction()
