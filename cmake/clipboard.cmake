# Clipboard pictures: decoding, the preview (core) and the X11 CLIPBOARD selection.
add_library(glimtra_preview STATIC src/main/screen/preview.cpp)
target_include_directories(glimtra_preview PUBLIC ${GLIMTRA_CORE_INCLUDE})

pkg_check_modules(XFIXES REQUIRED IMPORTED_TARGET xfixes)
add_library(glimtra_clipboard STATIC
  src/platform/image_decode.cpp
  src/platform/image_decode_lossy.cpp
  src/platform/x11_clipboard.cpp
  src/platform/x11_error_trap.cpp)
target_include_directories(glimtra_clipboard PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp)
find_package(JPEG REQUIRED)
target_link_libraries(glimtra_clipboard PUBLIC glimtra_preview
                                        PRIVATE glimtra_text PkgConfig::X11 PkgConfig::XFIXES PNG::PNG JPEG::JPEG PkgConfig::WEBP
                                                glimtra_stb Threads::Threads)

if(GLIMTRA_TESTS)
  glimtra_test(unit_clipboard_images SOURCES tests/unit/preview_test.cpp tests/unit/image_decode_test.cpp
               LIBS glimtra_preview glimtra_clipboard glimtra_stb PNG::PNG PkgConfig::WEBP LABELS unit)
  glimtra_test(integration_x11_clipboard SOURCES tests/integration/x11_clipboard_test.cpp
               LIBS glimtra_clipboard glimtra_stb PkgConfig::X11 LABELS integration threaded)
endif()

if(GLIMTRA_TOOLS)
  # Timing of a paste's decoding and preview.
  add_executable(bench_paste_decode bench/paste_decode.cpp)
  target_link_libraries(bench_paste_decode PRIVATE glimtra_clipboard glimtra_preview glimtra_stb)
endif()
