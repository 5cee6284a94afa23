# Run at build time (cmake -P) with PAGE, the page the web preset builds, and COPY, its
# release file, and again when the packages are made, with PAGE alone: copies the page, or
# says how to build it while it is missing.
if(NOT EXISTS "${PAGE}")
  message(FATAL_ERROR "The packages carry the page, ${PAGE}, which is not built yet. "
    "Build it first, then the package again:\n"
    "  cmake --workflow --preset default && (cd web && npm ci) && cmake --workflow --preset web")
endif()
if(COPY)
  configure_file("${PAGE}" "${COPY}" COPYONLY)
endif()
