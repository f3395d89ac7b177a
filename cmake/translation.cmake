# The translation client (core) and its HTTPS transport (libcurl).
add_library(glimtra_translation STATIC src/main/translation/translation.cpp
                                       src/main/translation/translation_cache.cpp)
target_include_directories(glimtra_translation PUBLIC ${GLIMTRA_CORE_INCLUDE})
target_link_libraries(glimtra_translation PUBLIC glimtra_text PRIVATE nlohmann_json::nlohmann_json)

add_library(glimtra_curl STATIC src/platform/curl_http.cpp)
target_include_directories(glimtra_curl PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_curl PUBLIC glimtra_translation PRIVATE PkgConfig::CURL)

if(GLIMTRA_TESTS)
  glimtra_test(unit_translation SOURCES tests/unit/translation_test.cpp
               LIBS glimtra_translation LABELS unit)
  glimtra_test(unit_translation_cache SOURCES tests/unit/translation_cache_test.cpp
               LIBS glimtra_translation nlohmann_json::nlohmann_json LABELS unit threaded)
  # The committed table of named references is exactly what its generator makes.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME html_entities_table
           COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/make_html_entities.py --check)
  set_tests_properties(html_entities_table PROPERTIES LABELS unit)

  # A local HTTPS stand-in of the translation service, with its own throw-away CA.
  find_package(OpenSSL REQUIRED)
  pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
  find_program(OPENSSL_COMMAND openssl REQUIRED)
  add_library(glimtra_fake_service STATIC tests/integration/fake_service.cpp)
  target_include_directories(glimtra_fake_service PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(glimtra_fake_service PUBLIC GLIMTRA_OPENSSL_COMMAND="${OPENSSL_COMMAND}")
  target_link_libraries(glimtra_fake_service PUBLIC PkgConfig::HTTPLIB OpenSSL::SSL OpenSSL::Crypto
                        Threads::Threads PRIVATE nlohmann_json::nlohmann_json)

  add_executable(fake-service tests/integration/fake_service_main.cpp)
  target_link_libraries(fake-service PRIVATE glimtra_fake_service nlohmann_json::nlohmann_json)

  glimtra_test(integration_service SOURCES tests/integration/service_test.cpp
               LIBS glimtra_curl glimtra_fake_service LABELS integration threaded)
endif()

if(GLIMTRA_TESTS AND GLIMTRA_TOOLS)
  # Per-request time of the client next to the curl program, against the local stand-in.
  add_executable(bench_translation_overhead bench/translation_overhead.cpp)
  target_link_libraries(bench_translation_overhead PRIVATE glimtra_curl glimtra_fake_service)
endif()
