# The Windows resources of a program: its version information, as Explorer's file
# properties show it, and its application manifest, each configured per program from one
# template in cmake/.
function(tevi_windows_resources target description)
  if(NOT WIN32)
    return()
  endif()
  set(PROGRAM_NAME ${target})
  set(PROGRAM_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  set(PROGRAM_DESCRIPTION "${description}")
  set(PROGRAM_MANIFEST ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM_FILE_NAME}.manifest)
  set(resources ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.manifest.in ${PROGRAM_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/program.rc.in ${resources} @ONLY)
  target_sources(${target} PRIVATE ${resources})
  # The manifest is read by the resource compiler, not included as a header.
  set_source_files_properties(${resources} PROPERTIES OBJECT_DEPENDS ${PROGRAM_MANIFEST})
endfunction()
