# The application: core frame cycle and jobs, the interface drawing, the GLFW window shell.
add_library(glimtra_app STATIC
  src/main/app/app.cpp
  src/main/app/capture.cpp
  src/main/app/conversation.cpp
  src/main/app/follow.cpp
  src/main/app/jobs.cpp
  src/main/app/smoke.cpp
  src/main/app/startup.cpp
  src/main/app/usage.cpp)
target_include_directories(glimtra_app PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_app PUBLIC glimtra_text glimtra_settings glimtra_translation
                                         glimtra_screen glimtra_preview Threads::Threads
                                  PRIVATE glimtra_stb)

file(GLOB GLIMTRA_VIEW_SOURCES CONFIGURE_DEPENDS src/view/*.cpp)
add_library(glimtra_view STATIC ${GLIMTRA_VIEW_SOURCES})
target_include_directories(glimtra_view PUBLIC ${GLIMTRA_SRC_INCLUDE})
# Colour emoji are read from the system's colour emoji font with FreeType and shaped with HarfBuzz.
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(HARFBUZZ REQUIRED IMPORTED_TARGET harfbuzz)
target_link_libraries(glimtra_view PUBLIC glimtra_app glimtra_imgui
                                   PRIVATE PkgConfig::FREETYPE PkgConfig::HARFBUZZ glimtra_stb)
target_compile_definitions(glimtra_view PRIVATE
  GLIMTRA_FONT_FILE="${GLIMTRA_FONT_FILE}")

add_library(glimtra_shell STATIC src/platform/glfw_shell.cpp src/platform/glfw_shell_scale.cpp
                                 src/platform/key_queue.cpp src/platform/layout_keys.cpp
                                 src/platform/x11_key_times.cpp src/platform/x11_cursor.cpp
                                 src/platform/program.cpp)
target_include_directories(glimtra_shell PUBLIC ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_shell PUBLIC glimtra_view glimtra_app glimtra_curl glimtra_tesseract
                                           glimtra_clipboard glimtra_capture glimtra_imgui glimtra_stb PkgConfig::X11
                                    PRIVATE PkgConfig::XFIXES)

add_executable(glimtra src/platform/main.cpp)
target_link_libraries(glimtra PRIVATE glimtra_shell)
set_target_properties(glimtra PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

# The name of the pointer's current cursor, for the e2e tests.
add_executable(cursor-name tests/e2e/cursor_name.cpp)
target_link_libraries(cursor-name PRIVATE PkgConfig::X11 PkgConfig::XFIXES)
set_target_properties(cursor-name PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

if(GLIMTRA_TESTS)
  # The program pointed at a local stand-in of the translation service.
  add_executable(glimtra-e2e tests/e2e/e2e_main.cpp)
  target_link_libraries(glimtra-e2e PRIVATE glimtra_shell)
  set_target_properties(glimtra-e2e PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  glimtra_test(unit_app SOURCES tests/unit/app_test.cpp LIBS glimtra_app LABELS unit threaded)
endif()

if(GLIMTRA_TESTS)
  add_test(NAME core_boundary COMMAND bash ${CMAKE_SOURCE_DIR}/tests/boundary_test.sh ${CMAKE_SOURCE_DIR})
  set_tests_properties(core_boundary PROPERTIES LABELS unit)

  foreach(name window reply screen capture follow text shape everyday)
    glimtra_e2e_test(${name})
  endforeach()
  # The player's loop: focus through a capture, keyboard layouts.
  foreach(name focus keyboard)
    glimtra_e2e_test(${name})
  endforeach()
endif()

if(GLIMTRA_TOOLS)
  # A bare GLFW + Dear ImGui window, the yardstick of bench/startup_bench.sh.
  add_executable(baseline-window bench/baseline_window.cpp)
  target_link_libraries(baseline-window PRIVATE glimtra_imgui glimtra_stb)
  target_compile_options(baseline-window PRIVATE -w)
  set_target_properties(baseline-window PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  # Key press to pixels on screen, for bench/latency_bench.sh.
  add_executable(window-latency bench/window_latency.cpp)
  target_link_libraries(window-latency PRIVATE PkgConfig::X11 Xtst)
  set_target_properties(window-latency PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

if(GLIMTRA_TESTS)
  glimtra_test(unit_key_queue SOURCES tests/unit/key_queue_test.cpp tests/unit/layout_keys_test.cpp LIBS glimtra_shell LABELS unit)
  glimtra_test(unit_view SOURCES tests/unit/view_test.cpp LIBS glimtra_view LABELS unit)
endif()
