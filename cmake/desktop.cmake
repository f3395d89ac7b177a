# The program as a desktop citizen: the installed layout (menu entry, icons, AppStream metadata,
# manual page) and the Debian package. Its name and icons are set in the top CMakeLists.txt.
include(GNUInstallDirs)

set(GLIMTRA_DESKTOP_OUT ${CMAKE_BINARY_DIR}/desktop)
configure_file(resources/desktop/glimtra.desktop.in ${GLIMTRA_DESKTOP_OUT}/${GLIMTRA_APP_ID}.desktop @ONLY)
configure_file(resources/desktop/glimtra.metainfo.xml.in ${GLIMTRA_DESKTOP_OUT}/${GLIMTRA_APP_ID}.metainfo.xml @ONLY)
configure_file(resources/desktop/glimtra.1.in ${GLIMTRA_DESKTOP_OUT}/glimtra.1 @ONLY)

install(TARGETS glimtra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GLIMTRA_DESKTOP_OUT}/${GLIMTRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${GLIMTRA_DESKTOP_OUT}/${GLIMTRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
# The manual page and the changelog are installed compressed, as Debian's policy asks; -n keeps
# the file's name and time out, so the same text always gives the same bytes.
find_program(GLIMTRA_GZIP gzip REQUIRED)
foreach(pair "glimtra.1|${GLIMTRA_DESKTOP_OUT}/glimtra.1" "changelog|${CMAKE_SOURCE_DIR}/resources/desktop/changelog")
  string(REPLACE "|" ";" pair ${pair})
  list(GET pair 0 name)
  list(GET pair 1 source)
  add_custom_command(OUTPUT ${GLIMTRA_DESKTOP_OUT}/${name}.gz
    COMMAND ${GLIMTRA_GZIP} -9 -n -c ${source} > ${GLIMTRA_DESKTOP_OUT}/${name}.gz
    DEPENDS ${source} VERBATIM)
  list(APPEND GLIMTRA_COMPRESSED ${GLIMTRA_DESKTOP_OUT}/${name}.gz)
endforeach()
add_custom_target(glimtra_compressed_docs ALL DEPENDS ${GLIMTRA_COMPRESSED})
install(FILES ${GLIMTRA_DESKTOP_OUT}/glimtra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${GLIMTRA_DESKTOP_OUT}/changelog.gz resources/desktop/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/glimtra)
install(FILES ${GLIMTRA_ICON_FOLDER}/glimtra.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${GLIMTRA_APP_ID}.svg)
foreach(size ${GLIMTRA_ICON_SIZES})
  install(FILES ${GLIMTRA_ICON_FOLDER}/glimtra-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${GLIMTRA_APP_ID}.png)
endforeach()

# cpack -G DEB in the build folder. Libraries the program links come from dpkg-shlibdeps; the
# recognition data cannot be found that way: English is needed, the other five are wanted.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glimtra)
set(CPACK_PACKAGE_VENDOR "Glimtra")
set(CPACK_PACKAGE_CONTACT "Glimtra Translator <packages@glimtra.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read game chat in your language and translate your replies")
# Lines of at most 79 characters, as Debian's tools show them.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "A small always-on-top window for people who chat or play in a language they\n"
  "do not read well. It reads a captured or pasted picture of the chat with\n"
  "Tesseract and shows its translation, and it translates typed replies, through\n"
  "the MyMemory translation service. Only text leaves the computer.\n"
  ".\n"
  "Interface and translation languages: Turkish, English, German, Spanish,\n"
  "Italian and Portuguese.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, ca-certificates")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "tesseract-ocr-tur, tesseract-ocr-deu, tesseract-ocr-spa, tesseract-ocr-ita, tesseract-ocr-por, fonts-noto-color-emoji")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
