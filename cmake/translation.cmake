# The translation client (core) and its HTTPS transport (libcurl).
add_library(glimtra_translation STATIC
  src/main/translation.cpp
  src/main/html_references.cpp)
target_include_directories(glimtra_translation PUBLIC ${GLIMTRA_CORE_INCLUDE})
target_link_libraries(glimtra_translation PRIVATE nlohmann_json::nlohmann_json)

add_library(glimtra_curl STATIC src/platform/curl_http.cpp)
target_include_directories(glimtra_curl PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_curl PUBLIC glimtra_translation PRIVATE PkgConfig::CURL)

if(GLIMTRA_TESTS)
  glimtra_test(unit_translation SOURCES tests/unit/translation_test.cpp
               LIBS glimtra_translation LABELS unit)
  glimtra_test(integration_service SOURCES tests/integration/service_test.cpp
               LIBS glimtra_curl LABELS integration)
endif()
