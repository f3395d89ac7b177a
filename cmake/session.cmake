# The window shell's care for the desktop session: a remembered place that no monitor shows, the
# session's end (signals, the X server's loss) and the clipboard handed to a manager at exit.
add_library(glimtra_window_placement STATIC src/platform/window_placement.cpp)
target_include_directories(glimtra_window_placement PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})

target_sources(glimtra_shell PRIVATE src/platform/session_end.cpp src/platform/clipboard_manager.cpp)
target_link_libraries(glimtra_shell PUBLIC glimtra_window_placement)

if(GLIMTRA_TESTS)
  glimtra_test(unit_window_placement SOURCES tests/unit/window_placement_test.cpp
               LIBS glimtra_window_placement LABELS unit)

  # Small X clients that play a hostile clipboard owner or reader, a window manager's ping, a
  # program that offers text and a picture together and a clipboard manager.
  add_executable(clipboard-owner tests/e2e/tools/clipboard_owner.cpp)
  add_executable(clipboard-requester tests/e2e/tools/clipboard_requester.cpp)
  add_executable(ping-probe tests/e2e/tools/ping_probe.cpp)
  add_executable(selection-owner tests/e2e/tools/selection_owner.cpp)
  foreach(tool clipboard-owner clipboard-requester ping-probe selection-owner)
    target_link_libraries(${tool} PRIVATE PkgConfig::X11)
    set_target_properties(${tool} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  endforeach()

  foreach(name hostile_clipboard hostile_files session_end clipboard_intake)
    glimtra_e2e_test(${name})
  endforeach()
endif()

if(GLIMTRA_TESTS)
  add_dependencies(integration_x11_clipboard clipboard-owner)
  target_compile_definitions(integration_x11_clipboard PRIVATE
    GLIMTRA_CLIPBOARD_OWNER="$<TARGET_FILE:clipboard-owner>")
endif()
