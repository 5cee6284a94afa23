# The page's toolchain: Debian's Emscripten, whose cache of its C and C++ libraries is made
# writable in the build tree (EM_CACHE, set by the web presets) as links to Debian's own copy,
# since Emscripten locks and stamps the folder it uses.
set(system_cache /usr/share/emscripten/cache)
if(DEFINED ENV{EM_CACHE} AND NOT EXISTS "$ENV{EM_CACHE}/sysroot_install.stamp")
  file(MAKE_DIRECTORY "$ENV{EM_CACHE}")
  execute_process(COMMAND cp -rs ${system_cache}/sysroot ${system_cache}/build "$ENV{EM_CACHE}/"
    COMMAND_ERROR_IS_FATAL ANY)
  file(COPY ${system_cache}/sysroot_install.stamp DESTINATION "$ENV{EM_CACHE}")
  file(TOUCH "$ENV{EM_CACHE}/cache.lock")
endif()
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)
