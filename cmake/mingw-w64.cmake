# Cross-builds the Windows program on Debian with mingw-w64 (posix threads, for std::thread).
#
#   prefix=$(bash scripts/windows-deps.sh | tail -1)
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DGLIMTRA_WINDOWS_DEPS="$prefix"
#
# The libraries in that prefix are static; a program using all of them links with
#   -static -ltesseract53 -lleptonica-1.82.0 -lpng16 -lz -lcurl -lglfw3 -lstb -lunistring
#   -lws2_32 -lcrypt32 -lbcrypt -lgdi32
# plus what its own Win32 calls need (-luuid for FOLDERID_*), and compiles with -DCURL_STATICLIB
# and -I<prefix>/include -I<prefix>/include/stb. scripts/windows-deps.sh tries this line before
# it calls a prefix finished; `pkg-config --static` on the prefix's .pc files gives the same.
# Dear ImGui and its GLFW and OpenGL 3 backends are sources in <prefix>/src/imgui.
#
# Executables run through CMAKE_CROSSCOMPILING_EMULATOR (wine). With Wine's output silenced a
# missing DLL only shows as exit code 53, hence -static.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_glimtra_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_glimtra_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_glimtra_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${_glimtra_triplet}-windres)

if(NOT GLIMTRA_WINDOWS_DEPS AND DEFINED ENV{GLIMTRA_WINDOWS_DEPS})
  set(GLIMTRA_WINDOWS_DEPS "$ENV{GLIMTRA_WINDOWS_DEPS}")
endif()
if(NOT CMAKE_IN_TRY_COMPILE)
  set(GLIMTRA_WINDOWS_DEPS "${GLIMTRA_WINDOWS_DEPS}" CACHE PATH
      "Prefix of the Windows libraries, as printed by scripts/windows-deps.sh")
  if(NOT GLIMTRA_WINDOWS_DEPS OR NOT IS_DIRECTORY "${GLIMTRA_WINDOWS_DEPS}")
    message(FATAL_ERROR "GLIMTRA_WINDOWS_DEPS ('${GLIMTRA_WINDOWS_DEPS}') is not a folder. Build the "
                        "Windows libraries with scripts/windows-deps.sh and pass the folder it prints "
                        "as -DGLIMTRA_WINDOWS_DEPS=... (or in the environment variable of that name).")
  endif()
  # Test projects (try_compile, check_ipo_supported) read this file again without our cache.
  set(ENV{GLIMTRA_WINDOWS_DEPS} "${GLIMTRA_WINDOWS_DEPS}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${_glimtra_triplet} "${GLIMTRA_WINDOWS_DEPS}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host's pkg-config, looking at the prefix only.
set(ENV{PKG_CONFIG_LIBDIR} "${GLIMTRA_WINDOWS_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR wine CACHE STRING "Runs the Windows executables built here")
endif()

# Static by default. The zlib package also holds an import library (libz.dll.a) that
# find_library would prefer.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "Build shared libraries")
set(ZLIB_LIBRARY /usr/${_glimtra_triplet}/lib/libz.a CACHE FILEPATH "Static zlib")
set(ZLIB_INCLUDE_DIR /usr/${_glimtra_triplet}/include CACHE PATH "zlib headers")
# Tesseract's CMake package asks for "Ws2_32": the prefix's lib/ holds a libWs2_32.a link for it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -L${GLIMTRA_WINDOWS_DEPS}/lib")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
