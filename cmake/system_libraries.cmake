# Parts of the build that Debian ships as plain files rather than as packages that CMake or
# pkg-config can find: the stb headers, Dear ImGui with the sources of its GLFW and OpenGL 3
# backends, and the font file embedded into the program. Each one is checked here, so that a
# machine without it stops at configure time with the package to install or the variable to set.

find_path(GLIMTRA_STB_INCLUDE stb_image.h PATH_SUFFIXES stb DOC "Folder holding stb_image.h")
find_library(GLIMTRA_STB_LIBRARY stb DOC "The stb library")
if(NOT GLIMTRA_STB_INCLUDE OR NOT GLIMTRA_STB_LIBRARY)
  message(FATAL_ERROR "The stb headers or library were not found. On Debian: apt-get install libstb-dev. "
                      "Elsewhere set GLIMTRA_STB_INCLUDE (folder of stb_image.h) and GLIMTRA_STB_LIBRARY.")
endif()
# Their warnings are not ours: treat them as system headers.
add_library(glimtra_stb INTERFACE)
target_include_directories(glimtra_stb SYSTEM INTERFACE ${GLIMTRA_STB_INCLUDE})

find_path(GLIMTRA_IMGUI_INCLUDE imgui.h PATH_SUFFIXES imgui DOC "Folder holding imgui.h")
find_library(GLIMTRA_IMGUI_LIBRARY imgui DOC "The Dear ImGui library")
set(GLIMTRA_IMGUI_BACKENDS /usr/share/doc/libimgui-dev/examples/backends CACHE PATH
    "Folder holding Dear ImGui's imgui_impl_glfw.cpp and imgui_impl_opengl3.cpp")
if(NOT GLIMTRA_IMGUI_INCLUDE OR NOT GLIMTRA_IMGUI_LIBRARY)
  message(FATAL_ERROR "Dear ImGui (1.86) was not found. On Debian: apt-get install libimgui-dev. "
                      "Elsewhere set GLIMTRA_IMGUI_INCLUDE (folder of imgui.h) and GLIMTRA_IMGUI_LIBRARY.")
endif()
foreach(backend imgui_impl_glfw imgui_impl_opengl3)
  if(NOT EXISTS ${GLIMTRA_IMGUI_BACKENDS}/${backend}.cpp)
    message(FATAL_ERROR "${backend}.cpp, Dear ImGui's backend source, is not in ${GLIMTRA_IMGUI_BACKENDS}. "
                        "On Debian it comes with libimgui-dev; elsewhere set GLIMTRA_IMGUI_BACKENDS to "
                        "the folder of the backend sources of the same Dear ImGui version.")
  endif()
endforeach()
find_path(GLIMTRA_IMGUI_BACKEND_INCLUDE imgui_impl_glfw.h
          HINTS ${GLIMTRA_IMGUI_INCLUDE}/backends ${GLIMTRA_IMGUI_BACKENDS}
          DOC "Folder holding imgui_impl_glfw.h")
if(NOT GLIMTRA_IMGUI_BACKEND_INCLUDE)
  message(FATAL_ERROR "imgui_impl_glfw.h was not found; set GLIMTRA_IMGUI_BACKEND_INCLUDE to its folder.")
endif()

# Dear ImGui with its GLFW and OpenGL 3 backends, built here.
add_library(glimtra_imgui STATIC
  ${GLIMTRA_IMGUI_BACKENDS}/imgui_impl_glfw.cpp
  ${GLIMTRA_IMGUI_BACKENDS}/imgui_impl_opengl3.cpp)
target_include_directories(glimtra_imgui SYSTEM PUBLIC ${GLIMTRA_IMGUI_INCLUDE} ${GLIMTRA_IMGUI_BACKEND_INCLUDE})
target_link_libraries(glimtra_imgui PUBLIC ${GLIMTRA_IMGUI_LIBRARY} ${GLIMTRA_STB_LIBRARY} PkgConfig::GLFW
                                           OpenGL::GL ${CMAKE_DL_LIBS})
target_compile_options(glimtra_imgui PRIVATE -w)

# The proportional font linked into the program; it must cover Latin Extended-A, "—", "…" and "›".
set(GLIMTRA_FONT_FILE /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf CACHE FILEPATH
    "TrueType font embedded into the program")
if(NOT EXISTS ${GLIMTRA_FONT_FILE})
  message(FATAL_ERROR "The font ${GLIMTRA_FONT_FILE} does not exist. On Debian: apt-get install "
                      "fonts-dejavu-core; elsewhere set GLIMTRA_FONT_FILE to DejaVuSans.ttf or another "
                      "TrueType font with the same coverage.")
endif()
