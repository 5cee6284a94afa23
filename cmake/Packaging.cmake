# What a release holds and how it is packed. The install rules below are the one list of
# what every package ships; CPack packs them: a Debian package and a .tar.gz on Linux, a
# .zip from the Windows cross build.
include(GNUInstallDirs)

set(package_name tevitools)

# Folders in the packages get the usual permissions whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # One folder, as a Windows user unpacks it: the two programs and a read-me beside them,
  # in UTF-8 with CR LF line ends and a byte-order mark, so that every Notepad since
  # Windows 7 shows its Japanese message texts.
  install(TARGETS TEVIGRAB KZ2_Flip RUNTIME DESTINATION .)
  set(readme_template ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_template})
  file(READ ${readme_template} readme)
  string(ASCII 239 187 191 byte_order_mark)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/README.txt CONTENT "${byte_order_mark}${readme}"
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  install(TARGETS TEVIGRAB KZ2_Flip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Each manual page lies beside its program's sources and is written here with the version,
  # then compressed as Debian ships manual pages: gzip -9, without the name and date that
  # would make two builds differ.
  find_program(GZIP_PROGRAM gzip REQUIRED)
  set(compressed_pages)
  foreach(page tevigrab/TEVIGRAB.1 scrambler/KZ2_Flip.1)
    get_filename_component(page_name ${page} NAME)
    set(written ${PROJECT_BINARY_DIR}/man/${page_name})
    configure_file(${page}.in ${written} @ONLY)
    add_custom_command(OUTPUT ${written}.gz
      COMMAND ${GZIP_PROGRAM} -9n --keep --force ${written}
      DEPENDS ${written}
      COMMENT "Compressing the manual page man/${page_name}"
      VERBATIM)
    list(APPEND compressed_pages ${written}.gz)
    install(FILES ${written}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()
  add_custom_target(manual_pages ALL DEPENDS ${compressed_pages})
  install(FILES README.md CHANGELOG.md DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})
endif()

set(CPACK_PACKAGE_NAME ${package_name})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# The long description, in lines as the Debian package shows them.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Two small tools for people who keep old Japanese personal computers alive."
  "TEVIGRAB lists the files of the TEVI-DOS volume on a D88 floppy disk image"
  "and copies them out into a folder, naming every file it could not read"
  "whole or that comes from sectors the image marks as damaged. KZ2_Flip"
  "scrambles the trailing directory of a KZ2 archive in place and reports the"
  "outcome in one message.")
set(CPACK_STRIP_FILES ON)
set(CPACK_VERBATIM_VARIABLES ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${package_name}-${PROJECT_VERSION}-win64)
else()
  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER ${package_name}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}
    CPACK_PACKAGE_FILE_NAME)
  # NAME_VERSION_ARCHITECTURE.deb, with the architecture dpkg gives this build.
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # Debian asks for a name and an e-mail address; whoever publishes the package puts in
  # their own.
  set(TEVI_PACKAGE_MAINTAINER "TeviTools maintainers <maintainers@tevitools.invalid>"
    CACHE STRING "The Debian package's Maintainer field: Name <e-mail address>")
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TEVI_PACKAGE_MAINTAINER})
  # Depends: computed by dpkg-shlibdeps from the libraries the programs link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
