# SPDX-License-Identifier: MIT
# The Debian package: cpack -G DEB in the build directory writes
# glyphquilt_<version>_<arch>.deb with everything "cmake --install" puts.
set(CPACK_PACKAGE_NAME glyphquilt)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Glyphquilt developers")
set(CPACK_PACKAGE_CONTACT "The Glyphquilt developers <developers@glyphquilt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "typographic mosaics from a grayscale picture and a text")
set(CPACK_PACKAGE_DESCRIPTION
    "Glyphquilt writes an HTML document in which every dark pixel of a grayscale\npicture becomes one character of a text on a square grid, larger the darker\nthe pixel. It comes as a desktop program and as the command-line tool\nglyphquilt-cli.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://glyphquilt.example/")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Glyphquilt developers <developers@glyphquilt.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The libraries the executables link (Qt 6, the picture libraries, the C++ runtime), as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's captions are laid out for the metrics of Arial.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-liberation)
include(CPack)
