# Installation and the Debian package.
#
#   cmake --install build/release --prefix /usr/local
#   cpack --preset release

include(GNUInstallDirs)

# The manual page, the changelog and the copyright file are written at build
# time, so that the version in them is the project's.
find_program(QUORVEX_GZIP gzip REQUIRED)
set(_docs ${PROJECT_BINARY_DIR}/docs)
set(_doc_files ${_docs}/quorvex.1.gz ${_docs}/changelog.gz ${_docs}/copyright)
add_custom_command(
  OUTPUT ${_doc_files}
  BYPRODUCTS ${_docs}/quorvex.1
  COMMAND ${CMAKE_COMMAND} -E make_directory ${_docs}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
          -DOUTPUT_DIR=${_docs} -DVERSION=${PROJECT_VERSION}
          -DGZIP=${QUORVEX_GZIP}
          -P ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/man/quorvex.1
          ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
          ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/cmake/debian-docs.cmake
  COMMENT "Writing the manual page, changelog and copyright of quorvex"
  VERBATIM)
add_custom_target(quorvex_docs ALL DEPENDS ${_doc_files})

install(TARGETS quorvex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${_docs}/quorvex.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${_docs}/changelog.gz ${_docs}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A package that is handed on should name whoever answers for it; the default
# names nobody, on a domain that is reserved never to exist.
set(QUORVEX_MAINTAINER "The quorvex authors <authors@quorvex.invalid>"
    CACHE STRING "Maintainer of the Debian package, as: Name <address>")

set(CPACK_PACKAGE_NAME quorvex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quorvex authors")
set(CPACK_PACKAGE_CONTACT "${QUORVEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "calculator that simplifies formulas before it evaluates them")
set(CPACK_PACKAGE_DESCRIPTION
    "quorvex is a command-line calculator for arithmetic formulas, given on its
command line or one per line in a file. It simplifies each formula
symbolically first: sums and products are put in order, numbers are folded
and like terms are gathered. It then asks on standard input for the value of
every variable that is left and prints the result in 80-bit extended
precision with a fixed number of decimals. Formulas may hold one-letter
variables, implicit products, decimal exponents and conditionals.")
# A package installs below /usr, whatever prefix a plain install would use.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUORVEX_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# dpkg-shlibdeps reads the libraries the binary really links against; where
# it is missing, name the runtime libraries a g++ build needs, and libedit's
# when lines are edited with it.
find_program(QUORVEX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVEX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
  if(_libedit)
    string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libedit2")
  endif()
endif()

set(CPACK_GENERATOR DEB)
include(CPack)
