# The Windows build's libraries: static, from the prefix of scripts/windows-deps.sh, which the
# toolchain file puts on every search path (GLIMTRA_WINDOWS_DEPS).

# <windows.h> without its rarely used parts, and without the min and max macros that break
# std::min and std::max.
add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX)

# pkg-config's imported targets carry the flags of shared linking; the static archives also need
# what their own dependencies link ("Libs.private").
foreach(package GLFW TESSERACT LEPTONICA CURL)
  target_link_libraries(PkgConfig::${package} INTERFACE ${${package}_STATIC_LDFLAGS})
endforeach()
target_compile_definitions(PkgConfig::CURL INTERFACE CURL_STATICLIB)
target_link_libraries(PkgConfig::LEPTONICA INTERFACE PNG::PNG)

# nlohmann-json's headers, copied into the prefix (the host's /usr/include must stay out).
add_library(nlohmann_json INTERFACE)
target_include_directories(nlohmann_json SYSTEM INTERFACE ${GLIMTRA_WINDOWS_DEPS}/include)
add_library(nlohmann_json::nlohmann_json ALIAS nlohmann_json)

# Dear ImGui's own sources; on Linux Debian's libimgui gives them compiled.
set(GLIMTRA_IMGUI_SOURCES ${GLIMTRA_WINDOWS_DEPS}/src/imgui CACHE PATH "Dear ImGui's sources, from the prefix")
set(GLIMTRA_IMGUI_INCLUDE ${GLIMTRA_IMGUI_SOURCES} CACHE PATH "")
set(GLIMTRA_IMGUI_BACKENDS ${GLIMTRA_IMGUI_SOURCES}/backends CACHE PATH "")
add_library(glimtra_imgui_core STATIC
  ${GLIMTRA_IMGUI_SOURCES}/imgui.cpp
  ${GLIMTRA_IMGUI_SOURCES}/imgui_draw.cpp
  ${GLIMTRA_IMGUI_SOURCES}/imgui_tables.cpp
  ${GLIMTRA_IMGUI_SOURCES}/imgui_widgets.cpp)
target_include_directories(glimtra_imgui_core SYSTEM PUBLIC ${GLIMTRA_IMGUI_SOURCES})
target_compile_options(glimtra_imgui_core PRIVATE -w)
set(GLIMTRA_IMGUI_LIBRARY glimtra_imgui_core CACHE STRING "")

# Windows has no system OpenGL package for CMake to find by name.
if(NOT TARGET OpenGL::GL)
  add_library(OpenGL::GL INTERFACE IMPORTED)
  target_link_libraries(OpenGL::GL INTERFACE opengl32)
endif()

# Who publishes the program: the executable's version resource and the installer name it.
set(GLIMTRA_PUBLISHER "Glimtra")
