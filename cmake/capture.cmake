# Region capture: global hotkeys, screen reads (MIT-SHM) and the selection overlay (RENDER) on X11.
pkg_check_modules(XEXT REQUIRED IMPORTED_TARGET xext)
pkg_check_modules(XRENDER REQUIRED IMPORTED_TARGET xrender)
# The overlay's texts: Xft, at the screen's scale, on the monitor under the pointer (RandR).
pkg_check_modules(XFT REQUIRED IMPORTED_TARGET xft)
pkg_check_modules(XRANDR REQUIRED IMPORTED_TARGET xrandr)

add_library(glimtra_capture STATIC
  src/platform/end_request.cpp
  src/platform/region_overlay.cpp
  src/platform/region_watch.cpp
  src/platform/screen_grab.cpp
  src/platform/x11_hotkeys.cpp
  src/platform/x11_screen_capture.cpp
  src/platform/xft_dpi.cpp)
target_include_directories(glimtra_capture PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_capture PUBLIC glimtra_clipboard
                                      PRIVATE PkgConfig::XEXT PkgConfig::XRENDER PkgConfig::XFT PkgConfig::XRANDR PkgConfig::X11
                                              Threads::Threads)

if(GLIMTRA_TESTS)
  # Puts a picture on the root window for tests/e2e/capture_test.sh.
  add_executable(glimtra-root-picture tests/e2e/root_picture.cpp)
  target_link_libraries(glimtra-root-picture PRIVATE glimtra_clipboard PkgConfig::X11)
  set_target_properties(glimtra-root-picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()
