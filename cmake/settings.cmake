# The settings file.
add_library(glimtra_settings STATIC src/main/settings/settings.cpp src/main/settings/last_region.cpp)
target_include_directories(glimtra_settings PUBLIC ${GLIMTRA_CORE_INCLUDE})
target_link_libraries(glimtra_settings PRIVATE nlohmann_json::nlohmann_json)

if(GLIMTRA_TESTS)
  glimtra_test(unit_settings SOURCES tests/unit/settings_test.cpp LIBS glimtra_settings LABELS unit threaded)
endif()
