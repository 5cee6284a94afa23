# The libraries the programs use, found once for every target: zlib for CRC-32 (linked into
# the Windows program, which needs no DLL beside the system's), nettle for SHA-1 where
# Windows' BCrypt is not there, and the header-only nlohmann/json as the target json.
if(MINGW)
  set(ZLIB_USE_STATIC_LIBS ON)
endif()
find_package(ZLIB REQUIRED)
if(NOT WIN32)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(nettle REQUIRED IMPORTED_TARGET nettle)
endif()
add_library(json INTERFACE)
if(CMAKE_CROSSCOMPILING)
  # The build machine's copy, seen by the cross compiler on its own: none of the build
  # machine's other headers may come with it.
  find_path(JSON_HEADERS nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/json)
  file(CREATE_LINK ${JSON_HEADERS}/nlohmann ${CMAKE_CURRENT_BINARY_DIR}/json/nlohmann SYMBOLIC)
  target_include_directories(json SYSTEM INTERFACE ${CMAKE_CURRENT_BINARY_DIR}/json)
else()
  find_package(nlohmann_json 3.9 REQUIRED)
  target_link_libraries(json INTERFACE nlohmann_json::nlohmann_json)
endif()

