# The Debian package: `cpack -G DEB` in a build folder after `cmake --build` makes
# dedupix_<version>_<arch>.deb, installed under /usr. Its dependencies come from the programs'
# libraries through dpkg-shlibdeps (dpkg-dev).
set(CPACK_PACKAGE_NAME dedupix)
set(CPACK_PACKAGE_VENDOR "The Dedupix developers")
set(CPACK_PACKAGE_CONTACT "The Dedupix developers <support@dedupix.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://dedupix.example.org/")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "find and remove duplicate files")
# The long description as dpkg shows it: lines under 80 characters, a blank line between
# paragraphs.
set(CPACK_PACKAGE_DESCRIPTION
    "Dedupix searches folders for empty files, files with the same content
(compared byte for byte), files with the same name and files whose content
is the beginning of another file. Marked files go to the desktop Trash or
into another folder; a file is never deleted for good and never replaced.

The package holds the window, dedupix, and the command line, dedupix-cli.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Open File and Open Folder go through xdg-open; without it the window says that nothing could
# open the file, so it is recommended rather than required.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)

# The licence and a changelog where Debian looks for them; the changelog is compressed as
# Debian's tools do (-9, no name or time stamp), so that it is the same on every build.
include(GNUInstallDirs)
set(DEDUPIX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/dedupix)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${DEDUPIX_DOC_DIR})
execute_process(COMMAND date -u -R -d "${DEDUPIX_RELEASE_DATE}"
                OUTPUT_VARIABLE DEDUPIX_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${DEDUPIX_DOC_DIR})

include(CPack)
