# Screen reading: image preparation, recognition (core) and the Tesseract engines.
add_library(glimtra_screen STATIC
  src/main/image_preparation.cpp
  src/main/recognition.cpp)
target_include_directories(glimtra_screen PUBLIC ${GLIMTRA_CORE_INCLUDE})

add_library(glimtra_tesseract STATIC src/platform/tesseract_ocr.cpp)
target_include_directories(glimtra_tesseract PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_tesseract PUBLIC glimtra_screen PRIVATE PkgConfig::TESSERACT)

if(GLIMTRA_TESTS)
  glimtra_test(unit_screen SOURCES tests/unit/image_preparation_test.cpp tests/unit/recognition_test.cpp
               LIBS glimtra_screen LABELS unit)
  glimtra_test(integration_tesseract SOURCES tests/integration/tesseract_test.cpp
               LIBS glimtra_tesseract glimtra_stb LABELS integration)
endif()
