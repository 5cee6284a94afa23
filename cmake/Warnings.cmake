# Strict warnings, set per target so that third-party code is not affected, and for C++
# alone: the resource compiler takes none of them.
function(tevi_warnings target)
  if(MSVC)
    set(warnings /W4)
  else()
    set(warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  endif()
  target_compile_options(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${warnings}>")
endfunction()
