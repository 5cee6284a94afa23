# What a release holds and how it is packed. The install rules below are the one list of
# what every package ships; CPack packs them: a Debian package and a .tar.gz on Linux, a
# .zip from the Windows cross build.
include(GNUInstallDirs)

set(package_name tevitools)

# The page in the browser, built by the web preset: every package carries it, and it is a
# release file of its own, named with the version. The package presets name it.
set(TEVI_PAGE "" CACHE FILEPATH "The page's tevigrab.html, built by the web preset, for the packages")
# No rule of this build makes the page, so it is looked for at every build, and packing
# stops with the same words while it is missing.
if(TEVI_PAGE)
  set(release_page ${PROJECT_BINARY_DIR}/tevigrab-${PROJECT_VERSION}.html)
  set(page_check ${CMAKE_CURRENT_LIST_DIR}/release_page.cmake)
  add_custom_target(release_page ALL
    COMMAND ${CMAKE_COMMAND} -DPAGE=${TEVI_PAGE} -DCOPY=${release_page} -P ${page_check}
    COMMENT "The page as a release file: tevigrab-${PROJECT_VERSION}.html"
    VERBATIM)
  install(CODE "set(PAGE \"${TEVI_PAGE}\")\ninclude(\"${page_check}\")")
endif()

# Folders in the packages get the usual permissions whatever the builder's umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # One folder, as a Windows user unpacks it: the two programs and a read-me beside them,
  # in UTF-8 with CR LF line ends and a byte-order mark, so that every Notepad since
  # Windows 7 shows its Japanese message texts.
  install(TARGETS TEVIGRAB KZ2_Flip RUNTIME DESTINATION .)
  if(TEVI_PAGE)
    install(FILES ${TEVI_PAGE} DESTINATION .)
  endif()
  set(readme_template ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme_template})
  file(READ ${readme_template} readme)
  string(ASCII 239 187 191 byte_order_mark)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/README.txt CONTENT "${byte_order_mark}${readme}"
    @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  # The notices of the libraries linked into the programs, some of which ask a binary to
  # carry them (mingw-w64's runtime, ZPL-2.1; winpthreads, MIT), as the Debian packages
  # the libraries come from give them; libstdc++ and libgcc, under the GCC Runtime Library
  # Exception, ask nothing. The text as README.txt is, for Notepad.
  set(licences "TeviTools ${PROJECT_VERSION} for Windows: the notices of the libraries in TEVIGRAB.exe and KZ2_Flip.exe\n")
  foreach(package mingw-w64-x86-64-dev libz-mingw-w64-dev)
    set(copyright /usr/share/doc/${package}/copyright)
    if(NOT EXISTS ${copyright})
      message(FATAL_ERROR "${copyright} is missing: the Windows build links ${package}'s libraries")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${copyright})
    file(READ ${copyright} notice)
    string(APPEND licences "\n\n${package} (Debian's package of what the programs link)\n\n${notice}")
  endforeach()
  string(REPLACE "\r\n" "\n" licences "${licences}")
  string(REPLACE "\n" "\r\n" licences "${licences}")
  file(WRITE ${PROJECT_BINARY_DIR}/LICENCES.txt "${byte_order_mark}${licences}")
  install(FILES ${PROJECT_BINARY_DIR}/LICENCES.txt DESTINATION .)
else()
  # Installs a symbolic link name -> target into destination, relative so that it holds
  # wherever the tree is unpacked. It is made in the build tree first: the install step,
  # and so each package, copies a link as a link.
  function(tevi_install_link target name destination)
    set(link ${PROJECT_BINARY_DIR}/links/${destination}/${name})
    get_filename_component(folder ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    file(CREATE_LINK ${target} ${link} SYMBOLIC)
    install(FILES ${link} DESTINATION ${destination} ${ARGN})
  endfunction()

  install(TARGETS TEVIGRAB KZ2_Flip RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  if(TEVI_PAGE)
    # The page; and in the Debian package, which installs it into /usr, a menu entry that
    # opens it in the browser.
    install(FILES ${TEVI_PAGE} DESTINATION ${CMAKE_INSTALL_DATADIR}/${package_name})
    set(TEVI_PAGE_INSTALLED /usr/${CMAKE_INSTALL_DATADIR}/${package_name}/tevigrab.html)
    configure_file(packaging/desktop/tevigrab-page.desktop.in
      ${PROJECT_BINARY_DIR}/desktop/tevigrab-page.desktop @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/desktop/tevigrab-page.desktop
      DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT debian EXCLUDE_FROM_ALL)
  endif()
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
  # The lower-case names too, as commands on Linux are spelled, each with its manual page.
  # The programs never look at the name they were started under.
  foreach(names IN ITEMS "TEVIGRAB;tevigrab" "KZ2_Flip;kz2flip")
    list(GET names 0 program)
    list(GET names 1 lower_case)
    tevi_install_link(${program} ${lower_case} ${CMAKE_INSTALL_BINDIR})
    tevi_install_link(${program}.1.gz ${lower_case}.1.gz ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()

  # TEVIGRAB's completion for bash, zsh and fish, where each shell looks for a command's
  # completion under either name.
  set(completions ${PROJECT_SOURCE_DIR}/packaging/completions)
  set(bash_completions ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  install(FILES ${completions}/tevigrab.bash DESTINATION ${bash_completions} RENAME tevigrab)
  tevi_install_link(tevigrab TEVIGRAB ${bash_completions})
  install(FILES ${completions}/_tevigrab DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
  set(fish_completions ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)
  install(FILES ${completions}/tevigrab.fish DESTINATION ${fish_completions})
  tevi_install_link(tevigrab.fish TEVIGRAB.fish ${fish_completions})

  # Debian asks for a name and an e-mail address, in the package and its change log;
  # whoever publishes the package puts in their own.
  set(TEVI_PACKAGE_MAINTAINER "TeviTools maintainers <maintainers@tevitools.invalid>"
    CACHE STRING "The Debian package's Maintainer field: Name <e-mail address>")

  set(doc ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package_name})
  install(FILES README.md CHANGELOG.md packaging/debian/copyright DESTINATION ${doc})
  # The Debian package's own change log, which Debian wants in its own format: one entry for
  # this release, dated as CHANGELOG.md dates it, that points there. It goes into the Debian
  # package only (the component is added there in packaging/cpack_generator.cmake).
  file(STRINGS CHANGELOG.md release_heading ENCODING UTF-8 REGEX "^## ${PROJECT_VERSION} ")
  string(REGEX MATCH "[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]" release_date "${release_heading}")
  if(NOT release_date)
    message(FATAL_ERROR "CHANGELOG.md has no dated heading \"## ${PROJECT_VERSION} — YYYY-MM-DD\"")
  endif()
  execute_process(COMMAND date --utc --rfc-email --date ${release_date}
    OUTPUT_VARIABLE TEVI_RELEASE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
  set(debian_changelog ${PROJECT_BINARY_DIR}/debian/changelog)
  configure_file(packaging/debian/changelog.in ${debian_changelog} @ONLY)
  add_custom_command(OUTPUT ${debian_changelog}.gz
    COMMAND ${GZIP_PROGRAM} -9n --keep --force ${debian_changelog}
    DEPENDS ${debian_changelog}
    COMMENT "Compressing the Debian change log debian/changelog"
    VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${debian_changelog}.gz)
  install(FILES ${debian_changelog}.gz DESTINATION ${doc} COMPONENT debian EXCLUDE_FROM_ALL)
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
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${TEVI_PACKAGE_MAINTAINER})
  # Depends: computed by dpkg-shlibdeps from the libraries the programs link.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # TEVIGRAB loads libarchive only once it reads an archive, so that dpkg-shlibdeps does not
  # see it: the package that holds it is named as well.
  foreach(linked IN LISTS libarchive_LINK_LIBRARIES)
    file(REAL_PATH "${linked}" real)
    execute_process(COMMAND dpkg-query -S "${real}" OUTPUT_VARIABLE owner ERROR_QUIET)
    if(owner MATCHES "^([^:, ]+)")
      set(CPACK_DEBIAN_PACKAGE_DEPENDS ${CMAKE_MATCH_1})
    endif()
  endforeach()
  # The page's menu entry opens it with xdg-open, in the user's browser.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
  # What only the Debian package holds: the install rules' component debian, which
  # packaging/cpack_generator.cmake adds for the DEB generator alone.
  set(CPACK_TEVI_DEBIAN_PROJECT ${PROJECT_BINARY_DIR} ${PROJECT_NAME} debian /)
  set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/cpack_generator.cmake)
endif()

include(CPack)
