# Read by CPack once for each generator. The Debian package alone also holds the install
# rules' component debian (its change log); the .tar.gz holds what a source install does.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(APPEND CPACK_INSTALL_CMAKE_PROJECTS ${CPACK_TEVI_DEBIAN_PROJECT})
endif()
