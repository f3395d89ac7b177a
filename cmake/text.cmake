# Interface text table, embedded at build time, the Unicode rules every text shares and the
# HTML character references.
add_library(glimtra_text STATIC
  src/main/text/locale.cpp
  src/main/text/embedded_locale.cpp
  src/main/text/unicode_text.cpp
  src/main/text/html_references.cpp)
target_include_directories(glimtra_text PUBLIC ${GLIMTRA_CORE_INCLUDE})
# libunistring answers the Unicode questions: UTF-8 and the character properties.
find_path(UNISTRING_INCLUDE_DIR unictype.h)
find_library(UNISTRING_LIBRARY unistring)
if(NOT UNISTRING_INCLUDE_DIR OR NOT UNISTRING_LIBRARY)
  message(FATAL_ERROR "libunistring was not found; on Debian: apt-get install libunistring-dev")
endif()
target_include_directories(glimtra_text PRIVATE ${UNISTRING_INCLUDE_DIR})
target_link_libraries(glimtra_text PRIVATE nlohmann_json::nlohmann_json ${UNISTRING_LIBRARY})
target_compile_definitions(glimtra_text PRIVATE
  GLIMTRA_LOCALE_FILE="${CMAKE_SOURCE_DIR}/resources/locale.json")
set_property(SOURCE src/main/text/embedded_locale.cpp APPEND PROPERTY
  OBJECT_DEPENDS ${CMAKE_SOURCE_DIR}/resources/locale.json)

if(GLIMTRA_TESTS)
  glimtra_test(unit_text SOURCES tests/unit/locale_test.cpp tests/unit/unicode_text_test.cpp LIBS glimtra_text nlohmann_json::nlohmann_json LABELS unit)
endif()
