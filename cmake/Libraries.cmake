# The libraries the programs use, found once for every target: zlib for CRC-32 (linked into
# the Windows program, which needs no DLL beside the system's, and reading its zip archives
# there), nettle for SHA-1 where Windows' BCrypt is not there, and libarchive for the
# archives images come in on Linux. The page in the browser takes both checksums from its
# JavaScript libraries.
if(MINGW)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
if(NOT TEVI_SYSTEM STREQUAL "web")
  find_package(ZLIB REQUIRED)
endif()
if(TEVI_SYSTEM STREQUAL "posix")
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(nettle REQUIRED IMPORTED_TARGET nettle)
  pkg_check_modules(libarchive REQUIRED IMPORTED_TARGET libarchive)
endif()
