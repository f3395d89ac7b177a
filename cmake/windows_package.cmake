# The Windows program as it ships: the executable with the recognition data beside it, packed by
# `cpack -G NSIS` into a 64-bit installer and by `cpack -G ZIP` into a portable folder.

set(GLIMTRA_TESSDATA /usr/share/tesseract-ocr/5/tessdata CACHE PATH
    "Folder of the tesseract-ocr-LANG packages' data shipped with the program")
set(GLIMTRA_TESSERACT_LANGUAGES eng tur deu spa ita por)

install(TARGETS glimtra RUNTIME DESTINATION .)
foreach(language ${GLIMTRA_TESSERACT_LANGUAGES})
  if(NOT EXISTS ${GLIMTRA_TESSDATA}/${language}.traineddata)
    message(FATAL_ERROR "${GLIMTRA_TESSDATA}/${language}.traineddata is missing. On Debian: apt-get install "
                        "tesseract-ocr-${language}; elsewhere set GLIMTRA_TESSDATA.")
  endif()
  install(FILES ${GLIMTRA_TESSDATA}/${language}.traineddata DESTINATION tessdata)
  # The same layout in the build folder, so that the programs built there read as installed.
  file(COPY ${GLIMTRA_TESSDATA}/${language}.traineddata DESTINATION ${PROJECT_BINARY_DIR}/tessdata)
  # Each language's licence notice, as its Debian package gives it.
  install(FILES /usr/share/doc/tesseract-ocr-${language}/copyright DESTINATION licenses
          RENAME tesseract-ocr-${language}.txt OPTIONAL)
endforeach()
# The notices of the libraries linked into the program, gathered by scripts/windows-deps.sh.
install(DIRECTORY ${GLIMTRA_WINDOWS_DEPS}/share/licenses/ DESTINATION licenses OPTIONAL)
install(FILES resources/desktop/copyright DESTINATION licenses RENAME glimtra.txt)

set(CPACK_PACKAGE_NAME GlimtraTranslator)
set(CPACK_PACKAGE_VENDOR "${GLIMTRA_PUBLISHER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read game chat in your language and translate your replies")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Glimtra Translator")
set(CPACK_PACKAGE_EXECUTABLES glimtra "Glimtra Translator")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME "GlimtraTranslator-${PROJECT_VERSION}-win64")
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/resources/desktop/copyright)

# A 64-bit installer: NSIS's default one is 32-bit and installs into the 32-bit program folder.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "Glimtra Translator")
set(CPACK_NSIS_DISPLAY_NAME "Glimtra Translator")
set(CPACK_NSIS_MUI_ICON ${GLIMTRA_ICON_FOLDER}/glimtra.ico)
set(CPACK_NSIS_MUI_UNIICON ${GLIMTRA_ICON_FOLDER}/glimtra.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME glimtra.exe)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN glimtra.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_URL_INFO_ABOUT "https://glimtra.org")
set(CPACK_GENERATOR NSIS ZIP)
include(CPack)
