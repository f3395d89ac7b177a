# Screen reading: image preparation, recognition (core) and the Tesseract engines.
add_library(glimtra_screen STATIC
  src/main/screen/chat_lines.cpp
  src/main/screen/new_rows.cpp
  src/main/screen/image_preparation.cpp
  src/main/screen/picture_part.cpp
  src/main/screen/recognition.cpp)
target_include_directories(glimtra_screen PUBLIC ${GLIMTRA_CORE_INCLUDE})
target_link_libraries(glimtra_screen PUBLIC glimtra_text)

# How the Tesseract engine prepares what it reads and which words it keeps (no Tesseract needed).
add_library(glimtra_reading_recipe STATIC src/platform/reading_recipe.cpp)
target_include_directories(glimtra_reading_recipe PUBLIC ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_reading_recipe PUBLIC glimtra_text PRIVATE PkgConfig::LEPTONICA)

add_library(glimtra_tesseract STATIC src/platform/tesseract_ocr.cpp)
target_include_directories(glimtra_tesseract PUBLIC ${GLIMTRA_CORE_INCLUDE} ${GLIMTRA_SRC_INCLUDE})
target_link_libraries(glimtra_tesseract PUBLIC glimtra_screen PRIVATE glimtra_reading_recipe PkgConfig::TESSERACT)

if(GLIMTRA_TESTS)
  glimtra_test(unit_screen SOURCES tests/unit/chat_lines_test.cpp tests/unit/image_preparation_test.cpp
                                   tests/unit/recognition_test.cpp tests/unit/picture_part_test.cpp
               LIBS glimtra_screen LABELS unit)
  glimtra_test(integration_tesseract SOURCES tests/integration/tesseract_test.cpp
               LIBS glimtra_tesseract glimtra_stb LABELS integration)
  glimtra_test(integration_large_paste SOURCES tests/integration/large_paste_test.cpp
               LIBS glimtra_tesseract glimtra_clipboard PNG::PNG LABELS integration)
  glimtra_test(unit_reading_recipe SOURCES tests/unit/reading_recipe_test.cpp
               LIBS glimtra_reading_recipe LABELS unit)
  glimtra_test(integration_reading_accuracy SOURCES tests/integration/reading_accuracy_test.cpp
               LIBS glimtra_tesseract glimtra_stb LABELS integration)
endif()

if(GLIMTRA_TOOLS)
  # Command-line reader, text renderer for fixtures and captures, and the accuracy benchmark.
  add_executable(glimtra-ocr bench/glimtra_ocr.cpp)
  target_link_libraries(glimtra-ocr PRIVATE glimtra_tesseract glimtra_stb)
  target_include_directories(glimtra-ocr PRIVATE ${GLIMTRA_SRC_INCLUDE})
  set_target_properties(glimtra-ocr PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  add_executable(glimtra-render-text bench/render_text.cpp)
  target_link_libraries(glimtra-render-text PRIVATE glimtra_text glimtra_stb)
  set_target_properties(glimtra-render-text PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})

  add_executable(glimtra-ocr-accuracy bench/ocr_accuracy.cpp)
  target_link_libraries(glimtra-ocr-accuracy PRIVATE glimtra_tesseract glimtra_stb)
  target_include_directories(glimtra-ocr-accuracy PRIVATE ${GLIMTRA_SRC_INCLUDE})
  set_target_properties(glimtra-ocr-accuracy PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endif()

if(GLIMTRA_TESTS)
  target_compile_definitions(integration_tesseract PRIVATE
    GLIMTRA_OCR_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/ocr")
  target_compile_definitions(integration_reading_accuracy PRIVATE
    GLIMTRA_CHAT_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures/ocr/chats")
endif()
