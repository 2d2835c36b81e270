# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB in the build directory writes
# glyphquilt_<version>_<arch>.deb with everything "cmake --install" puts.
# tests/install/check-deb.sh builds it and runs lintian on it.

# What Debian wants in /usr/share/doc/<package>: the licence as a
# machine-readable copyright file, and the changelog compressed. The package
# is its own upstream (a version without a Debian revision, a "native"
# package), so the changelog is changelog.gz, not changelog.Debian.gz.
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/glyphquilt)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${licence}")
set(copyright_holder ${CMAKE_MATCH_1})
if(NOT copyright_holder)
  message(FATAL_ERROR "LICENSE has no line \"Copyright (c) <year> <holder>\"")
endif()
# The terms, everything after the copyright line, as the continuation lines
# of a License field: indented by one space, an empty line written " .".
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" terms "${licence}")
string(STRIP "${terms}" terms)
string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REGEX REPLACE "\n" "\n " terms "${terms}")
file(WRITE ${PROJECT_BINARY_DIR}/packaging/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Glyphquilt
Upstream-Contact: The Glyphquilt developers <developers@glyphquilt.example>
Source: https://glyphquilt.example/

Files: *
Copyright: ${copyright_holder}
License: Expat

License: Expat
 ${terms}
")
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${doc_dir})

find_program(GZIP_EXECUTABLE gzip REQUIRED)
set(changelog ${PROJECT_BINARY_DIR}/packaging/changelog)
add_custom_command(OUTPUT ${changelog}.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${changelog}
  COMMAND ${GZIP_EXECUTABLE} -9nf ${changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${changelog}.gz)
install(FILES ${changelog}.gz DESTINATION ${doc_dir})

set(CPACK_PACKAGE_NAME glyphquilt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Glyphquilt developers")
set(CPACK_PACKAGE_CONTACT "The Glyphquilt developers <developers@glyphquilt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typographic mosaics from a grayscale picture and a text")
set(CPACK_PACKAGE_DESCRIPTION
    "Glyphquilt writes an HTML, SVG, PDF or PNG document in which every dark pixel\nof a grayscale picture becomes one character of a text on a square grid,\nlarger the darker the pixel. It comes as a desktop program and as the\ncommand-line tool glyphquilt-cli.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://glyphquilt.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Glyphquilt developers <developers@glyphquilt.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the executables link (Qt 6, the picture libraries, the C++ runtime), as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions are laid out for the metrics of Arial.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
