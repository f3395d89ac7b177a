# The settings file and the other small files the program keeps beside it.
add_library(glimtra_settings STATIC src/main/settings/settings.cpp src/main/settings/first_run.cpp
                                    src/main/settings/last_region.cpp src/main/settings/small_file.cpp
                                    src/main/settings/daily_usage.cpp src/main/settings/last_session.cpp)
target_include_directories(glimtra_settings PUBLIC ${GLIMTRA_CORE_INCLUDE})
target_link_libraries(glimtra_settings PUBLIC nlohmann_json::nlohmann_json)

if(GLIMTRA_TESTS)
  glimtra_test(unit_settings SOURCES tests/unit/settings_test.cpp LIBS glimtra_settings LABELS unit threaded)
  glimtra_test(unit_small_file SOURCES tests/unit/small_file_test.cpp LIBS glimtra_settings LABELS unit)
endif()
