# Read by CPack once for each generator. The Debian package alone also holds the install
# rules' component debian (its change log); the .tar.gz holds what a source install does.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_TEVI_DEBIAN_PROJECT})
  # Without dpkg-shlibdeps CPack only warns and makes a package with no Depends, which apt
  # would install where the libraries it needs are missing.
  find_program(TEVI_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(NOT TEVI_DPKG_SHLIBDEPS)
    message(FATAL_ERROR "dpkg-shlibdeps is missing, which gives the Debian package its "
      "Depends: install dpkg-dev (sudo apt-get install dpkg-dev)")
  endif()
endif()
