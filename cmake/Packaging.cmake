# SPDX-License-Identifier: MIT
# The Debian packages: `cpack -G DEB` in a build folder after `cmake --build` makes
# dedupix-cli_<version>_<arch>.deb (the command line) and dedupix_<version>_<arch>.deb (the window,
# which needs the first), installed under /usr. Their library dependencies come from the programs
# through dpkg-shlibdeps (dpkg-dev): the command line's program needs Qt Core only, its picture
# decoder (a module it loads when it decodes pictures) Qt Gui and libheif.
set(CPACK_PACKAGE_NAME dedupix)
set(CPACK_PACKAGE_VENDOR "The Dedupix developers")
set(CPACK_PACKAGE_CONTACT "The Dedupix developers <support@dedupix.example.org>")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://dedupix.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL cli)
if(DEDUPIX_BUILD_UI)
  list(APPEND CPACK_COMPONENTS_ALL window)
endif()
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Both packages come from one source, whose name the changelog carries.
set(CPACK_DEBIAN_PACKAGE_SOURCE dedupix)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# The descriptions as dpkg shows them: the synopsis, then lines under 80 characters with a blank
# line between paragraphs.
set(DEDUPIX_WHAT_IT_FINDS
    "Dedupix searches folders for empty files, files with the same content
(compared byte for byte), files with the same name and files whose content
is the beginning of another file. Marked files go to the desktop Trash or
into another folder; a file is never deleted for good and never replaced.")

set(CPACK_DEBIAN_CLI_PACKAGE_NAME dedupix-cli)
set(CPACK_DEBIAN_CLI_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_CLI_DESCRIPTION
    "find and remove duplicate files from the command line
${DEDUPIX_WHAT_IT_FINDS}

This package holds dedupix-cli, which searches, marks and acts from the
command line and writes its findings as text, JSON, CSV or in the form
fdupes prints. It needs no graphical desktop.")

# Qt Gui reads PNG, JPEG, GIF and BMP itself; WebP, TIFF and the like come as Qt's image
# plugins, without which those pictures are reported as not decodable.
set(CPACK_DEBIAN_CLI_PACKAGE_RECOMMENDS qt6-image-formats-plugins)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME dedupix)
set(CPACK_DEBIAN_WINDOW_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION
    "find and remove duplicate files
${DEDUPIX_WHAT_IT_FINDS}

This package holds the window, dedupix, with its help pages. The command
line, dedupix-cli, is in the package of that name.")
# The window comes with the command line of the same build.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "dedupix-cli (= ${PROJECT_VERSION})")
# Open File and Open Folder go through xdg-open; without it the window says that nothing could
# open the file, so it is recommended rather than required; so are Qt's image plugins.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "xdg-utils, qt6-image-formats-plugins")

# Each package has the licence and a changelog where Debian looks for them; the changelog is
# compressed as Debian's tools do (-9, no name or time stamp), so that it is the same on every
# build.
include(GNUInstallDirs)
execute_process(COMMAND date -u -R -d "${DEDUPIX_RELEASE_DATE}"
                OUTPUT_VARIABLE DEDUPIX_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/changelog)
foreach(component ${CPACK_COMPONENTS_ALL})
  string(TOUPPER ${component} variable)
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_DEBIAN_${variable}_PACKAGE_NAME})
  install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()

include(CPack)
