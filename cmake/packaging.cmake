# Installation and the Debian package.
#
#   cmake --install build --prefix /usr/local
#   cd build && cpack -G DEB

include(GNUInstallDirs)

# The manual page is written at build time, so that the version in its
# footer is the project's.
find_program(QUORVEX_GZIP gzip REQUIRED)
set(_docs ${PROJECT_BINARY_DIR}/docs)
set(_doc_files ${_docs}/quorvex.1.gz)
add_custom_command(
  OUTPUT ${_doc_files}
  BYPRODUCTS ${_docs}/quorvex.1
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_docs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT_DIR=${_docs} -DVERSION=${PROJECT_VERSION}
          -DGZIP=${QUORVEX_GZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/quorvex.1
          ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake
  COMMENT "Writing the manual page of quorvex"
  VERBATIM)
add_custom_target(quorvex_docs ALL DEPENDS ${_doc_files})

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_docs}/quorvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quorvex developers")
set(CPACK_PACKAGE_CONTACT "The quorvex developers <quorvex@localhost>"
    CACHE STRING "Maintainer written into the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "calculator that simplifies formulas and asks for their variables")
set(CPACK_PACKAGE_DESCRIPTION
    "quorvex evaluates arithmetic formulas given on its command line or in a
file, in extended precision. Formulas may hold one-letter variables,
implicit products, decimal exponents and conditionals; each formula is
simplified symbolically before the values of its variables are asked for
on standard input.")
# A package installs below /usr, whatever prefix a plain install would use.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# dpkg-shlibdeps reads the libraries the binary really links against; where
# it is missing, name the two runtime libraries a g++ build needs.
find_program(QUORVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()

set(CPACK_GENERATOR DEB)
include(CPack)
