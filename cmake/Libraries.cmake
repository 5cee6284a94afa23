# The libraries the programs use, found once for every target: zlib for CRC-32 (linked into
# the Windows program, which needs no DLL beside the system's), and nettle for SHA-1 where
# Windows' BCrypt is not there.
if(MINGW)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(nettle REQUIRED IMPORTED_TARGET nettle)
endif()
