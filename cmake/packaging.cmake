# Install rules and packages (cpack). A Linux build installs the program in
# bin/, its manual page in share/man/man1/ (gzipped where gzip is found), the sample reference files in
# share/morvel-freq/ (where an installed program looks for them last) and the
# sample files in share/doc/morvel-freq/examples/, and cpack makes a .deb. A
# Windows build installs one flat folder: the .exe, the web page (given by
# MORVEL_WEB_PAGE, built by the web build), the reference files beside the
# .exe, the sample files in examples/ and a read-me with CR LF line ends, and
# cpack makes morvel-freq-VERSION-windows.zip.
set(MORVEL_SAMPLE_FILES
  ${PROJECT_SOURCE_DIR}/examples/input.txt
  ${PROJECT_SOURCE_DIR}/examples/input-next.txt
  ${PROJECT_SOURCE_DIR}/examples/answers.txt
  ${PROJECT_SOURCE_DIR}/examples/rules.csv
  ${PROJECT_SOURCE_DIR}/examples/elements_race
  ${PROJECT_SOURCE_DIR}/examples/county_names)
set(MORVEL_REFERENCE_FILES
  ${PROJECT_SOURCE_DIR}/examples/elements_race
  ${PROJECT_SOURCE_DIR}/examples/county_names)

set(CPACK_PACKAGE_NAME morvel-freq)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "morvel-freq developers")
set(CPACK_PACKAGE_CONTACT "morvel-freq developers <morvel-freq@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Frequencies reports of a MORVEL child-welfare case data file")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)

if(WIN32)
  set(MORVEL_WEB_PAGE "" CACHE FILEPATH
      "The web build's page (build-web/morvel-freq.html) for the Windows zip")
  if(MORVEL_WEB_PAGE AND NOT EXISTS ${MORVEL_WEB_PAGE})
    message(FATAL_ERROR "MORVEL_WEB_PAGE names ${MORVEL_WEB_PAGE}, which does not exist: build the web page first (README, In a web browser)")
  endif()
  if(NOT MORVEL_WEB_PAGE)
    message(STATUS "The Windows zip leaves out the web page: give -DMORVEL_WEB_PAGE=build-web/morvel-freq.html")
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/docs/windows-readme.txt MORVEL_README_TEXT)
  string(CONFIGURE "${MORVEL_README_TEXT}" MORVEL_README_TEXT @ONLY)
  string(REPLACE "\n" "\r\n" MORVEL_README_TEXT "${MORVEL_README_TEXT}")
  file(WRITE ${CMAKE_BINARY_DIR}/README.txt "${MORVEL_README_TEXT}")

  install(TARGETS morvel-freq RUNTIME DESTINATION .)
  install(FILES ${MORVEL_REFERENCE_FILES} ${CMAKE_BINARY_DIR}/README.txt DESTINATION .)
  if(MORVEL_WEB_PAGE)
    install(FILES ${MORVEL_WEB_PAGE} DESTINATION . RENAME morvel-freq.html)
  endif()
  install(FILES ${MORVEL_SAMPLE_FILES} DESTINATION examples)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME morvel-freq-${PROJECT_VERSION}-windows)
else()
  # The program looks in share/morvel-freq beside its own folder, so these
  # two places are fixed, whatever GNUInstallDirs would choose.
  include(GNUInstallDirs)
  string(TIMESTAMP MORVEL_MAN_DATE "%Y-%m-%d" UTC)
  configure_file(${PROJECT_SOURCE_DIR}/docs/morvel-freq.1.in ${CMAKE_BINARY_DIR}/morvel-freq.1 @ONLY)

  install(TARGETS morvel-freq RUNTIME DESTINATION bin)
  # Compressed, as Debian's manual pages are (gzip -n: the same bytes each build).
  find_program(MORVEL_GZIP gzip)
  if(MORVEL_GZIP)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/morvel-freq.1.gz
                       COMMAND ${MORVEL_GZIP} -9 -n -k -f ${CMAKE_BINARY_DIR}/morvel-freq.1
                       DEPENDS ${CMAKE_BINARY_DIR}/morvel-freq.1)
    add_custom_target(morvel-manual-page ALL DEPENDS ${CMAKE_BINARY_DIR}/morvel-freq.1.gz)
    install(FILES ${CMAKE_BINARY_DIR}/morvel-freq.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${CMAKE_BINARY_DIR}/morvel-freq.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  install(FILES ${MORVEL_REFERENCE_FILES} DESTINATION share/morvel-freq)
  install(FILES ${MORVEL_SAMPLE_FILES} DESTINATION share/doc/morvel-freq/examples)

  # libcrypto is opened by name when a run makes a digest, so the linker's
  # dependencies do not show it: the package that holds the library the
  # build found is named here (libssl3 on Debian 12).
  set(MORVEL_CRYPTO_PACKAGE libssl3)
  execute_process(COMMAND dpkg-query -S ${MORVEL_LIBCRYPTO_PATH}
                  OUTPUT_VARIABLE MORVEL_CRYPTO_OWNER RESULT_VARIABLE MORVEL_CRYPTO_RC ERROR_QUIET)
  if(MORVEL_CRYPTO_RC EQUAL 0 AND MORVEL_CRYPTO_OWNER MATCHES "^([^:,]+)")
    set(MORVEL_CRYPTO_PACKAGE ${CMAKE_MATCH_1})
  endif()

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS ${MORVEL_CRYPTO_PACKAGE})
  set(CPACK_STRIP_FILES ON)
endif()
include(CPack)
