# Strict warnings, set per target so that third-party code is not affected, and for C++
# alone: the resource compiler takes none of them. CI turns every warning into an error
# (TEVI_WARNINGS_AS_ERRORS, which the presets take from the environment), so that none is
# let in; a build with another compiler may meet warnings of its own, and is not stopped by
# them otherwise.
option(TEVI_WARNINGS_AS_ERRORS "Stop the build at any warning in the project's own code" OFF)

function(tevi_warnings target)
  if(MSVC)
    set(warnings /W4)
    set(as_errors /WX)
  else()
    set(warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
    if(TEVI_SANITIZERS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC's sanitizers make it see uninitialized values that are not there (in the
      # standard library's std::regex, for one), as its manual warns; the build without
      # them looks for those.
      list(APPEND warnings -Wno-maybe-uninitialized)
    endif()
    set(as_errors -Werror)
  endif()
  if(TEVI_WARNINGS_AS_ERRORS)
    list(APPEND warnings ${as_errors})
  endif()
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")
endfunction()
